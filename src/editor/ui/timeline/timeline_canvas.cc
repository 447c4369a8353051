/*
 * Draws the timeline from a scene and keeps the result as a picture, so that a moving playhead
 * costs little. invalidate() and invalidateArea() add to stale_, and draw() repaints the stale
 * parts that the current draw shows, copies the picture to the window and puts the playhead on
 * top. paint() works from back to front: background, ruler, drop band, tiles, the dragged tile,
 * the new-lane bar. A change to the scene must be followed by one of the invalidate calls, or the
 * kept picture goes on showing the old state; for the playhead alone, movePlayhead() is enough.
 */
#include "editor/ui/timeline/timeline_canvas.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "audio/waveform_data.h"
#include "controls/brand_colors.h"
#include "controls/ui/display_image.h"
#include "core/main_loop.h"
#include "editor/timeline/timeline_geometry.h"
#include "editor/timeline/timeline_gestures.h"
#include "editor/ui/waveform_strip_painter.h"

namespace tandrel {

namespace tg = timeline_geometry;

namespace {

constexpr double kCornerRadius = 5;
constexpr double kLabelSize = 11;
constexpr double kLabelInset = 8;
constexpr double kLabelTop = 2;
constexpr double kBadgeSize = 12;
constexpr double kDiamondSize = 10;
// How far past the area being drawn shapes reach before they are cut: far
// enough that cut edges and their rounded corners stay out of view.
constexpr double kCutMargin = 8;
constexpr double kPlayheadWidth = 2;
constexpr double kNewLaneBarHeight = 3;
// A dragged library item's tile border, the handles' corners and the room
// they leave at the tile's top and bottom.
constexpr double kHoverBorder = 2.5;
constexpr double kHandleRadius = 2;
constexpr double kHandleInset = 4;
// The ripple and roll tools' handles.
constexpr Rgba kEditHandleColor = rgbHex(0xFFC107);
// Layouts kept per font before the cache starts again.
constexpr std::size_t kMaxLayouts = 8192;

// The alpha given here multiplies the color's own, so an already translucent color becomes fainter
// still.
void setColor(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& c, double alpha) {
  cr->set_source_rgba(c.r, c.g, c.b, c.a * alpha);
}

// A rounded rectangle with Bézier corners: no trigonometry per tile, which
// counts when hundreds of tiles are shown.
void tilePath(cairo_t* cr, double x, double y, double w, double h, double radius) {
  // The radius is held to half the shorter side so that opposite corners cannot cross: a tile 6
  // wide with radius 5 gets corners of 3. A negative radius becomes 0.
  const double r = std::max(0.0, std::min({radius, w / 2, h / 2}));
  // The control-point distance of a quarter circle as one cubic.
  const double k = r * 0.5523;
  cairo_move_to(cr, x + r, y);
  cairo_line_to(cr, x + w - r, y);
  cairo_curve_to(cr, x + w - r + k, y, x + w, y + r - k, x + w, y + r);
  cairo_line_to(cr, x + w, y + h - r);
  cairo_curve_to(cr, x + w, y + h - r + k, x + w - r + k, y + h, x + w - r, y + h);
  cairo_line_to(cr, x + r, y + h);
  cairo_curve_to(cr, x + r - k, y + h, x, y + h - r + k, x, y + h - r);
  cairo_line_to(cr, x, y + r);
  cairo_curve_to(cr, x, y + r - k, x + r - k, y, x + r, y);
  cairo_close_path(cr);
}

}  // namespace

TimelineCanvas::TimelineCanvas(const TimelineCanvasScene& scene) : scene_(scene) {}

TimelineCanvas::~TimelineCanvas() {
  for (auto* layouts : {&labelLayouts_, &iconLayouts_}) {
    // Each cache entry holds the one reference that pango_layout_new() gave it.
    for (auto& [text, entry] : *layouts) g_object_unref(entry.layout);
  }
}

void TimelineCanvas::invalidate() {
  // The kept picture stays (a new one only for a new size), all of it out of date.
  if (layers_) {
    // The picture is measured in device pixels and the region in widget units: 1600 pixels at
    // scale factor 2 are 800 units. Without a picture there is nothing to mark, as draw() starts a
    // new one wholly stale.
    const double scale = get_scale_factor();
    stale_ = Cairo::Region::create(Cairo::RectangleInt{0, 0, int(layers_->get_width() / scale),
                                                       int(layers_->get_height() / scale)});
  }
  queue_draw();
}

// Takes widget coordinates, such as those of tileDamage(), so the scroll offset is already taken
// off.
void TimelineCanvas::invalidateArea(const Gdk::Rectangle& area) {
  if (area.get_width() <= 0 || area.get_height() <= 0) return;
  // stale_ is set up together with the picture, so it is touched only when there is one.
  if (layers_) {
    stale_->do_union(
        Cairo::RectangleInt{area.get_x(), area.get_y(), area.get_width(), area.get_height()});
  }
  queue_draw_area(area.get_x(), area.get_y(), area.get_width(), area.get_height());
}

// The playhead is not part of the kept picture, so nothing becomes stale: the old column is copied
// again without it and the new one with it. Both columns are worked out with the present zoom and
// offset.
void TimelineCanvas::movePlayhead(int64_t from, int64_t to) {
  for (const int64_t ms : {from, to}) {
    const Gdk::Rectangle column = playheadDamage(ms);
    queue_draw_area(column.get_x(), column.get_y(), column.get_width(), column.get_height());
  }
}

void TimelineCanvas::on_unrealize() {
  // For the next canvas of this size (the editor opened again).
  if (layers_) giveBackDisplayImage(*this, std::move(layers_));
  // Left empty, so the first draw after a new realize gets a picture again and repaints it in
  // full.
  layers_.clear();
  Gtk::DrawingArea::on_unrealize();
}

bool TimelineCanvas::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  runGuarded([&] { draw(cr); });
  return true;
}

