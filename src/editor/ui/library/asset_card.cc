/*
 * Draws one media asset as a library card, with buttons, a context menu and dragging on top.
 * show() sets the asset and an optional drop item, and the item's presence means the asset is
 * ready: without it the card is veiled, shows a spinner and offers no add. The inner drawing area
 * reads the card's fields directly, so changes to them must queue a redraw. updateChrome() derives
 * the visibility of the overlaid widgets from the item, hover and focus. Adding and deleting are
 * passed to the owner's actions.
 */
#include "editor/ui/library/asset_card.h"

#include <gdkmm/general.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <utility>

#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "core/formatting.h"
#include "core/media_kind.h"
#include "editor/ui/add_delete_menu.h"
#include "editor/ui/library_drag_source.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

constexpr double kAssetCardRadius = 8;

std::string assetKindIcon(const MediaAsset& asset) {
  switch (mediaKindOf(asset)) {
    case MediaKind::image:
      return "image";
    case MediaKind::audio:
      return "music_note";
    case MediaKind::video:
      return "movie";
  }
  // Reached only by a value outside the listed kinds; it keeps the function from ending without a
  // result.
  return "movie";
}

// The button starts hidden and is skipped by show_all(), so updateChrome() decides when it
// appears. It takes no keyboard focus, which leaves the focus on the card, where the Delete key
// and the focus ring work.
Gtk::Button* assetCardButton(const std::string& icon, const std::string& tooltip,
                             const std::string& name) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->get_style_context()->add_class("asset-card-button");
  button->set_relief(Gtk::RELIEF_NONE);
  button->add(*Gtk::make_managed<MaterialIcon>(icon, 16, kWhite));
  nameIconButton(*button, tooltip);
  button->set_name(name);
  button->set_no_show_all(true);
  button->set_can_focus(false);
  return button;
}

}  // namespace

// The card's picture, veil, title strip, badge and focus ring, drawn in one
// pass.
class AssetCard::Face : public Gtk::DrawingArea {
 public:
  explicit Face(AssetCard& card) : card_(card) {}

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    cr->save();
    roundedRectPath(cr, 0, 0, w, h, kAssetCardRadius);
    cr->clip();
    cr->set_source_rgb(0x1D / 255.0, 0x1D / 255.0, 0x22 / 255.0);
    cr->paint();
    const MediaAsset& asset = card_.asset_;
    if (card_.thumbnail_) {
      const auto& picture = card_.thumbnail_;
      // The larger ratio makes the picture cover the card, and the overflow is cropped evenly. A
      // 400x400 picture on a 160x90 card scales by 0.4 to 160x160 and is moved up by 35 pixels.
      const double scale = std::max(w / picture->get_width(), h / picture->get_height());
      cr->save();
      cr->translate((w - picture->get_width() * scale) / 2,
                    (h - picture->get_height() * scale) / 2);
      cr->scale(scale, scale);
      Gdk::Cairo::set_source_pixbuf(cr, picture, 0, 0);
      cr->paint();
      cr->restore();
    } else {
      drawMaterialIcon(cr, *this, card_.kindIcon(), 32, (w - 32) / 2, (h - 32) / 2,
                       kWhite.withOpacity(0.38));
    }
    if (!card_.item_) {
      cr->set_source_rgba(0, 0, 0, 0.45);
      cr->paint();
    }
    // The title across the bottom, at most two lines.
    auto title = styledLayout(*this, displayTitle(asset), 10.5, 500);
    // Pango measures in its own units, hence the factor. The lower bound keeps the width positive
    // when the card is narrower than the two 6 pixel margins.
    title->set_width(static_cast<int>(std::max(1.0, w - 12) * PANGO_SCALE));
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    // A negative height is a number of lines to Pango, so the title is ellipsized after its second
    // line.
    title->set_height(-2);
    int tw = 0;
    int th = 0;
    title->get_pixel_size(tw, th);
    // The strip grows with the text and leaves 4 pixels above and below: a title 26 pixels high
    // gets a strip of 34.
    const double strip = th + 8;
    cr->set_source_rgba(0, 0, 0, 0.54);
    cr->rectangle(0, h - strip, w, strip);
    cr->fill();
    cr->set_source_rgb(1, 1, 1);
    cr->move_to(6, h - strip + 4);
    title->show_in_cairo_context(cr);
    // The badge at the top right: the duration, else the kind's icon.
    const std::string badge = card_.badgeText();
    if (!badge.empty()) {
      auto text = styledLayout(*this, badge, 10, 500);
      int bw = 0;
      int bh = 0;
      text->get_pixel_size(bw, bh);
      cr->set_source_rgba(0, 0, 0, 0.54);
      // The box has 4 pixels of padding at each side and ends 6 pixels from the card's edge. For a
      // card 160 wide and text 30 wide it runs from 116 to 154, with the text at 120.
      roundedRectPath(cr, w - bw - 14, 6, bw + 8, bh + 4, 4);
      cr->fill();
      cr->set_source_rgb(1, 1, 1);
      cr->move_to(w - bw - 10, 8);
      text->show_in_cairo_context(cr);
    } else {
      cr->set_source_rgba(0, 0, 0, 0.54);
      roundedRectPath(cr, w - 26, 6, 20, 20, 4);
      cr->fill();
      drawMaterialIcon(cr, *this, card_.kindIcon(), 12, w - 22, 10, kWhite);
    }
    cr->restore();
    // Drawn after restore(), so the rounded clip no longer applies. The inset of 1 keeps the whole
    // 2 pixel line inside the card.
    if (card_.has_focus()) {
      cr->set_source_rgba(kBrandAccent.r, kBrandAccent.g, kBrandAccent.b, 1);
      cr->set_line_width(2);
      roundedRectPath(cr, 1, 1, w - 2, h - 2, kAssetCardRadius - 1);
      cr->stroke();
    }
    return true;
  }

 private:
  AssetCard& card_;
};

