/*
 * Draws the crop frames of a reel over the source picture and lets the user drag a single frame.
 * Painting and hit tests use the same geometry calculation, so the frame can be grabbed where it
 * is drawn. The overlay asks the model for the frame at the player's position, hands the numbers
 * to the single or the split view, and hides itself when there is nothing to show. A drag turns
 * pointer steps into fractions for the model, and the frame moves only when new props come back.
 * The paint functions take plain sizes and props, so they need no widget.
 */
#include "clipper/ui/crop_overlay_view.h"

#include <gdkmm/cursor.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <utility>

#include "clipper/clipper_screen_model.h"
#include "controls/ui/zoomable_preview.h"
#include "fx/face_reframe_service.h"
#include "fx/ui/reframe_dim_painter.h"

namespace tandrel {

namespace {

constexpr double kFrameBorder = 1.5;
constexpr double kBadgeAlpha = 0.54;

// Starts at the parent, so the widget itself is not considered. Null means that no ancestor zooms,
// which the callers treat as scale 1 without an offset.
ZoomablePreview* zoomableAbove(const Gtk::Widget& widget) {
  for (Gtk::Widget* w = const_cast<Gtk::Container*>(widget.get_parent()); w; w = w->get_parent()) {
    if (auto* preview = dynamic_cast<ZoomablePreview*>(w)) return preview;
  }
  return nullptr;
}

// White text of the pixel size on black at 54 %, padded, its top-left corner
// at (x, y).
void paintBadge(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y,
                const std::string& text, int pixelSize, double padX, double padY) {
  // The C API: painting needs no wrapped objects (benches and image
  // surfaces paint without the toolkit set up).
  PangoLayout* layout = pango_cairo_create_layout(cr->cobj());
  PangoFontDescription* font = pango_font_description_new();
  // An absolute size is in pixels instead of points, so the font resolution does not affect it.
  // Pango counts 1024 units to the pixel: 11 px becomes 11264.
  pango_font_description_set_absolute_size(font, double(pixelSize) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  // The layout has taken its own copy of the description, so this one can go at once.
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), -1);
  int textWidth = 0;
  int textHeight = 0;
  pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
  cr->save();
  cr->set_source_rgba(0, 0, 0, kBadgeAlpha);
  // The box follows the measured text: 40 by 13 px with padding 6 and 2 gives 52 by 17 px.
  cr->rectangle(x, y, textWidth + 2 * padX, textHeight + 2 * padY);
  cr->fill();
  cr->set_source_rgba(1, 1, 1, 1);
  cr->move_to(x + padX, y + padY);
  pango_cairo_show_layout(cr->cobj(), layout);
  cr->restore();
  // The layout was created with a reference that belongs to this function.
  g_object_unref(layout);
}

// A white border of 1.5 px inside the rectangle, with the badge 4 px in.
void paintFrame(const Cairo::RefPtr<Cairo::Context>& cr, const OverlayRect& r,
                const std::string& badge) {
  cr->save();
  cr->set_source_rgba(1, 1, 1, 1);
  cr->set_line_width(kFrameBorder);
  // The stroke is centred on its path, so the path is moved in by half the width. For a frame 100
  // px wide it starts 0.75 px in and is 98.5 px long, which puts the outer edge exactly on the
  // rectangle.
  cr->rectangle(r.x + kFrameBorder / 2, r.y + kFrameBorder / 2, r.width - kFrameBorder,
                r.height - kFrameBorder);
  cr->stroke();
  cr->restore();
  if (!badge.empty()) paintBadge(cr, r.x + 4, r.y + 4, badge, 11, 6, 2);
}

}  // namespace

// ---- zoom

double ZoomFollower::scale() const {
  const auto* preview = zoomableAbove(widget_);
  return preview ? preview->transform().scale : 1.0;
}

// Undoes a zoom about the widget's centre followed by an offset. With width 400, scale 2 and
// offset 50, a pointer at 350 becomes (350 - 200 - 50) / 2 + 200 = 250. Without a zooming ancestor
// the point stays as it is.
void ZoomFollower::unzoom(double& x, double& y) const {
  const auto* preview = zoomableAbove(widget_);
  if (!preview) return;
  const auto& t = preview->transform();
  const double w = widget_.get_allocated_width();
  const double h = widget_.get_allocated_height();
  x = (x - w / 2 - t.offset.x) / t.scale + w / 2;
  y = (y - h / 2 - t.offset.y) / t.scale + h / 2;
}

// ---- painting

