/*
 * Provides the colour swatch and the button that picks a colour from a popover of tiles. A clicked
 * tile reports its choice through the picker's callback and closes the popover, but the picker's
 * own value changes only through setValue. setValue in turn updates the swatch, label and tile
 * marks without calling back, so an owner can call it from the callback without a loop. Tiles are
 * built on first use and kept.
 */
#include "color/ui/color_swatch_view.h"

#include <gtkmm/box.h>

#include "color/ui/color_swatch_painter.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "l10n/current_texts.h"

namespace tandrel {

ColorSwatch::ColorSwatch(std::optional<ArgbColor> color, int size) : color_(color), size_(size) {
  set_size_request(size, size);
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
}

void ColorSwatch::setColor(std::optional<ArgbColor> color) {
  // Saves a redraw when nothing changes.
  if (color == color_) return;
  color_ = color;
  queue_draw();
}

bool ColorSwatch::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The allocation can be larger than the swatch, so the drawing is centred in it.
  const double x = (get_allocated_width() - size_) / 2.0;
  const double y = (get_allocated_height() - size_) / 2.0;
  cr->translate(x, y);
  // The clip rounds the corners and cuts off checkerboard squares that reach past the swatch. It
  // is undone before the border, whose outer edge it would otherwise trim.
  cr->save();
  roundedRectPath(cr, 0, 0, size_, size_, 5);
  cr->clip();
  if (color_) {
    ColorSwatchPainter{*color_}.paint(cr, size_, size_);
  } else {
    const double icon = 0.7 * size_;
    drawMaterialIcon(cr, *this, "block", icon, (size_ - icon) / 2, (size_ - icon) / 2,
                     kWhite.withOpacity(0.54));
  }
  cr->restore();
  // Inset by half a pixel so that the 1 px line covers whole pixels: centred on 0.5, it fills 0 to
  // 1. The radius shrinks by the same half.
  roundedRectPath(cr, 0.5, 0.5, size_ - 1, size_ - 1, 4.5);
  cr->set_source_rgba(1, 1, 1, 0.24);
  cr->set_line_width(1);
  cr->stroke();
  return true;
}

ColorSwatchTile::ColorSwatchTile(std::optional<ArgbColor> color, bool selected,
                                 std::function<void()> onSelected)
    : color_(color) {
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("swatch-tile");
  add(*Gtk::manage(new ColorSwatch(color, 20)));
  setSelected(selected);
  signal_clicked().connect([this, onSelected = std::move(onSelected)] {
    // Runs before the popover closes. The callback must not destroy this tile, as the walk below
    // still reads its parents.
    if (onSelected) onSelected();
    // Searches all ancestors because the popover is not the direct parent: the flow box puts each
    // tile in a child widget of its own. Outside a popover the loop just ends.
    for (Gtk::Widget* w = get_parent(); w; w = w->get_parent()) {
      if (auto* popover = dynamic_cast<Gtk::Popover*>(w)) {
        popover->popdown();
        break;
      }
    }
  });
}

void ColorSwatchTile::setSelected(bool selected) {
  selected_ = selected;
  if (selected) {
    get_style_context()->add_class("selected");
  } else {
    get_style_context()->remove_class("selected");
  }
}

ColorSwatchPicker::ColorSwatchPicker(std::optional<ArgbColor> value,
                                     std::function<void(std::optional<ArgbColor>)> onChanged,
                                     bool allowNone)
    : value_(value), onChanged_(std::move(onChanged)), swatch_(value, 22) {
  get_style_context()->add_class("swatch-picker");
  set_relief(Gtk::RELIEF_NONE);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->pack_start(swatch_, Gtk::PACK_SHRINK);
  label_.set_xalign(0);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  styleLabel(label_, {.size = 12, .color = std::nullopt});
  row->pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  row->pack_start(*Gtk::manage(new MaterialIcon("expand_more", 16, kSecondaryColor)),
                  Gtk::PACK_SHRINK);
  add(*row);

  // The button owns its popover, which owns the wrap; the wrap and its
  // tiles are made when the menu first opens (or the tiles are first asked
  // for): until then the window holds one hidden popover, not forty-odd
  // hidden widgets that every grab and style pass would walk.
  menu_ = Gtk::manage(new Gtk::Popover(*this));
  menu_->get_style_context()->add_class("swatch-menu");
  menu_->set_position(Gtk::POS_BOTTOM);
  set_popover(*menu_);
  allowNone_ = allowNone;
  // Fills in the label, which has no text yet; there are no tiles to mark at this point.
  setValue(value);
}

const std::vector<ColorSwatchTile*>& ColorSwatchPicker::tiles() {
  // Later calls return the same tiles, so the pointers stay valid for setValue and the popover
  // gets its content once.
  if (!tiles_.empty()) return tiles_;
  auto* wrap = Gtk::manage(new Gtk::FlowBox());
  wrap->set_size_request(210, -1);
  wrap->set_selection_mode(Gtk::SELECTION_NONE);
  wrap->set_column_spacing(6);
  wrap->set_row_spacing(6);
  wrap->set_max_children_per_line(64);
  wrap->set_homogeneous(false);
  std::vector<std::optional<ArgbColor>> choices;
  // The choice of no colour comes first, ahead of the palette.
  if (allowNone_) choices.push_back(std::nullopt);
  choices.insert(choices.end(), swatchPalette.begin(), swatchPalette.end());
  for (const auto& choice : choices) {
    // The mark starts from the current value_, so a value set before the menu was first opened is
    // shown correctly.
    auto* tile = Gtk::manage(new ColorSwatchTile(choice, choice == value_, [this, choice] {
      // onChanged_ is looked up at the click, so a callback set later also applies to tiles that
      // already exist.
      if (onChanged_) onChanged_(choice);
    }));
    tiles_.push_back(tile);
    wrap->add(*tile);
  }
  // The wrap is shown here because the popover opens only itself; widgets in GTK 3 start hidden.
  wrap->show_all();
  menu_->add(*wrap);
  return tiles_;
}

void ColorSwatchPicker::on_toggled() {
  // The menu's tiles before the button shows it.
  if (get_active()) tiles();
  // The base class opens the popover, so it has to come after the tiles are built.
  Gtk::MenuButton::on_toggled();
}

// Runs in full even for an unchanged value, which refreshes the label from the current texts.
void ColorSwatchPicker::setValue(std::optional<ArgbColor> value) {
  value_ = value;
  swatch_.setColor(value);
  label_.set_text(colorSwatchLabel(value, currentTexts()));
  for (auto* tile : tiles_) tile->setSelected(tile->color() == value);
}

void ColorSwatchPicker::setOnChanged(std::function<void(std::optional<ArgbColor>)> onChanged) {
  onChanged_ = std::move(onChanged);
}

// Puts a picker into a labelled row. Gtk::manage leaves its deletion to the container it is placed
// in, so picker_ is only a way to reach it.
ColorSwatchField::ColorSwatchField(const std::string& label, std::optional<ArgbColor> value,
                                   std::function<void(std::optional<ArgbColor>)> onChanged,
                                   bool allowNone)
    : LabeledFieldRow(label) {
  picker_ = Gtk::manage(new ColorSwatchPicker(value, std::move(onChanged), allowNone));
  setControl(*picker_);
}

}  // namespace tandrel
