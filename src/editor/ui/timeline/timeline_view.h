#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/gesturezoom.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/timeline/timeline_geometry.h"
#include "editor/timeline/timeline_gestures.h"
#include "editor/timeline/timeline_lanes.h"
#include "editor/timeline/timeline_snap.h"
#include "editor/timeline/timeline_view_config.h"
#include "editor/ui/timeline/timeline_canvas.h"

namespace tandrel {

class PictureCache;
class TimelineToolbar;
class TrackHeader;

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

  // ---- gestures and drops
  // The snapped time of an edge (Control held inverts the snapping switch).
  int64_t snapTime(int64_t ms, const std::optional<std::string>& excludedId,
                   bool modifierHeld = false) const;
  const TileGesture& gesture() const { return gesture_; }
  // Ends the running tile gesture; its commits stay.
  void cancelGesture();
  // The lane under desktop files being dragged over the lanes.
  std::optional<std::size_t> fileDropLane() const { return fileDropLane_; }
  // A library item dropped at a canvas point: dropLibraryItem with the
  // snapped time and the lane's track id. False when no lane is there.
  bool dropLibraryItemAt(const LibraryDropItem& item, double x, double y, bool modifierHeld);
  // Desktop files ("text/uri-list" entries) dropped at a canvas point:
  // importFiles with the local files among them. False, calling nothing,
  // when none is left or no lane is there.
  bool dropUrisAt(const std::vector<std::string>& uris, double x, double y, bool modifierHeld);
  // The drop target at a lanes-area height: a lane, the band below the last
  // one (the lane count), or none over the ruler and further down.
  std::optional<std::size_t> dropTargetAt(double y) const;

  // ---- caption lines typed in place
  // The line whose tile shows the text field, if any.
  const std::optional<std::string>& editingCaptionId() const { return editingCaptionId_; }
  // The text field laid over that tile ("caption-inline-edit").
  Gtk::Entry& inlineCaptionEntry() { return inlineEntry_; }
  // Ends the typing in place; with save, the trimmed text replaces the
  // line's shown text when it differs. Nothing while no line is typed in.
  void commitInlineCaption(bool save = true);

  // ---- parts
  Gtk::Box& toolbarSlot() { return toolbar_; }
  TimelineToolbar& toolbar() { return *toolbarControls_; }
  Gtk::Box& headerColumn() { return headers_; }
  TimelineCanvas& canvas() { return canvas_; }
  const TimelineCanvasScene& scene() const { return scene_; }
  Gtk::ScrolledWindow& lanesScroller() { return scroller_; }
  const Glib::RefPtr<Gtk::Adjustment>& horizontalAdjustment() const { return hadjustment_; }
  // How often the header column was rebuilt (tests and benchmarks).
  int headerRebuilds() const { return headerRebuilds_; }

 protected:
  void on_map() override;
  // A gesture ends with the view's showing; text typed in place is kept.
  void on_unmap() override;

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
    std::shared_ptr<const CaptionCueList> cues;
    bool mainMagnet = false;
    bool linkage = false;
    bool operator==(const LaneSources& other) const {
      return controller == other.controller && snapshot == other.snapshot &&
             assets == other.assets && sameCueList(cues, other.cues) &&
             mainMagnet == other.mainMagnet && linkage == other.linkage;
    }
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
  bool onKey(GdkEventKey* event);
  void seekToViewportX(double x);
  void setupGestures();
  void setupDrops();
  TileGestureInputs gestureInputs();
  void onDragBegin(double x, double y);
  void onDragUpdate(double dx, double dy);
  void onDragEnd();
  void onClickPressed(int presses, double x, double y);
  void onClickReleased(int presses, double x, double y);
  bool onPopupMenu();
  // Shows what the running gesture changes on the canvas.
  void syncGestureScene();
  void updateCursor(double x, double y);
  bool onDragMotion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time);
  void onDragLeave(const Glib::RefPtr<Gdk::DragContext>& context, guint time);
  bool onDragDrop(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time);
  void onDragDataReceived(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                          const Gtk::SelectionData& data, guint info, guint time);
  void setHoverTile(std::optional<SelectedItem> tile);
  // A click on a caption tile: selects it; the second click on the same
  // line within 300 ms (by the events' times) starts typing in place.
  void clickCaption(const TimelineTile& tile, guint32 timeMs, bool toggle);
  void startInlineCaption(const TimelineTile& tile);
  bool placeInlineEntry(Gdk::Rectangle& allocation);
  // Keeps the text field on its tile after a scroll, zoom or rebuild.
  void followInlineEntry();
  // The controller can still take the edit.
  bool controllerLive() const;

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
  // The snap times of the lanes shown, gathered on first use after a
  // rebuild (most commits end without a snap).
  const SnapCandidates& snapCandidatesNow() const;
  mutable SnapCandidates snaps_;
  mutable bool snapsStale_ = false;
  TileGesture gesture_;
  // The press of the primary button on a tile, until its release.
  std::optional<timeline_geometry::TileHit> pressHit_;
  double pressX_ = 0;  // content x
  double pressY_ = 0;
  GdkModifierType pressState_{};
  // The press moved past the drag threshold (it is no click), and a
  // cancelled gesture ignores the rest of its drag.
  bool pressTried_ = false;
  bool gestureCancelled_ = false;
  bool resizeCursor_ = false;
  std::optional<std::size_t> fileDropLane_;
  int headerRebuilds_ = 0;
  bool adjusting_ = false;
  // Typing in place: the line, and the last click on a caption tile.
  std::optional<std::string> editingCaptionId_;
  struct CaptionTap {
    std::string id;
    guint32 timeMs = 0;
  };
  std::optional<CaptionTap> lastCaptionTap_;

  Gtk::Box toolbar_;
  Gtk::Separator divider_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box body_;
  Gtk::Box headers_;
  Gtk::Overlay canvasOverlay_;
  TimelineCanvas canvas_;
  Gtk::Entry inlineEntry_;
  Gtk::Box scrollbarRow_;
  Gtk::Box scrollbarSpacer_;
  Glib::RefPtr<Gtk::Adjustment> hadjustment_;
  Gtk::Scrollbar scrollbar_;
  Glib::RefPtr<Gtk::GestureZoom> pinch_;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  Glib::RefPtr<Gtk::GestureMultiPress> clicks_;
  std::vector<TrackHeader*> headerRows_;
  TimelineToolbar* toolbarControls_ = nullptr;
  std::unique_ptr<PictureCache> pictures_;
  std::map<const void*, Cairo::RefPtr<Cairo::ImageSurface>> stripSurfaces_;
  // What the filmstrips were last looked up for: the assets map and the
  // assets the tiles show; the assets of each lane but the caption lanes,
  // with the tile list they were gathered from.
  const void* stripAssets_ = nullptr;
  std::vector<std::string> stripAssetIds_;
  struct LaneAssets {
    SharedList<TimelineTile> tiles;
    std::vector<std::string_view> ids;  // into the tiles, each once
  };
  std::vector<LaneAssets> stripLaneAssets_;
};

}  // namespace tandrel