void paintReframeFrame(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                       const ReframePreview::Props& props, const std::string& badge) {
  const auto geometry =
      cropOverlayGeometry({0, 0, width, height}, props.sourceWidth, props.sourceHeight,
                          props.aspect, props.mode, props.x, props.y);
  if (!geometry) return;
  if (!geometry->window) {
    // The whole source is used: no frame, only what the reel does with it.
    paintBadge(cr, geometry->picture.x + 8, geometry->picture.y + 8, badge, 12, 8, 4);
    return;
  }
  // The dimming goes first, so that the border and badge on top of it keep their full brightness.
  ReframeDimPainter{geometry->picture, *geometry->window}.paint(cr);
  paintFrame(cr, *geometry->window, badge);
}

// The panels come in source coordinates and are mapped into the fitted picture before painting.
// The first gets the top badge and any later one the bottom badge.
void paintSplitFrames(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                      const SplitReframePreview::Props& props, const std::string& topBadge,
                      const std::string& bottomBadge) {
  const auto picture = fitPicture({0, 0, width, height}, props.sourceWidth, props.sourceHeight);
  if (!picture) return;
  std::vector<OverlayRect> panels;
  for (const SourceRect& panel : props.panels) panels.push_back(mapIntoPicture(*picture, panel));
  SplitDimPainter{*picture, panels}.paint(cr);
  for (std::size_t i = 0; i < panels.size(); ++i) {
    paintFrame(cr, panels[i], i == 0 ? topBadge : bottomBadge);
  }
}

// ---- single frame

ReframePreview::ReframePreview(const AppLocalizations& texts) : texts_(texts) {
  set_name("reframe-preview");
  // A widget receives press, release and motion events only if its event mask asks for them.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
}

// Functions cannot be compared, so only the presence of onMove counts. The overlay passes a new
// lambda each time; it is stored, but alone it causes no redraw.
void ReframePreview::setProps(Props props) {
  const bool same = props.sourceWidth == props_.sourceWidth &&
                    props.sourceHeight == props_.sourceHeight && props.aspect == props_.aspect &&
                    props.mode == props_.mode && props.x == props_.x && props.y == props_.y &&
                    props.label == props_.label && bool(props.onMove) == bool(props_.onMove);
  props_ = std::move(props);
  if (!same) queue_draw();
  // A frame that stops being draggable ends a drag in progress, and the move cursor goes with it.
  if (!draggable()) {
    dragLast_.reset();
    showCursor(false);
  }
}

std::optional<CropOverlayGeometry> ReframePreview::geometryFor(double width, double height) const {
  return cropOverlayGeometry({0, 0, width, height}, props_.sourceWidth, props_.sourceHeight,
                             props_.aspect, props_.mode, props_.x, props_.y);
}

bool ReframePreview::draggable() const {
  return cropWindowDraggable(props_.mode, bool(props_.onMove));
}

std::string ReframePreview::badgeText() const {
  return reframeBadgeText(props_.mode, props_.aspect, props_.label, draggable(), texts_);
}

bool ReframePreview::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paintReframeFrame(cr, get_allocated_width(), get_allocated_height(), props_, badgeText());
  return false;
}