void TimelineCanvas::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  if (width <= 0 || height <= 0) return;
  ++draws_;
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  // The part of the widget GTK wants drawn, often just a tile or the playhead's column.
  cr->get_clip_extents(x0, y0, x1, y1);
  const int scale = get_scale_factor();
  // Compared in device pixels, so a move to a screen with another scale factor also gets a new
  // picture: 800 units at scale 2 need 1600 pixels.
  if (!layers_ || layers_->get_width() != width * scale ||
      layers_->get_height() != height * scale) {
    // Copied onto the window without a transfer each draw.
    if (layers_) giveBackDisplayImage(*this, std::move(layers_));
    layers_ = displayImage(*this, width, height, scale);
    stale_ = Cairo::Region::create(Cairo::RectangleInt{0, 0, width, height});
  }
  // Bring the kept layers up to date where this draw shows them.
  const Cairo::RectangleInt shown{int(std::floor(x0)), int(std::floor(y0)),
                                  int(std::ceil(x1)) - int(std::floor(x0)),
                                  int(std::ceil(y1)) - int(std::floor(y0))};
  // Works on a copy because intersect() changes the region. Stale parts outside this draw stay in
  // stale_ and are painted when a later draw shows them. The drawn area was rounded outwards to
  // whole units: 10.4 to 20.2 becomes 10 to 21.
  auto due = stale_->copy();
  due->intersect(shown);
  if (!due->empty()) {
    auto layers = Cairo::Context::create(layers_);
    // Painted one rectangle at a time, so two small changes far apart do not repaint all that lies
    // between them.
    for (int i = 0; i < due->get_num_rectangles(); ++i) {
      const Cairo::RectangleInt r = due->get_rectangle(i);
      layers->save();
      layers->rectangle(r.x, r.y, r.width, r.height);
      // Needed because paint() lets shapes run a few pixels past the columns it is given, which
      // would otherwise draw again over parts that are up to date.
      layers->clip();
      paint(layers, r.x, r.y, r.x + r.width, r.y + r.height);
      layers->restore();
    }
    // Taken off after painting, so an area whose painting threw stays stale.
    stale_->subtract(due);
  }
  cr->set_source(layers_, 0, 0);
  cr->paint();
  // Drawn onto the window and not into the picture, which is what lets movePlayhead() do without a
  // repaint.
  paintPlayhead(cr, y0, y1);
}

