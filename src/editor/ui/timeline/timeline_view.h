#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/timeline/timeline_lanes.h"
#include "editor/timeline/timeline_view_config.h"
#include "editor/ui/timeline/timeline_canvas.h"

namespace tandrel {

class PictureCache;
class TimelineLaneHeader;

// The reel editor's multi-track timeline: a toolbar slot, then the lane
// headers beside the lanes canvas, scrolled vertically together, and a
// horizontal scrollbar. The canvas is as wide as its viewport; the
// timeline's width is the scroll extent, and every time read from a pointer
// position uses content x = viewport x + scroll offset. It owns view state
// only (zoom, scroll, the pointer's gestures); edits and screen actions go
// through the configuration's functions. Laid out left to right in every
// language. Main thread only.
class TimelineView : public Gtk::Box {
 public:
  TimelineView();
  ~TimelineView() override;
  TimelineView(const TimelineView&) = delete;
  TimelineView& operator=(const TimelineView&) = delete;

  // Takes the screen's values and functions. The lanes are recomputed when
  // what they show changed; header rows are rebuilt only when the lanes'
  // structure changed and updated in place otherwise; a change of the
  // selection alone redraws only the tiles whose selection changed.
  void setConfig(TimelineViewConfig config);
  const TimelineViewConfig& config() const { return config_; }
  // Redraws the old and new playhead columns only.
  void setPlayhead(int64_t ms);

  // ---- zoom and scrolling
  double pixelsPerSecond() const { return scene_.pixelsPerSecond; }
  double scrollOffset() const { return scene_.offset; }
  double viewportWidth() const { return viewportWidth_; }
  // Zoom to z (clamped to 2..300 px/s) keeping the time under the viewport
  // x where it is.
  void setZoom(double z, double anchorX);
  // The anchor when none: the playhead when in view, else the middle.
  void zoomBy(double factor, std::optional<double> anchorX = std::nullopt);
  void zoomToFit();
  // The toolbar's slider: a new zoom at the same scroll offset in pixels.
  void setPixelsPerSecond(double z);
  void setScrollOffset(double offset);
  // Trackpad pinch (the zoom gesture's signals; tests call them directly).
  void beginPinch();
  void pinchScaleChanged(double scale, double anchorX);

  // ---- what the lanes show
  const std::vector<TimelineLane>& lanes() const { return scene_.lanes; }
  // The time at a viewport x.
  int64_t msAt(double viewportX) const;
  int64_t timelineEnd() const { return timelineEnd_; }
  double contentWidth() const;
  // The drop highlight and new-lane bar of the gestures on the lanes.
  void setDropLane(std::optional<std::size_t> lane);
  void setNewLaneBoundary(std::optional<std::size_t> boundary);

  // ---- parts
  Gtk::Box& toolbarSlot() { return toolbar_; }
  Gtk::Box& headerColumn() { return headers_; }
  TimelineCanvas& canvas() { return canvas_; }
  const TimelineCanvasScene& scene() const { return scene_; }
  Gtk::ScrolledWindow& lanesScroller() { return scroller_; }
  const Glib::RefPtr<Gtk::Adjustment>& horizontalAdjustment() const { return hadjustment_; }
  // How often the header column was rebuilt (tests and benchmarks).
  int headerRebuilds() const { return headerRebuilds_; }

 protected:
  void on_map() override;

 private:
  struct LaneShape {
    std::string key;
    int kind = 0;
    double height = 0;
    bool operator==(const LaneShape&) const = default;
  };
  // What the lanes were computed from: the same inputs give the same lanes.
  struct LaneSources {
    const void* controller = nullptr;
    const void* snapshot = nullptr;
    const void* assets = nullptr;
    const void* cues = nullptr;
    bool mainMagnet = false;
    bool linkage = false;
    bool operator==(const LaneSources&) const = default;
  };

  void rebuildLanes();
  void syncHeaders();
  void updateRuler();
  void updateSelection();
  // Looks the strips up again when the tiles' assets changed, or always
  // after a decode ended.
  void refreshFilmstrips(bool decoded = false);
  void updateExtent();
  void applyOffset(double offset);
  void installHandle();
  void releaseHandle(TimelineHandle* handle);
  // An event handler behind the one guard for code called from GTK.
  template <class Event>
  std::function<bool(Event*)> guardedHandler(bool (TimelineView::*handler)(Event*));
  bool onScroll(GdkEventScroll* event);
  bool onPress(GdkEventButton* event);
  bool onRelease(GdkEventButton* event);
  bool onMotion(GdkEventMotion* event);
  bool onLeave(GdkEventCrossing* event);
  void seekToViewportX(double x);

  TimelineViewConfig config_;
  TimelineCanvasScene scene_;
  LaneSources laneSources_;
  WaveformsByPath waveforms_;  // the loaded waveforms the scene was built with
  CaptionTileCache captionTiles_;
  std::vector<LaneShape> laneShapes_;
  std::shared_ptr<const std::vector<int64_t>> markers_;
  SharedList<int64_t> markersSource_;
  int64_t timelineEnd_ = 1000;
  double viewportWidth_ = 800;
  double pinchStartPixelsPerSecond_ = 60;
  bool backgroundDrag_ = false;
  int headerRebuilds_ = 0;
  bool adjusting_ = false;

  Gtk::Box toolbar_;
  Gtk::Separator divider_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box body_;
  Gtk::Box headers_;
  TimelineCanvas canvas_;
  Gtk::Box scrollbarRow_;
  Gtk::Box scrollbarSpacer_;
  Glib::RefPtr<Gtk::Adjustment> hadjustment_;
  Gtk::Scrollbar scrollbar_;
  Glib::RefPtr<Gtk::GestureZoom> pinch_;
  std::vector<TimelineLaneHeader*> headerRows_;
  std::unique_ptr<PictureCache> pictures_;
  std::map<const void*, Cairo::RefPtr<Cairo::ImageSurface>> stripSurfaces_;
  // What the filmstrips were last looked up for: the assets map and the
  // assets the tiles show.
  const void* stripAssets_ = nullptr;
  std::vector<std::string> stripAssetIds_;
};

}  // namespace tandrel