AssetCard::AssetCard(Actions actions) : actions_(std::move(actions)) {
  get_style_context()->add_class("asset-card");
  set_can_focus(true);
  set_visible_window(false);
  add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
             Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  face_ = Gtk::make_managed<Face>(*this);
  overlay->add(*face_);

  processing_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  processing_->set_halign(Gtk::ALIGN_CENTER);
  processing_->set_valign(Gtk::ALIGN_CENTER);
  spinner_ = Gtk::make_managed<Gtk::Spinner>();
  spinner_->set_size_request(18, 18);
  processing_->pack_start(*spinner_, Gtk::PACK_SHRINK);
  auto* processingLabel = Gtk::make_managed<Gtk::Label>(currentTexts().libraryItemProcessing());
  styleLabel(*processingLabel, {.size = 10, .weight = 500, .color = kWhite});
  processing_->pack_start(*processingLabel, Gtk::PACK_SHRINK);
  // show_all() stops at this box, so the label and the spinner are shown one by one below.
  processing_->set_no_show_all(true);
  processingLabel->show();
  spinner_->show();
  overlay->add_overlay(*processing_);
  // Lets pointer events through the spinner and its label, so the card can still be clicked there.
  overlay->set_overlay_pass_through(*processing_, true);

  const auto& texts = currentTexts();
  add_ = assetCardButton("add", texts.add(), "asset-add");
  add_->set_halign(Gtk::ALIGN_START);
  add_->set_valign(Gtk::ALIGN_START);
  add_->set_margin_start(4);
  add_->set_margin_top(4);
  // The item is read at the click, not when connecting, because show() can replace or clear it at
  // any time.
  add_->signal_clicked().connect([this] {
    if (item_ && actions_.add) actions_.add(*item_);
  });
  overlay->add_overlay(*add_);

  delete_ = assetCardButton("delete", texts.deleteAction(), "asset-delete");
  delete_->set_halign(Gtk::ALIGN_END);
  delete_->set_valign(Gtk::ALIGN_END);
  delete_->set_margin_end(4);
  delete_->set_margin_bottom(38);
  delete_->signal_clicked().connect([this] { requestDelete(); });
  overlay->add_overlay(*delete_);
  add(*overlay);

  // The keyboard's menu request has no pointer event to place the menu by, so null is passed.
  // Returning true marks it as handled.
  signal_popup_menu().connect([this] {
    openMenu(nullptr);
    return true;
  });
  // Both functions are asked when needed, so a drag uses the item and title the card has then, and
  // gets no item while the asset is still processing.
  LibraryDragSource::attach(
      *this, [this] { return item_; },
      [this] {
        return LibraryDragIcon{displayTitle(asset_), kindIcon(), {}};
      });
}

AssetCard::~AssetCard() = default;