// Returns the cached layout of a text, making it on first use. The reference holds until a later
// call empties that cache, so use it before asking for another text of the same kind.
const TimelineCanvas::TextLayout& TimelineCanvas::layoutFor(const std::string& text, bool icon) {
  auto& layouts = icon ? iconLayouts_ : labelLayouts_;
  if (const auto found = layouts.find(text); found != layouts.end()) return found->second;
  // A full cache is dropped as a whole; the layouts still needed are made again as they are drawn.
  if (layouts.size() >= kMaxLayouts) {
    for (auto& [key, entry] : layouts) g_object_unref(entry.layout);
    layouts.clear();
  }
  PangoLayout* layout = pango_layout_new(get_pango_context()->gobj());
  PangoFontDescription* font =
      icon ? pango_font_description_from_string("Material Icons")
           : pango_font_description_copy(
                 pango_context_get_font_description(get_pango_context()->gobj()));
  // An absolute size is in device units and does not follow the font resolution: a label gets 11 *
  // PANGO_SCALE.
  pango_font_description_set_absolute_size(font, (icon ? kBadgeSize : kLabelSize) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // Keeps a label with line breaks on one line.
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_text(layout, text.c_str(), int(text.size()));
  int width = 0;
  pango_layout_get_pixel_size(layout, &width, nullptr);
  return layouts.emplace(text, TextLayout{layout, width}).first->second;
}

// The widget area to repaint for a tile, or none when the lane does not exist or the tile is
// scrolled out of view.
std::optional<Gdk::Rectangle> TimelineCanvas::tileDamage(std::size_t lane,
                                                         const TimelineTile& tile) const {
  if (lane >= scene_.lanes.size()) return std::nullopt;
  const auto box =
      tg::tileBox(tile, scene_.laneTops[lane], scene_.lanes[lane].height, scene_.pixelsPerSecond);
  // A selected tile's border reaches a pixel past its box.
  const double left = std::max(box.x - scene_.offset - 2, 0.0);
  // Limiting both edges to the widget keeps the conversion to int in range on a long timeline. A
  // box at 100, 50 wide, with offset 30 gives 68 to 122, so a rectangle 54 wide.
  const double right = std::min(box.x + box.width - scene_.offset + 2, double(get_width()));
  if (right <= left) return std::nullopt;
  const int x = int(std::floor(left));
  return Gdk::Rectangle(x, int(std::floor(box.y)) - 2, int(std::ceil(right)) - x,
                        int(std::ceil(box.height)) + 4);
}

Gdk::Rectangle TimelineCanvas::playheadDamage(int64_t ms) const {
  const double x = tg::xAt(ms, scene_.pixelsPerSecond) - scene_.offset;
  // A playhead far out of view is held just beyond the edge, so the conversion to int cannot
  // overflow.
  const double clamped = std::clamp(x, -8.0, double(get_width()) + 8);
  // Wider than the line, to cover its blurred edges at fractional positions: at x = 100 the line
  // covers 99 to 101 and the column 97 to 104.
  return {int(std::floor(clamped - kPlayheadWidth)) - 1, 0, int(kPlayheadWidth) * 2 + 3,
          std::max(get_height(), 1)};
}

// Repaints one rectangle, given in widget coordinates. The order of the steps is the stacking
// order.
void TimelineCanvas::paint(const Cairo::RefPtr<Cairo::Context>& cr, double x0, double y0, double x1,
                           double y1) {
  if (x1 <= x0 || y1 <= y0) return;
  cr->save();
  setColor(cr, kBaseBackground, 1);
  // Laid down first, over whatever the kept picture held here.
  cr->rectangle(x0, y0, x1 - x0, y1 - y0);
  cr->fill();

  // From here on: content coordinates, cut to the columns being drawn.
  const double offset = scene_.offset;
  // Only x scrolls; rows are the same in widget and content coordinates. With an offset of 500,
  // columns 0 to 300 become 500 to 800.
  cr->translate(-offset, 0);
  const double cx0 = x0 + offset;
  const double cx1 = x1 + offset;
  const double height = std::max(double(get_height()), y1);
  // Ticks run on over a viewport wider than the timeline.
  const double width = std::max(scene_.contentWidth, cx1);
  RulerPainter(scene_.ruler).paint(cr, width, height, {cx0, cx1});
  paintLaneBands(cr, cx0, cx1);

  for (std::size_t i = 0; i < scene_.lanes.size(); ++i) {
    const TimelineLane& lane = scene_.lanes[i];
    const double top = scene_.laneTops[i];
    // Lanes wholly above or below the rectangle are skipped before their tiles are looked up.
    if (top + lane.height <= y0 || top >= y1) continue;
    const auto [first, last] = tg::tilesNear(lane, cx0, cx1, scene_.pixelsPerSecond);
    for (std::size_t t = first; t < last; ++t) {
      const TimelineTile& tile = lane.tiles[t];
      // Left out here and painted after the loop, so that it lies over the tiles of the other
      // lanes.
      if (scene_.draggingTileId && tile.id == scene_.draggingTileId) continue;
      const auto box = tg::tileBox(tile, top, lane.height, scene_.pixelsPerSecond);
      // tilesNear() gives a range of candidates; this drops those that do not reach into the
      // columns.
      if (box.x >= cx1 || box.x + box.width <= cx0) continue;
      paintTile(cr, lane, tile, top, cx0, cx1);
      ++paintedTiles_;
    }
  }

  if (scene_.draggingTileId) paintDraggedTile(cr, cx0, cx1);

  const double left = cx0 - kCutMargin;
  const double right = cx1 + kCutMargin;
  if (scene_.newLaneBoundary) {
    // The boundary is an index between lanes. With no lanes yet, the bar goes right below the
    // ruler.
    const double y = scene_.laneTops.empty() ? tg::kRulerHeight
                                             : tg::laneTop(scene_.lanes, *scene_.newLaneBoundary);
    setColor(cr, kBrandAccent, 1);
    // Centered on the boundary, so half of the bar lies over each neighboring lane.
    cr->rectangle(left, y - kNewLaneBarHeight / 2, right - left, kNewLaneBarHeight);
    cr->fill();
  }
  cr->restore();
}

// Works in widget coordinates, unlike the painters called from paint(), and fills just the rows
// being drawn.
void TimelineCanvas::paintPlayhead(const Cairo::RefPtr<Cairo::Context>& cr, double y0, double y1) {
  const double x = tg::xAt(scene_.playheadMs, scene_.pixelsPerSecond) - scene_.offset;
  if (x + kPlayheadWidth < 0 || x - kPlayheadWidth > get_allocated_width()) return;
  setColor(cr, kWhite, 1);
  cr->rectangle(x - kPlayheadWidth / 2, y0, kPlayheadWidth, y1 - y0);
  cr->fill();
}

// Tints the lane a dragged item would drop into. It is painted before the tiles, so it shows in
// the gaps around them.
void TimelineCanvas::paintLaneBands(const Cairo::RefPtr<Cairo::Context>& cr, double x0, double x1) {
  const auto lane = scene_.dropLane;
  if (!lane) return;
  const double left = x0 - kCutMargin;
  const double right = x1 + kCutMargin;
  double top = 0;
  double height = tg::kTrailingHeight;
  // An index equal to the number of lanes stands for the space below the last one, which has a
  // height of its own.
  if (*lane < scene_.lanes.size()) {
    top = scene_.laneTops[*lane];
    height = scene_.lanes[*lane].height;
  } else {
    // The drop target below the last lane.
    top = tg::laneTop(scene_.lanes, scene_.lanes.size());
  }
  setColor(cr, kWhite, 0.08);
  cr->rectangle(left, top, right - left, height);
  cr->fill();
}

// Paints one tile, moved by dx and dy while it is dragged. The tile's own times and lane stay as
// they are, so its box is worked out first and then shifted.
void TimelineCanvas::paintTile(const Cairo::RefPtr<Cairo::Context>& cr, const TimelineLane& lane,
                               const TimelineTile& tile, double top, double x0, double x1,
                               double dx, double dy) {
  auto box = tg::tileBox(tile, top, lane.height, scene_.pixelsPerSecond);
  box.x += dx;
  box.y += dy;
  const bool selected = scene_.selected.contains(tile.selectedItem());
  const bool dragged = scene_.draggingTileId && tile.id == scene_.draggingTileId;
  const bool hovered = scene_.hoverTile && *scene_.hoverTile == tile.selectedItem();
  // Locked comes before dragged: a tile that is both is painted at 0.6.
  const double opacity = lane.locked ? 0.6 : dragged ? 0.8 : 1;
  const auto paintAll = [&] {
    paintTileContent(cr, tile, box.x, box.y, box.width, box.height, x0, x1, selected);
    if (hovered) paintHoverBorder(cr, box.x, box.y, box.width, box.height, x0, x1);
    paintHandles(cr, lane, tile, box.x, box.y, box.width, box.height, x0, x1, selected);
  };
  // The usual case skips the group below, which needs a temporary surface per tile.
  if (opacity == 1) {
    paintAll();
    return;
  }
  // Drawn whole, then at the tile's opacity.
  const double left = std::max(box.x, x0 - kCutMargin) - 2;
  const double right = std::min(box.x + box.width, x1 + kCutMargin) + 2;
  cr->save();
  // The clip limits the size of the group's surface, which Cairo makes as large as the current
  // clip.
  cr->rectangle(left, box.y - 2, right - left, box.height + 4);
  cr->clip();
  // Fill, border, label and handles overlap; faded one by one, the lower ones would show through
  // the upper ones.
  cr->push_group();
  paintAll();
  cr->pop_group_to_source();
  cr->paint_with_alpha(opacity);
  cr->restore();
}

// Looks through the lanes in full and not just near the drawn columns, since a tile can be dragged
// into view from a place that is out of view.
void TimelineCanvas::paintDraggedTile(const Cairo::RefPtr<Cairo::Context>& cr, double x0,
                                      double x1) {
  for (std::size_t i = 0; i < scene_.lanes.size(); ++i) {
    const TimelineLane& lane = scene_.lanes[i];
    for (const TimelineTile& tile : lane.tiles) {
      if (tile.id != scene_.draggingTileId) continue;
      paintTile(cr, lane, tile, scene_.laneTops[i], x0, x1, scene_.dragDx, scene_.dragDy);
      return;
    }
  }
}

void TimelineCanvas::paintHoverBorder(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y,
                                      double w, double h, double x0, double x1) {
  const double bx = std::max(x, x0 - kCutMargin);
  const double bw = std::min(x + w, x1 + kCutMargin) - bx;
  if (bw <= 0) return;
  cairo_t* c = cr->cobj();
  tilePath(c, bx, y, bw, h, kCornerRadius);
  // The inner outline lies inside the outer one, and under the even-odd rule the area within both
  // stays empty, which leaves a ring.
  cairo_new_sub_path(c);
  tilePath(c, bx + kHoverBorder, y + kHoverBorder, bw - 2 * kHoverBorder, h - 2 * kHoverBorder,
           kCornerRadius - kHoverBorder);
  cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
  setColor(cr, kBrandAccent, 1);
  cairo_fill(c);
  // The fill rule stays set on the context, so it is put back for the shapes painted next.
  cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
}

void TimelineCanvas::paintHandles(const Cairo::RefPtr<Cairo::Context>& cr, const TimelineLane& lane,
                                  const TimelineTile& tile, double x, double y, double w, double h,
                                  double x0, double x1, bool selected) {
  // The tool, the tile, its lane and the selection decide which handles there are, if any.
  const TileHandles handles = tileHandlesOf(scene_.tool, tile, lane, selected);
  if (handles == TileHandles::none) return;
  if (handles == TileHandles::trim) {
    setColor(cr, kWhite, 0.85);
  } else {
    setColor(cr, kEditHandleColor, 0.9);
  }
  const double top = y + kHandleInset;
  const double height = std::max(h - 2 * kHandleInset, 1.0);
  // At most half the tile, so the two handles cannot overlap: on a tile 10 wide each gets 5 or
  // less.
  const double width = std::min(kHandleWidth, w / 2);
  // Only the handles near the columns drawn (a long tile's far edge may lie
  // beyond what Cairo's fixed point holds).
  for (const double left : {x, x + w - width}) {
    if (left + width < x0 - kCutMargin || left > x1 + kCutMargin) continue;
    tilePath(cr->cobj(), left, top, width, height, kHandleRadius);
  }
  cr->fill();
}

// Paints a tile from the bottom up: fill, border, filmstrip, waveform, label, link badge and
// keyframes. x and w describe the whole tile, while x0 and x1 are the columns being drawn.
void TimelineCanvas::paintTileContent(const Cairo::RefPtr<Cairo::Context>& cr,
                                      const TimelineTile& tile, double x, double y, double w,
                                      double h, double x0, double x1, bool selected) {
  const Rgba color = rgbHex(tile.color);
  // The box cut to the columns drawn: Cairo's fixed point holds about
  // ±8 million pixels, and a tile of a long timeline can be wider.
  const double bx = std::max(x, x0 - kCutMargin);
  const double bw = std::min(x + w, x1 + kCutMargin) - bx;
  if (bw <= 0) return;
  // The border is the ring between the box and the box inset by its width,
  // filled: much cheaper than a stroke, with the same pixels.
  const double border = selected ? 1.5 : 1;
  cairo_t* c = cr->cobj();
  tilePath(c, bx + border, y + border, bw - 2 * border, h - 2 * border, kCornerRadius - border);
  setColor(cr, color, selected ? 0.85 : 0.55);
  // Keeps the inner outline as the path, so adding the outer one below is enough to make the ring.
  cairo_fill_preserve(c);
  cairo_new_sub_path(c);
  tilePath(c, bx, y, bw, h, kCornerRadius);
  cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
  if (selected) {
    setColor(cr, kWhite, 1);
  } else {
    setColor(cr, color, 1);
  }
  cairo_fill(c);
  cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);

  if (tile.assetId && !scene_.filmstripsByAsset.empty()) {
    paintFilmstrip(cr, tile, x, y, w, h, std::max(bx, x0), std::min(bx + bw, x1));
  }

  if (tile.waveformSource && scene_.waveforms) {
    const auto wave = scene_.waveforms->find(*tile.waveformSource);
    if (wave != scene_.waveforms->end() && wave->second) {
      // The last value is the source time one pixel covers: at speed 2 and 100 pixels per second
      // that is 20 ms.
      const WaveformStripBars bars{wave->second, tile.sourceInMs.value_or(0),
                                   tile.speed * 1000.0 / scene_.pixelsPerSecond};
      // An audio tile uses its full height. Otherwise the wave takes the lowest 40 percent: in a
      // tile 60 high it is 24 high and starts 36 down.
      const double waveHeight = tile.isAudio ? h : h * 0.4;
      const WaveformStripPainter painter(bars, kWhite.withOpacity(tile.isAudio ? 0.55 : 0.4),
                                         tile.isAudio);
      cr->save();
      cr->translate(x, y + h - waveHeight);
      // After the translation x counts from the tile's left edge, so the visible span is shifted
      // to match.
      painter.paint(cr, w, waveHeight, {std::max(x0, x) - x, std::min(x1, x + w) - x});
      cr->restore();
    }
  }

  // The label, where the tile has room for it.
  const double labelRoom = w - 2 * kLabelInset;
  const double labelX = x + kLabelInset;
  // The caption being edited in place shows no label, so the painted text does not lie under the
  // text being typed.
  const bool typedInPlace = scene_.editingCaptionId && tile.kind == SelectionKind::captions &&
                            tile.id == scene_.editingCaptionId;
  // With 8 pixels at each side and at least 11 for the text, tiles narrower than 27 show no label.
  if (!tile.label.empty() && !typedInPlace && labelRoom >= kLabelSize && labelX < x1 &&
      labelX + labelRoom > x0) {
    const TextLayout& text = layoutFor(tile.label, false);
    const bool cut = text.width > labelRoom;
    cr->save();
    // Clipping is set up just for text wider than its room; shorter labels do without the cost.
    if (cut) {
      cr->rectangle(labelX, y, std::min(labelRoom, x1 + kCutMargin - labelX), h);
      cr->clip();
    }
    // A dark copy one pixel lower acts as a shadow and keeps the white text readable on light
    // frames.
    cr->set_source_rgba(0, 0, 0, 0.6);
    cr->move_to(labelX, y + kLabelTop + 1);
    pango_cairo_show_layout(cr->cobj(), text.layout);
    setColor(cr, kWhite, 1);
    cr->move_to(labelX, y + kLabelTop);
    pango_cairo_show_layout(cr->cobj(), text.layout);
    cr->restore();
  }

  if (tile.linked && w >= kBadgeSize + 6) {
    const double badgeX = x + w - 3 - kBadgeSize;
    if (badgeX < x1 && badgeX + kBadgeSize > x0) {
      // The Material Icons font draws the word "link" as a single symbol through a ligature.
      const TextLayout& icon = layoutFor("link", true);
      PangoRectangle logical;
      pango_layout_get_pixel_extents(icon.layout, nullptr, &logical);
      setColor(cr, kWhite, 1);
      // Centers the symbol in its square; taking off logical.x and logical.y allows for a layout
      // that does not begin at its origin.
      cr->move_to(badgeX + (kBadgeSize - logical.width) / 2.0 - logical.x,
                  y + 2 + (kBadgeSize - logical.height) / 2.0 - logical.y);
      pango_cairo_show_layout(cr->cobj(), icon.layout);
    }
  }

  if (!tile.keyframeTimesMs.empty()) {
    const auto& times = tile.keyframeTimesMs;
    const double half = kDiamondSize / 2;
    // Widened by half a diamond, so one whose center lies just outside the columns still shows the
    // part that reaches in. Times outside the tile are left out.
    const int64_t from = std::max(tile.startMs, tg::msAt(x0 - half, scene_.pixelsPerSecond));
    const int64_t to = std::min(tile.endMs, tg::msAt(x1 + half, scene_.pixelsPerSecond));
    const double bottom = y + h - 1;
    setColor(cr, kWhite, 1);
    bool any = false;
    // The binary search needs the keyframe times in ascending order. It goes straight to the first
    // visible one, and the loop stops after the last.
    for (auto t = std::lower_bound(times.begin(), times.end(), from); t != times.end() && *t <= to;
         ++t) {
      const double kx = tg::xAt(*t, scene_.pixelsPerSecond);
      cr->move_to(kx, bottom - kDiamondSize);
      cr->line_to(kx + half, bottom - half);
      cr->line_to(kx, bottom);
      cr->line_to(kx - half, bottom - half);
      cr->close_path();
      any = true;
    }
    // The diamonds gather in one path and are filled together.
    if (any) cr->fill();
  }
}