// Expects coordinates already passed through unzoom(). The edges count as inside; without a window
// the whole source is used and there is nothing to grab.
bool ReframePreview::insideFrame(double x, double y) const {
  const auto geometry = geometryFor(get_allocated_width(), get_allocated_height());
  if (!geometry || !geometry->window) return false;
  const OverlayRect& r = *geometry->window;
  return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

// Called on pointer motion, so an unchanged state returns early. Before the widget has a window,
// moveCursor_ keeps its old value and a later call tries again. The null cursor brings back the
// inherited one.
void ReframePreview::showCursor(bool move) {
  if (move == moveCursor_) return;
  auto window = get_window();
  if (!window) return;
  moveCursor_ = move;
  window->set_cursor(move ? Gdk::Cursor::create(get_display(), "move")
                          : Glib::RefPtr<Gdk::Cursor>());
}

bool ReframePreview::on_button_press_event(GdkEventButton* event) {
  // Double and triple clicks have event types of their own and are left out. Returning false
  // passes the press on to the widgets above.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS || !draggable()) return false;
  double x = event->x;
  double y = event->y;
  zoom_.unzoom(x, y);
  if (!insideFrame(x, y)) return false;
  dragLast_ = {x, y};
  return true;
}

bool ReframePreview::on_motion_notify_event(GdkEventMotion* event) {
  double x = event->x;
  double y = event->y;
  zoom_.unzoom(x, y);
  if (!dragLast_) {
    // With no drag under way, motion only decides the cursor.
    showCursor(draggable() && insideFrame(x, y));
    return false;
  }
  const auto geometry = geometryFor(get_allocated_width(), get_allocated_height());
  if (!geometry || !geometry->window || !props_.onMove) return true;
  const OverlayRect& picture = geometry->picture;
  const OverlayRect& frame = *geometry->window;
  const double dx = x - dragLast_->first;
  const double dy = y - dragLast_->second;
  // Steps are measured from the previous event, not from the press, because they are added to a
  // frame that has already followed the earlier steps.
  dragLast_ = {x, y};
  // Fractions of the video, from the frame as last drawn.
  const double left = (frame.x - picture.x + dx) / picture.width;
  const double top = (frame.y - picture.y + dy) / picture.height;
  // Positions are shares of the free travel, not of the picture. A frame of 100 px in a picture of
  // 400 px leaves 0.75 free, so a left edge at 120 px, or 0.3, gives 0.3 / 0.75 = 0.4. Beyond the
  // edges the value is clamped to 0 or 1, and a frame that fills the picture gets the centre, 0.5,
  // which avoids a division by zero.
  const double freeX = 1 - frame.width / picture.width;
  const double freeY = 1 - frame.height / picture.height;
  const double nx = freeX > 1e-9 ? std::clamp(left / freeX, 0.0, 1.0) : 0.5;
  const double ny = freeY > 1e-9 ? std::clamp(top / freeY, 0.0, 1.0) : 0.5;
  // The callback may replace the props (and itself) while it runs.
  const auto onMove = props_.onMove;
  onMove(nx, ny);
  return true;
}

bool ReframePreview::on_button_release_event(GdkEventButton* event) {
  if (event->button != 1 || !dragLast_) return false;
  dragLast_.reset();
  return true;
}

// ---- split

SplitReframePreview::SplitReframePreview(const AppLocalizations& texts) : texts_(texts) {
  set_name("split-reframe-preview");
}

void SplitReframePreview::setProps(Props props) {
  // Called for each position the player reports, so equal props must not cause a redraw.
  if (props == props_) return;
  props_ = std::move(props);
  queue_draw();
}

bool SplitReframePreview::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  paintSplitFrames(cr, get_allocated_width(), get_allocated_height(), props_,
                   texts_.splitTopPanel(), texts_.splitBottomPanel());
  return false;
}

// ---- the screen's overlay

ClipperCropOverlay::ClipperCropOverlay(ClipperScreenModel& model, const AppLocalizations& texts)
    : model_(model), texts_(texts), single_(texts), split_(texts) {
  set_name("clipper-crop-overlay");
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  add(single_, "single");
  add(split_, "split");
  // Both children have to be visible themselves, or the stack would not switch to them.
  single_.show();
  split_.show();
  // The frame can differ from one position to the next, so the position is followed directly;
  // other changes arrive through update().
  position_ = model_.player().positionMs().listen([this] { show(); });
  show();
}

void ClipperCropOverlay::update(unsigned parts) {
  if (parts & (clipper_parts::reel | clipper_parts::selection | clipper_parts::sources |
               clipper_parts::reframe | clipper_parts::view)) {
    show();
  }
}

// Shares its name with the show() of Gtk::Widget, so visibility goes through set_visible() here.
void ClipperCropOverlay::show() {
  auto overlay = model_.cropOverlayAt(model_.player().positionMs().state());
  const MediaAsset* source = model_.currentSource();
  const auto& reel = model_.reel();
  if (!overlay || !source || !reel) {
    shown_.reset();
    set_visible(false);
    return;
  }
  set_visible(true);
  // An unknown size is passed on as 0.
  const double width = double(source->width.value_or(0));
  const double height = double(source->height.value_or(0));
  if (overlay->split) {
    split_.setProps({width, height, overlay->panels});
    set_visible_child(split_);
  } else {
    ReframePreview::Props props;
    props.sourceWidth = width;
    props.sourceHeight = height;
    props.aspect = reel->aspectRatio;
    props.mode = reel->reframe;
    props.x = overlay->x;
    props.y = overlay->y;
    // Left empty for a frame that may not be moved, since draggable() looks at whether a callback
    // is present.
    if (overlay->movable) props.onMove = [this](double x, double y) { model_.moveFrame(x, y); };
    props.label = cropFrameLabelText(overlay->label, reel->aspectRatio, texts_);
    single_.setProps(std::move(props));
    set_visible_child(single_);
  }
  // Moved last, because both branches above still read it.
  shown_ = std::move(overlay);
}

}  // namespace tandrel