// Safe to call repeatedly with the same data, which returns early. The old picture is dropped only
// when the thumbnail path changes, so a new title or a finished item does not make the card flash
// empty; after a path change the owner supplies the picture with setThumbnail().
void AssetCard::show(const MediaAsset& asset, std::optional<LibraryDropItem> item) {
  if (shown_ && asset == asset_ && item == item_) return;
  const bool newFile = !shown_ || asset.thumbnailPath != asset_.thumbnailPath;
  shown_ = true;
  asset_ = asset;
  item_ = std::move(item);
  if (newFile) thumbnail_.reset();
  const std::string title = displayTitle(asset_);
  get_accessible()->set_name(title);
  set_tooltip_text(title);
  updateChrome();
  face_->queue_draw();
}

void AssetCard::setThumbnail(Glib::RefPtr<Gdk::Pixbuf> thumbnail) {
  thumbnail_ = std::move(thumbnail);
  face_->queue_draw();
}

std::string AssetCard::kindIcon() const { return assetKindIcon(asset_); }

// An empty text makes the face draw the kind's icon instead. That covers images and media whose
// duration is zero or less.
std::string AssetCard::badgeText() const {
  if (isImage(asset_) || asset_.durationMs <= 0) return {};
  return formatTimecode(asset_.durationMs, false);
}

bool AssetCard::processingShown() const { return processing_->get_visible(); }

// Deletion is offered on hover or focus even while the asset is processing, whereas adding needs
// the item.
void AssetCard::updateChrome() {
  const bool ready = item_.has_value();
  if (processing_->get_visible() == ready) processing_->set_visible(!ready);
  if (ready) {
    spinner_->stop();
  } else {
    spinner_->start();
  }
  if (add_->get_visible() != ready) add_->set_visible(ready);
  const bool offerDelete = hovered_ || has_focus();
  if (delete_->get_visible() != offerDelete) delete_->set_visible(offerDelete);
}

bool AssetCard::on_enter_notify_event(GdkEventCrossing* event) {
  hovered_ = true;
  updateChrome();
  return Gtk::EventBox::on_enter_notify_event(event);
}

// hovered_ stays set when the pointer enters a child window; otherwise the delete button would
// hide just as the pointer reached it. A null event counts as a real leave.
bool AssetCard::on_leave_notify_event(GdkEventCrossing* event) {
  // Moving onto a button of the card is no leave.
  if (event != nullptr && event->detail == GDK_NOTIFY_INFERIOR) return false;
  hovered_ = false;
  updateChrome();
  return Gtk::EventBox::on_leave_notify_event(event);
}

// Double and triple clicks arrive as extra event types after the plain presses and are ignored
// here. Both handled buttons take the focus first, which also brings up the delete button.
bool AssetCard::on_button_press_event(GdkEventButton* event) {
  if (event == nullptr || event->type != GDK_BUTTON_PRESS) return false;
  if (event->button == 1) {
    grab_focus();
    return false;  // the drag source sees the press too
  }
  if (event->button == 3) {
    grab_focus();
    openMenu(reinterpret_cast<const GdkEvent*>(event));
    return true;
  }
  return false;
}

bool AssetCard::on_key_press_event(GdkEventKey* event) {
  if (event != nullptr && (event->keyval == GDK_KEY_Delete || event->keyval == GDK_KEY_BackSpace ||
                           event->keyval == GDK_KEY_KP_Delete)) {
    requestDelete();
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

// GTK updates has_focus() before this handler runs, so the delete button and the focus ring both
// see the new state. The same holds for losing the focus.
bool AssetCard::on_focus_in_event(GdkEventFocus* event) {
  updateChrome();
  face_->queue_draw();
  return Gtk::EventBox::on_focus_in_event(event);
}

bool AssetCard::on_focus_out_event(GdkEventFocus* event) {
  updateChrome();
  face_->queue_draw();
  return Gtk::EventBox::on_focus_out_event(event);
}

// Without an item or an add action, an empty function is passed for adding. The item is checked
// again when the entry is chosen, because show() may have cleared it while the menu was open.
void AssetCard::openMenu(const GdkEvent* event) {
  std::function<void()> add;
  if (item_ && actions_.add)
    add = [this] {
      if (item_) actions_.add(*item_);
    };
  showAddDeleteMenu(*this, event, std::move(add), [this] { requestDelete(); });
}

// The button, the menu and the keys all end here. The card only reports the asset; it does not
// remove itself.
void AssetCard::requestDelete() {
  if (actions_.remove) actions_.remove(asset_);
}

}  // namespace tandrel
