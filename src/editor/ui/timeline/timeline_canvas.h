#pragma once

#include <cairomm/refptr.h>
#include <cairomm/region.h>
#include <gtkmm/drawingarea.h>
#include <pango/pango.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "editor/timeline/timeline_lanes.h"
#include "editor/timeline/timeline_view_config.h"
#include "editor/timeline/trim_tool.h"
#include "editor/ui/ruler_painter.h"

namespace Cairo {
class Context;
class ImageSurface;
}  // namespace Cairo

namespace tandrel {

// A filmstrip ready to draw: the whole asset's frames side by side.
struct TimelineFilmstrip {
  Cairo::RefPtr<Cairo::ImageSurface> surface;
  int64_t durationMs = 0;
};

// What the lanes canvas shows; the view fills it and tells the canvas
// which parts to redraw.
struct TimelineCanvasScene {
  std::vector<TimelineLane> lanes;
  std::vector<double> laneTops;  // content y of each lane's top
  double pixelsPerSecond = 60;
  double offset = 0;  // content x at the canvas's left edge
  double contentWidth = 0;
  int64_t playheadMs = 0;
  std::unordered_set<SelectedItem> selected;
  RulerPainter::Inputs ruler;
  const WaveformsByPath* waveforms = nullptr;
  std::map<std::string, TimelineFilmstrip> filmstripsByAsset;
  // Set by the gestures on the lanes: the lane a drop would land in and the
  // boundary where a new lane would be made.
  std::optional<std::size_t> dropLane;
  std::optional<std::size_t> newLaneBoundary;
  // The tool decides which tiles show handles.
  TrimTool tool = TrimTool::select;
  // The main segment being moved, drawn displaced by (dragDx, dragDy).
  std::optional<std::string> draggingTileId;
  double dragDx = 0;
  double dragDy = 0;
  // The tile a dragged library item hovers over.
  std::optional<SelectedItem> hoverTile;
  // The caption line typed in place: its tile shows the text field instead
  // of its label.
  std::optional<std::string> editingCaptionId;
};

// The lanes area: a viewport-sized drawing area showing the stretch of the
// timeline at the scene's offset. Draws only what meets the area being
// redrawn. The layers under the playhead are kept in a picture of the
// canvas, so a playhead move repaints no tile: only what changed is painted
// into it again.
class TimelineCanvas : public Gtk::DrawingArea {
 public:
  explicit TimelineCanvas(const TimelineCanvasScene& scene);
  ~TimelineCanvas() override;
  TimelineCanvas(const TimelineCanvas&) = delete;
  TimelineCanvas& operator=(const TimelineCanvas&) = delete;

  // The whole canvas, or a part of it, shows something else.
  void invalidate();
  void invalidateArea(const Gdk::Rectangle& area);
  // Redraws the playhead over the kept layers at a time's column and the
  // one before.
  void movePlayhead(int64_t from, int64_t to);

  // Paints the layers under the playhead into the canvas area
  // [x0, x1) x [y0, y1) (canvas coordinates).
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double x0, double y0, double x1, double y1);
  // Paints the playhead where it meets that area.
  void paintPlayhead(const Cairo::RefPtr<Cairo::Context>& cr, double y0, double y1);
  // Tiles painted since the counter was last reset (tests and benchmarks).
  int paintedTiles() const { return paintedTiles_; }
  void resetPaintedTiles() { paintedTiles_ = 0; }
  // How often the canvas was drawn on screen.
  int draws() const { return draws_; }

  // The canvas rectangle of a tile, cut to the canvas; empty when it lies
  // outside.
  std::optional<Gdk::Rectangle> tileDamage(std::size_t lane, const TimelineTile& tile) const;
  // The column of the playhead at a time.
  Gdk::Rectangle playheadDamage(int64_t ms) const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_unrealize() override;

 private:
  void draw(const Cairo::RefPtr<Cairo::Context>& cr);
  struct TextLayout {
    PangoLayout* layout = nullptr;
    int width = 0;
  };
  void paintLaneBands(const Cairo::RefPtr<Cairo::Context>& cr, double x0, double x1);
  void paintTile(const Cairo::RefPtr<Cairo::Context>& cr, const TimelineLane& lane,
                 const TimelineTile& tile, double top, double x0, double x1, double dx = 0,
                 double dy = 0);
  void paintDraggedTile(const Cairo::RefPtr<Cairo::Context>& cr, double x0, double x1);
  void paintHoverBorder(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w,
                        double h, double x0, double x1);
  void paintHandles(const Cairo::RefPtr<Cairo::Context>& cr, const TimelineLane& lane,
                    const TimelineTile& tile, double x, double y, double w, double h, double x0,
                    double x1, bool selected);
  void paintTileContent(const Cairo::RefPtr<Cairo::Context>& cr, const TimelineTile& tile, double x,
                        double y, double w, double h, double x0, double x1, bool selected);
  void paintFilmstrip(const Cairo::RefPtr<Cairo::Context>& cr, const TimelineTile& tile, double x,
                      double y, double w, double h, double x0, double x1);
  const TextLayout& layoutFor(const std::string& text, bool icon);

  const TimelineCanvasScene& scene_;
  int paintedTiles_ = 0;
  int draws_ = 0;
  // The layers under the playhead as last painted, and what of them is out
  // of date.
  Cairo::RefPtr<Cairo::ImageSurface> layers_;
  Cairo::RefPtr<Cairo::Region> stale_;
  // Layouts by text, one map per font; cleared when they grow too many.
  std::unordered_map<std::string, TextLayout> labelLayouts_;
  std::unordered_map<std::string, TextLayout> iconLayouts_;
};

}  // namespace tandrel
