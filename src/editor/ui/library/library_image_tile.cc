/*
 * Paints one picture as a clickable, focusable and draggable tile. The event box draws the
 * background, focus ring and picture itself, then lets GTK draw the optional close button on top.
 * The cache is asked anew on each draw and for each drag icon, so the tile keeps no pixels of its
 * own. A press only records where it began; the release decides whether it was a tap, and the
 * keyboard path ends in the same tap(). Hover and focus only change how the background is painted.
 */
#include "editor/ui/library/library_image_tile.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "core/main_loop.h"
#include "editor/ui/library_drag_source.h"
#include "preview/picture_cache.h"
#include "preview/ui/picture_file_decoder.h"

namespace tandrel {
namespace {

constexpr double kImageTilePadding = 4;
constexpr double kImageTileRadius = 6;
constexpr int kImageTileDragSide = 56;
// A press that moved this far is a drag, not a tap.
constexpr double kImageTileTapSlop = 8;

// The picture fitted (aspect kept) and centred in the box.
void drawFittedPicture(const Cairo::RefPtr<Cairo::Context>& cr, const ScenePixels& pixels, double x,
                       double y, double width, double height) {
  // An empty picture or box would give a division by zero or a zero scale, which cairo rejects.
  if (pixels.width <= 0 || pixels.height <= 0 || width <= 0 || height <= 0) return;
  const auto surface = cairoImageOf(pixels);
  // The smaller ratio keeps the whole picture inside: 200×100 in a 48×48 box gives min(0.24, 0.48)
  // = 0.24, so it is drawn 48×24 with 12 px free above and below.
  const double scale = std::min(width / pixels.width, height / pixels.height);
  cr->save();
  // Moving before scaling keeps the offset in box units; the other way round it would be scaled
  // too.
  cr->translate(x + (width - pixels.width * scale) / 2, y + (height - pixels.height * scale) / 2);
  cr->scale(scale, scale);
  cr->set_source(surface, 0, 0);
  // The filter belongs to the source pattern, so it can only be set after set_source has made that
  // pattern.
  cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_GOOD);
  cr->paint();
  cr->restore();
}

}  // namespace

LibraryImageTile::LibraryImageTile(std::shared_ptr<PictureCache> pictures, std::string picturePath,
                                   std::string itemPath, std::string tooltip,
                                   std::function<void()> onTap, std::function<void()> onClose)
    : pictures_(std::move(pictures)),
      path_(std::move(picturePath)),
      itemPath_(std::move(itemPath)),
      onTap_(std::move(onTap)),
      onClose_(std::move(onClose)) {
  get_style_context()->add_class("library-image-tile");
  // Without a visible window the tile paints straight onto its parent's window and only catches
  // input.
  set_visible_window(false);
  set_can_focus(true);
  set_tooltip_text(tooltip);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
             Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK);
  if (onClose_) {
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    // The overlay needs a main child to lay the button over; this empty one leaves the picture
    // painted by on_draw visible.
    auto* spacer = Gtk::make_managed<Gtk::DrawingArea>();
    overlay->add(*spacer);
    close_ = Gtk::make_managed<Gtk::Button>();
    close_->set_name("library-image-tile-close");
    close_->get_style_context()->add_class("library-image-tile-close");
    close_->set_relief(Gtk::RELIEF_NONE);
    close_->set_halign(Gtk::ALIGN_END);
    close_->set_valign(Gtk::ALIGN_START);
    // A click on the close button leaves the keyboard focus where it was.
    close_->set_focus_on_click(false);
    close_->add(*Gtk::make_managed<MaterialIcon>("close", 14));
    close_->signal_clicked().connect([this] {
      if (onClose_) runGuarded([this] { onClose_(); });
    });
    overlay->add_overlay(*close_);
    add(*overlay);
  }
  LibraryDragSource::attach(
      *this,
      [path = itemPath_]() -> std::optional<LibraryDropItem> {
        return ImageDropItem{path, /*sticker=*/true};
      },
      [this] {
        LibraryDragIcon icon;
        icon.picture = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kImageTileDragSide,
                                                   kImageTileDragSide);
        // Without decoded pixels the icon stays fully transparent, as a new ARGB32 surface starts
        // out.
        const PictureLookup found = pictures_->lookup(path_);
        if (found.pixels) {
          auto cr = Cairo::Context::create(icon.picture);
          drawFittedPicture(cr, *found.pixels, 0, 0, kImageTileDragSide, kImageTileDragSide);
        }
        return icon;
      });
}

