/*
 * Lays out an icon tile, a title over a subtitle, and an optional trailing widget. The constructor
 * passes its texts through setTitle, so the subtitle's visibility follows one rule from the start.
 * Icon changes go to the tile, which holds the name and repaints itself.
 */
#include "controls/ui/inspector_header.h"

#include <gtkmm/drawingarea.h>

#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"

namespace tandrel {

class InspectorHeader::IconTile : public Gtk::DrawingArea {
 public:
  explicit IconTile(std::string icon) : icon_(std::move(icon)) {
    set_size_request(32, 32);
    set_valign(Gtk::ALIGN_CENTER);
  }
  void setIcon(const std::string& icon) {
    // Saves a repaint when the icon stays the same.
    if (icon == icon_) return;
    icon_ = icon;
    queue_draw();
  }
  const std::string& icon() const { return icon_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    roundedRectPath(cr, 0, 0, 32, 32, 8);
    cr->set_source_rgba(kBrandAccent.r, kBrandAccent.g, kBrandAccent.b, 0.14);
    cr->fill();
    // Centres the 18 pixel icon in the 32 pixel tile: (32 - 18) / 2 = 7.
    drawMaterialIcon(cr, *this, icon_, 18, 7, 7, kBrandAccent);
    return true;
  }

 private:
  std::string icon_;
};

InspectorHeader::InspectorHeader(const std::string& icon, const std::string& title,
                                 const std::string& subtitle, Gtk::Widget* trailing)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10) {
  get_style_context()->add_class("inspector-header");
  icon_ = Gtk::manage(new IconTile(icon));
  pack_start(*icon_, Gtk::PACK_SHRINK);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  column->set_valign(Gtk::ALIGN_CENTER);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  styleLabel(title_, {.size = 14, .weight = 600, .color = std::nullopt});
  subtitle_.set_xalign(0);
  subtitle_.set_ellipsize(Pango::ELLIPSIZE_END);
  // Keeps a show_all on a parent from revealing an empty subtitle; setTitle alone decides.
  subtitle_.set_no_show_all(true);
  styleLabel(subtitle_, {.size = 12, .color = kSecondaryColor});
  column->pack_start(title_, Gtk::PACK_SHRINK);
  column->pack_start(subtitle_, Gtk::PACK_SHRINK);
  // The text column takes the spare width, which pushes the trailing widget to the end and lets
  // long texts ellipsize.
  pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
  // Managed here, so the header takes over the caller's widget.
  if (trailing) pack_start(*Gtk::manage(trailing), Gtk::PACK_SHRINK);
  setTitle(title, subtitle);
}

void InspectorHeader::setTitle(const std::string& title, const std::string& subtitle) {
  // Unchanged texts are left alone: setting one lays the row out again.
  // Bytes compared (a text comparison collates: slower, and canonically
  // equal texts would keep the old bytes).
  if (title_.get_text().raw() != title) title_.set_text(title);
  if (subtitle_.get_text().raw() != subtitle) subtitle_.set_text(subtitle);
  // Equal means wrong: visible though empty, or hidden though there is text. Only then is the
  // visibility switched.
  if (subtitle_.get_visible() == subtitle.empty()) subtitle_.set_visible(!subtitle.empty());
}

void InspectorHeader::setIcon(const std::string& icon) { icon_->setIcon(icon); }

const std::string& InspectorHeader::icon() const { return icon_->icon(); }

}  // namespace tandrel