// Shows the part of the asset's filmstrip that the tile uses. A tile whose asset has no strip yet
// keeps its plain color.
void TimelineCanvas::paintFilmstrip(const Cairo::RefPtr<Cairo::Context>& cr,
                                    const TimelineTile& tile, double x, double y, double w,
                                    double h, double x0, double x1) {
  const auto strip = scene_.filmstripsByAsset.find(*tile.assetId);
  if (strip == scene_.filmstripsByAsset.end() || !strip->second.surface) return;
  const double duration = double(strip->second.durationMs);
  const double in = double(tile.sourceInMs.value_or(0));
  const double out =
      tile.sourceOutMs ? double(*tile.sourceOutMs) : double(tile.endMs) + in - double(tile.startMs);
  // The strip as wide as the whole asset at the tile's scale, placed so the
  // tile shows its source span; drawn through a pattern matrix, never as an
  // image that wide.
  const double imageWidth = w * duration / std::max(out - in, 1.0);
  // A tile 200 wide at x = 300 that shows 1000 to 3000 ms of a 10000 ms asset gives an image 1000
  // wide starting at 200, so the frame at 1000 ms falls on the tile's left edge.
  const double imageLeft = x - imageWidth * in / duration;
  const auto& surface = strip->second.surface;
  auto pattern = Cairo::SurfacePattern::create(surface);
  Cairo::Matrix matrix =
      Cairo::scaling_matrix(surface->get_width() / imageWidth, surface->get_height() / h);
  // A pattern matrix leads from drawing coordinates to the image's pixels, so it moves by the
  // negative position first and then scales, the reverse of placing an image.
  matrix.translate(-imageLeft, -y);
  pattern->set_matrix(matrix);
  pattern->set_filter(Cairo::FILTER_BILINEAR);
  cr->save();
  const double left = std::max(x, x0);
  const double right = std::min(x + w, x1);
  if (right > left) {
    // Inside the border: a box clip, which Cairo composites fastest.
    const double inset = 1.5;
    cr->rectangle(std::max(x, x0 - kCutMargin) + inset, y + inset,
                  std::min(x + w, x1 + kCutMargin) - std::max(x, x0 - kCutMargin) - 2 * inset,
                  h - 2 * inset);
    cr->clip();
    cr->set_source(pattern);
    // Partly transparent, so the tile's color still shows through the frames.
    cr->paint_with_alpha(0.55);
  }
  cr->restore();
}

}  // namespace tandrel