Gtk::SizeRequestMode LibraryImageTile::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void LibraryImageTile::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 24;
  natural = 56;
}

void LibraryImageTile::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                            int& natural) const {
  // The height repeats the offered width, which makes the tile square: 56 wide asks for 56 high.
  minimum = natural = width;
}

bool LibraryImageTile::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double width = get_allocated_width();
  const double height = get_allocated_height();
  roundedRectPath(cr, 0, 0, width, height, kImageTileRadius);
  const Rgba back = hovered_ || has_focus() ? kWhite.withOpacity(0.10) : kWhite.withOpacity(0.04);
  cr->set_source_rgba(back.r, back.g, back.b, back.a);
  cr->fill();
  if (has_focus()) {
    // The 2 px line is centred on its path, so an inset of 1 keeps it wholly inside the
    // allocation.
    roundedRectPath(cr, 1, 1, width - 2, height - 2, kImageTileRadius);
    cr->set_source_rgba(kBrandAccent.r, kBrandAccent.g, kBrandAccent.b, 1);
    cr->set_line_width(2);
    cr->stroke();
  }
  const PictureLookup found = pictures_->lookup(path_);
  pictureShown_ = found.status == PictureStatus::ready && found.pixels;
  if (pictureShown_) {
    drawFittedPicture(cr, *found.pixels, kImageTilePadding, kImageTilePadding,
                      width - 2 * kImageTilePadding, height - 2 * kImageTilePadding);
  }
  // Children are drawn last, which puts the close button above the picture.
  return Gtk::EventBox::on_draw(cr);
}

bool LibraryImageTile::on_button_press_event(GdkEventButton* event) {
  // GTK's extra double and triple press events are ignored; the plain press before each of them
  // has already been recorded.
  if (event == nullptr || event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  grab_focus();
  pressed_ = true;
  pressX_ = event->x;
  pressY_ = event->y;
  return false;  // a drag may follow
}

bool LibraryImageTile::on_button_release_event(GdkEventButton* event) {
  if (event == nullptr || event->button != 1 || !pressed_) return false;
  pressed_ = false;
  // A press at (10, 10) released at (14, 13) moved 5 px and is a tap; released at (16, 18) it
  // moved 10 px and is not. Exactly 8 px still counts as a tap.
  if (std::hypot(event->x - pressX_, event->y - pressY_) > kImageTileTapSlop) return false;
  tap();
  return true;
}

bool LibraryImageTile::on_key_press_event(GdkEventKey* event) {
  if (event != nullptr && (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                           event->keyval == GDK_KEY_space)) {
    tap();
    return true;
  }
  return Gtk::EventBox::on_key_press_event(event);
}

bool LibraryImageTile::on_enter_notify_event(GdkEventCrossing* event) {
  hovered_ = true;
  queue_draw();
  return Gtk::EventBox::on_enter_notify_event(event);
}

bool LibraryImageTile::on_leave_notify_event(GdkEventCrossing* event) {
  // Moving onto a child such as the close button also sends a leave event, marked inferior; the
  // pointer is still within the tile, so the hover look stays.
  if (event != nullptr && event->detail != GDK_NOTIFY_INFERIOR) {
    hovered_ = false;
    queue_draw();
  }
  return Gtk::EventBox::on_leave_notify_event(event);
}

void LibraryImageTile::tap() {
  if (onTap_) runGuarded([this] { onTap_(); });
}

}  // namespace tandrel
