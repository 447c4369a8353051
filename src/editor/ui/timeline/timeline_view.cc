/*
 * Shows a reel's timeline as lanes of tiles with headers, ruler, toolbar and scrollbar, and turns
 * pointer, keyboard and drop input into calls on the controller and the configuration's functions.
 * setConfig() is the entry for data: it rebuilds the lanes when their sources differ, then brings
 * ruler, selection and toolbar up to date. What the canvas paints lies in scene_, which is changed
 * first and then invalidated, as narrowly as the change allows. Pointer positions arrive in
 * viewport pixels, and adding scene_.offset gives content pixels. Zoom and scroll changes end in
 * updateExtent() or applyOffset(), which keep offset, scrollbar and the in-place caption field
 * together.
 */
#include "editor/ui/timeline/timeline_view.h"

#include <atkmm/object.h>
#include <cairomm/surface.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string_view>
#include <unordered_set>

#include "controls/ui/gesture_events.h"
#include "controls/ui/left_to_right.h"
#include "controls/ui/scroll_delta.h"
#include "core/db/row_records.h"
#include "core/dropped_paths.h"
#include "core/main_loop.h"
#include "core/trim_white_space.h"
#include "editor/timeline/timeline_geometry.h"
#include "editor/timeline/timeline_moves.h"
#include "editor/timeline_handle.h"
#include "editor/ui/library_drag_source.h"
#include "editor/ui/timeline/timeline_toolbar.h"
#include "editor/ui/timeline/track_header.h"
#include "l10n/current_texts.h"
#include "preview/picture_cache.h"
#include "preview/ui/picture_file_decoder.h"
#include "timeline/caption_line_layout.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/ops/markers.h"
#include "timeline/ops/selection.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace tg = timeline_geometry;

namespace {

// The same 40 px as TimelineToolbar::kHeight, which the controls inside this row ask for
// themselves.
constexpr int kToolbarHeight = 40;
// Filmstrips are decoded at the main lane's tile height; other lanes scale
// them down.
constexpr int kFilmstripHeight = int(TimelineLane::kMainHeight) - 6;
// 64 shifted left by 20 is 67,108,864 bytes, or 64 MiB, for the decoded strips.
constexpr std::size_t kFilmstripCacheBytes = std::size_t(64) << 20;
// How far past a changed stretch of a lane its tiles may have painted.
constexpr double kChangeMargin = 8;

// The view's zoom operations on a handle; their type tells whether the
// callbacks a handle holds are still this view's.
struct ViewZoomBy {
  TimelineView* view;
  void operator()(double factor, std::optional<double> anchorX) const {
    view->zoomBy(factor, anchorX);
  }
};
struct ViewZoomToFit {
  TimelineView* view;
  void operator()() const { view->zoomToFit(); }
};

// The number GTK hands back as `info` with the received data, by which onDragDataReceived() knows
// a file list.
constexpr guint kFileTarget = 1;
constexpr const char* kUriListTarget = "text/uri-list";

// Shift or Control (Command on macOS) adds to the selection or takes away.
bool togglesSelection(GdkModifierType state) {
  // Control counts here and in invertsSnapping(). A drag reads this one from the modifiers held at
  // the press and the snapping one from those held at the moment, so the two can differ within one
  // drag.
  return (state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_META_MASK)) != 0;
}

// Control (Command on macOS) turns snapping around.
bool invertsSnapping(GdkModifierType state) {
  return (state & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0;
}

// The keyboard's modifiers now (a drop reports none with its position).
GdkModifierType keyboardModifiers(Gtk::Widget& widget) {
  GdkKeymap* keymap = gdk_keymap_get_for_display(widget.get_display()->gobj());
  return GdkModifierType(gdk_keymap_get_modifier_state(keymap));
}

// A lasting empty map, so that code without an asset map can still bind a reference instead of
// copying a map or testing for null at each use.
const std::map<std::string, MediaAsset>& noAssets() {
  static const std::map<std::string, MediaAsset> none;
  return none;
}

}  // namespace

// Builds the widgets from top to bottom (toolbar, lanes, scrollbar), then connects input. The
// adjustment's numbers are a start that updateExtent() replaces; it keeps their ratio of page step
// to page, 720 of 800.
TimelineView::TimelineView()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      toolbar_(Gtk::ORIENTATION_HORIZONTAL),
      divider_(Gtk::ORIENTATION_HORIZONTAL),
      body_(Gtk::ORIENTATION_HORIZONTAL),
      headers_(Gtk::ORIENTATION_VERTICAL),
      canvas_(scene_),
      scrollbarRow_(Gtk::ORIENTATION_HORIZONTAL),
      scrollbarSpacer_(Gtk::ORIENTATION_HORIZONTAL),
      hadjustment_(Gtk::Adjustment::create(0, 0, 1, 50, 720, 800)),
      scrollbar_(hadjustment_, Gtk::ORIENTATION_HORIZONTAL),
      pictures_(std::make_unique<PictureCache>(
          [](const std::string& path) { return decodePictureFileFitting(path, kFilmstripHeight); },
          kFilmstripCacheBytes)) {
  get_style_context()->add_class("timeline-view");
  scene_.pixelsPerSecond = tg::kDefaultPixelsPerSecond;
  scene_.contentWidth = tg::contentWidth(timelineEnd_, scene_.pixelsPerSecond);
  scene_.ruler.pixelsPerSecond = scene_.pixelsPerSecond;

  toolbar_.set_size_request(-1, kToolbarHeight);
  toolbar_.get_style_context()->add_class("timeline-toolbar");
  pack_start(toolbar_, Gtk::PACK_SHRINK);
  // Handed a view that is not finished yet, which works because the toolbar's constructor stores
  // the reference and does not read from it.
  toolbarControls_ = Gtk::make_managed<TimelineToolbar>(*this);
  toolbar_.pack_start(*toolbarControls_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(divider_, Gtk::PACK_SHRINK);

  // An empty box as tall as the ruler, so that the first header starts at the height where
  // rebuildLanes() places the first lane.
  auto* spacer = Gtk::make_managed<Gtk::Box>();
  spacer->set_size_request(TrackHeader::kWidth, int(tg::kRulerHeight));
  headers_.pack_start(*spacer, Gtk::PACK_SHRINK);
  headers_.set_size_request(TrackHeader::kWidth, -1);
  // Exactly as wide as asked: nothing in a header widens the column.
  headers_.set_hexpand(false);
  headers_.set_valign(Gtk::ALIGN_START);
  headers_.get_style_context()->add_class("timeline-headers");
  body_.pack_start(headers_, Gtk::PACK_SHRINK);
  canvas_.set_hexpand(true);
  canvas_.set_can_focus(true);
  canvas_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                     Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK |
                     Gdk::TOUCHPAD_GESTURE_MASK);
  canvas_.get_accessible()->set_name(currentTexts().timelineLanesName());
  canvasOverlay_.add(canvas_);
  canvasOverlay_.set_hexpand(true);
  body_.pack_start(canvasOverlay_, Gtk::PACK_EXPAND_WIDGET);
  // The caption line typed in place: a plain field over its tile, hidden
  // until a double click on a line.
  inlineEntry_.set_name("caption-inline-edit");
  inlineEntry_.get_style_context()->add_class("caption-inline-edit");
  inlineEntry_.set_has_frame(false);
  // Lets the field shrink to the width of a short tile. placeInlineEntry() does not go below the
  // field's minimum width, which would otherwise be that of a usual text entry.
  inlineEntry_.set_width_chars(1);
  // Keeps a show_all() on the view from revealing the field while no caption is being edited.
  inlineEntry_.set_no_show_all(true);
  inlineEntry_.get_accessible()->set_name(currentTexts().captionsPanelTitle());
  canvasOverlay_.add_overlay(inlineEntry_);
  // The overlay asks here for the place of each child it lays over the canvas. TRUE takes the
  // rectangle filled in, FALSE leaves the child to the overlay's own placing. The lambda captures
  // nothing, as a C callback requires, and gets the view through the user data.
  g_signal_connect(canvasOverlay_.gobj(), "get-child-position",
                   G_CALLBACK(+[](GtkOverlay*, GtkWidget* child, GdkRectangle* allocation,
                                  gpointer self) -> gboolean {
                     auto* view = static_cast<TimelineView*>(self);
                     if (child != GTK_WIDGET(view->inlineEntry_.gobj())) return FALSE;
                     Gdk::Rectangle placed;
                     if (!view->placeInlineEntry(placed)) return FALSE;
                     *allocation = *placed.gobj();
                     return TRUE;
                   }),
                   this);
  inlineEntry_.signal_activate().connect([this] { runGuarded([this] { commitInlineCaption(); }); });
  inlineEntry_.signal_key_press_event().connect(
      [this](GdkEventKey* event) {
        // Connected ahead of the field's own handler. Escape closes the field without saving and
        // is consumed, so it does not travel on to the editor's keys.
        if (event->keyval != GDK_KEY_Escape) return false;
        runGuarded([this] { commitInlineCaption(false); });
        return true;
      },
      false);
  inlineEntry_.signal_focus_out_event().connect([this](GdkEventFocus*) {
    runGuarded([this] { commitInlineCaption(); });
    return false;
  });
  // Vertical scrolling belongs to this window and moves headers and canvas together, as both are
  // in body_. Horizontal scrolling is an offset in the scene, driven by hadjustment_, so the
  // headers stay put.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_vexpand(true);
  scroller_.add(body_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

  scrollbarSpacer_.set_size_request(TrackHeader::kWidth, -1);
  scrollbarRow_.pack_start(scrollbarSpacer_, Gtk::PACK_SHRINK);
  scrollbarRow_.pack_start(scrollbar_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(scrollbarRow_, Gtk::PACK_SHRINK);
  keepLeftToRight(*this);

  canvas_.set_size_request(1, int(std::ceil(tg::contentHeight(scene_.lanes))));
  canvas_.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
    // A new height changes nothing about the horizontal extent, so those allocations end here.
    if (allocation.get_width() == int(viewportWidth_)) return;
    viewportWidth_ = allocation.get_width();
    runGuarded([this] { updateExtent(); });
  });
  hadjustment_->signal_value_changed().connect([this] {
    // updateExtent() and applyOffset() also write to the adjustment and handle the consequences
    // themselves. What passes this line is a move of the scrollbar.
    if (adjusting_) return;
    scene_.offset = hadjustment_->get_value();
    followInlineEntry();
    canvas_.invalidate();
  });
  canvas_.signal_scroll_event().connect(guardedHandler(&TimelineView::onScroll), false);
  canvas_.signal_button_press_event().connect(guardedHandler(&TimelineView::onPress), false);
  canvas_.signal_button_release_event().connect(guardedHandler(&TimelineView::onRelease), false);
  canvas_.signal_motion_notify_event().connect(guardedHandler(&TimelineView::onMotion), false);
  canvas_.signal_leave_notify_event().connect(guardedHandler(&TimelineView::onLeave), false);
  pinch_ = Gtk::GestureZoom::create(canvas_);
  pinch_->signal_begin().connect([this](GdkEventSequence*) { beginPinch(); });
  pinch_->signal_scale_changed().connect([this](double scale) {
    // The middle of the viewport serves as the anchor when the gesture has no centre to give.
    double x = viewportWidth_ / 2;
    double y = 0;
    pinch_->get_bounding_box_center(x, y);
    runGuarded([&] { pinchScaleChanged(scale, x); });
  });
  setupGestures();
  setupDrops();
  pictures_->setOnChanged([this] {
    runGuarded([this] {
      // A decode has ended while the list of assets is the same as before, so `true` is needed to
      // get past the early return in refreshFilmstrips().
      refreshFilmstrips(true);
      canvas_.invalidate();
    });
  });
}

template <class Event>
std::function<bool(Event*)> TimelineView::guardedHandler(bool (TimelineView::*handler)(Event*)) {
  // Adapts a member function to a GTK event signal. `handled` starts as false, so if the handler
  // does not get as far as an answer, the event goes on to the next one.
  return [this, handler](Event* event) {
    bool handled = false;
    runGuarded([&] { handled = (this->*handler)(event); });
    return handled;
  };
}

TimelineView::~TimelineView() {
  // Text typed in place is kept while the controller can still take it; the
  // field's focus-out during the teardown then finds nothing to do.
  runGuarded([this] { commitInlineCaption(); });
  gesture_.cancel();
  // Clears the callbacks that point at this view, since the handle may be called after the view is
  // gone.
  releaseHandle(config_.handle);
}

// The handle is taken over when the view appears, not when it is configured: of several views
// sharing one handle, the one mapped last answers its zoom calls.
void TimelineView::on_map() {
  Gtk::Box::on_map();
  installHandle();
}

void TimelineView::on_unmap() {
  // The field's focus-out may never come once the pane is hidden or the
  // editor closes: the typed text is saved now.
  runGuarded([this] {
    commitInlineCaption();
    cancelGesture();
  });
  // The handle keeps this view's callbacks while the view is hidden. They are replaced when
  // another view is mapped on the same handle, or cleared by releaseHandle().
  Gtk::Box::on_unmap();
}

void TimelineView::installHandle() {
  if (!config_.handle) return;
  config_.handle->zoomBy = ViewZoomBy{this};
  config_.handle->zoomToFit = ViewZoomToFit{this};
}

// Clears just the callbacks that are still this view's own, recognised by their stored type and
// view pointer. If view B has installed itself on the handle since, the destruction of view A
// leaves B's callbacks in place.
void TimelineView::releaseHandle(TimelineHandle* handle) {
  if (!handle) return;
  if (const auto* zoom = handle->zoomBy.target<ViewZoomBy>(); zoom && zoom->view == this) {
    handle->zoomBy = nullptr;
  }
  if (const auto* fit = handle->zoomToFit.target<ViewZoomToFit>(); fit && fit->view == this) {
    handle->zoomToFit = nullptr;
  }
}

// The order matters: a gesture or text field tied to the old controller ends before config_ is
// replaced, and the lanes are rebuilt before ruler and selection, which read them. A call with
// unchanged sources keeps the lanes as they are.
void TimelineView::setConfig(TimelineViewConfig config) {
  TimelineHandle* oldHandle = config_.handle;
  if (config.controller != config_.controller) {
    cancelGesture();
    // A line of another reel's controller: the field closes without
    // writing, as the old controller may be gone.
    if (editingCaptionId_) {
      // Nulled so that nothing reached from the closing of the field can call into the old
      // controller.
      config_.controller = nullptr;
      commitInlineCaption(false);
    }
    lastCaptionTap_.reset();
  }
  config_ = std::move(config);
  if (oldHandle != config_.handle) {
    releaseHandle(oldHandle);
    // An unmapped view leaves the new handle alone, and on_map() installs the callbacks later.
    if (get_mapped()) installHandle();
  }
  const TimelineController* controller = config_.controller;
  // Mostly pointers to what the lanes are made from, compared with those of the last build. This
  // relies on a changed composition arriving as another snapshot and changed assets as another
  // map.
  const LaneSources sources{controller,
                            controller ? controller->currentSnapshot().get() : nullptr,
                            config_.assetsById.get(),
                            config_.captionCues,
                            config_.mainMagnet,
                            config_.linkage};
  const bool wavesChanged =
      config_.waveformsByPath ? *config_.waveformsByPath != waveforms_ : !waveforms_.empty();
  if (wavesChanged) {
    // The view keeps its own copy, compared by content, so scene_.waveforms stays valid whatever
    // becomes of the map in the configuration.
    waveforms_ = config_.waveformsByPath ? *config_.waveformsByPath : WaveformsByPath{};
    canvas_.invalidate();
  }
  scene_.waveforms = &waveforms_;
  if (sources != laneSources_) {
    laneSources_ = sources;
    rebuildLanes();
  }
  if (scene_.tool != config_.tool) {
    scene_.tool = config_.tool;
    canvas_.invalidate();
  }
  updateRuler();
  updateSelection();
  toolbarControls_->update();
}

void TimelineView::rebuildLanes() {
  const TimelineController* controller = config_.controller;
  // The old lanes and tops are kept for the comparison at the end, which finds the stretches to
  // paint again. After the move scene_.lanes has to be filled anew in both branches.
  const std::vector<TimelineLane> before = std::move(scene_.lanes);
  const std::vector<double> topsBefore = scene_.laneTops;
  if (controller) {
    scene_.lanes =
        timelineLanes(*controller, config_.assetsById ? *config_.assetsById : noAssets(),
                      config_.captionCues, captionTiles_, {config_.mainMagnet, config_.linkage});
    timelineEnd_ = tg::timelineEnd(controller->layout());
  } else {
    scene_.lanes.clear();
    // Without a controller the timeline counts as one second long, so widths and seek limits still
    // have a range to work with.
    timelineEnd_ = 1000;
  }
  // Gathered when a snap first asks for them; a gesture under way reads them
  // through a pointer, so they follow its commits at once.
  snapsStale_ = true;
  if (gesture_.active()) snapCandidatesNow();
  // Each top is the sum of the ruler's height and the heights before it: lanes of 30 and 60 px
  // start at the ruler's height and 30 px below that. Painting, hit boxes and damage areas index
  // this list by lane, so it must match scene_.lanes in length.
  scene_.laneTops.resize(scene_.lanes.size());
  double top = tg::kRulerHeight;
  for (std::size_t i = 0; i < scene_.lanes.size(); ++i) {
    scene_.laneTops[i] = top;
    top += scene_.lanes[i].height;
  }
  const int height = int(std::ceil(tg::contentHeight(scene_.lanes)));
  int requestedWidth = 0;
  int requestedHeight = 0;
  canvas_.get_size_request(requestedWidth, requestedHeight);
  // The size is requested again only when it differs, because a request makes GTK lay out the
  // whole pane.
  if (requestedHeight != height) canvas_.set_size_request(1, height);
  syncHeaders();
  updateExtent();
  refreshFilmstrips();
  followInlineEntry();
  // Only the stretches of lanes that show something else are painted
  // again: the same lanes at the same places keep their pixels.
  if (before.size() != scene_.lanes.size() || topsBefore != scene_.laneTops) {
    canvas_.invalidate();
    return;
  }
  const double width = std::max(canvas_.get_width(), 1);
  for (std::size_t i = 0; i < before.size(); ++i) {
    // No value means the lane looks the same. A default LaneChange stands for the full width, and
    // anything else gives the changed span in milliseconds.
    const auto change = laneChange(before[i], scene_.lanes[i]);
    if (!change) continue;
    // Tiles (a selected one's border too) stay inside their lane's band;
    // keyframe marks reach half their size past a tile's ends.
    double left = 0;
    double right = width;
    if (*change != LaneChange{}) {
      // From content to viewport pixels, widened by the margin: a change from content x 300 to 500
      // at offset 200 gives 92 to 308. The clamps keep the area on the canvas.
      left = std::max(
          tg::xAt(change->fromMs, scene_.pixelsPerSecond) - scene_.offset - kChangeMargin, 0.0);
      right = std::min(
          tg::xAt(change->toMs, scene_.pixelsPerSecond) - scene_.offset + kChangeMargin, width);
    }
    // The changed stretch lies wholly outside the visible part, so there is nothing to paint.
    if (right <= left) continue;
    // Rounded outwards, left and top down, right and bottom up, so that partly covered pixels at
    // the edges are painted too.
    const int x = int(std::floor(left));
    const int top = int(std::floor(scene_.laneTops[i]));
    const int bottom = int(std::ceil(scene_.laneTops[i] + scene_.lanes[i].height));
    canvas_.invalidateArea(Gdk::Rectangle(x, top, int(std::ceil(right)) - x, bottom - top));
  }
}

// Keeps the header widgets when the lanes have the same identities, kinds and heights in the same
// order, and just updates them; otherwise it replaces the whole column. Keeping them spares the
// rebuild on edits that only move tiles.
void TimelineView::syncHeaders() {
  std::vector<LaneShape> shapes;
  shapes.reserve(scene_.lanes.size());
  for (const TimelineLane& lane : scene_.lanes) {
    LaneShape shape;
    // The prefixes keep a caption key, the main lane and a track id apart even when their texts
    // are equal.
    if (lane.captionKey) {
      shape = {"c:" + *lane.captionKey, -1, lane.height};
    } else if (lane.isMain) {
      shape = {"main", -2, lane.height};
    } else {
      shape = {"t:" + lane.track->id, int(lane.track->kind), lane.height};
    }
    shapes.push_back(std::move(shape));
  }
  if (shapes == laneShapes_) {
    // Equal shapes mean as many rows as lanes, since headerRows_ and laneShapes_ are filled
    // together below. That makes the shared index valid.
    for (std::size_t i = 0; i < headerRows_.size(); ++i)
      headerRows_[i]->update(scene_.lanes[i], config_.controller);
    return;
  }
  for (TrackHeader* row : headerRows_) headers_.remove(*row);  // managed: destroyed
  headerRows_.clear();
  for (const TimelineLane& lane : scene_.lanes) {
    auto* row = Gtk::make_managed<TrackHeader>(lane, config_.controller);
    headers_.pack_start(*row, Gtk::PACK_SHRINK);
    keepLeftToRight(*row);
    row->show_all();
    headerRows_.push_back(row);
  }
  laneShapes_ = std::move(shapes);
  ++headerRebuilds_;
}

// Gathers what the ruler shows into fresh inputs and repaints when they differ from those in the
// scene.
void TimelineView::updateRuler() {
  RulerPainter::Inputs inputs;
  inputs.pixelsPerSecond = scene_.pixelsPerSecond;
  inputs.laneHeights.reserve(scene_.lanes.size());
  for (const TimelineLane& lane : scene_.lanes) inputs.laneHeights.push_back(lane.height);
  if (const TimelineController* controller = config_.controller) {
    const SharedList<int64_t>& markers = controller->composition().markers;
    // The markers are copied into a new vector only when the composition holds another list. In
    // between, the ruler keeps getting the same pointer, and no copy is made for edits that leave
    // the markers alone.
    if (!markers_ || !markers.sharesWith(markersSource_)) {
      markers_ = std::make_shared<const std::vector<int64_t>>(markers.items());
      markersSource_ = markers;
    }
    inputs.markers = markers_;
    inputs.markedRange = markedRange(*controller);
    inputs.markIn = controller->markIn();
    inputs.markOut = controller->markOut();
  }
  const RulerPainter next(inputs);
  // The comparison needs the old inputs, so it comes before they are overwritten. Lane heights are
  // compared apart from the painter's own answer.
  const bool changed = next.shouldRepaint(RulerPainter(scene_.ruler)) ||
                       inputs.laneHeights != scene_.ruler.laneHeights;
  scene_.ruler = std::move(inputs);
  if (changed) canvas_.invalidate();
}

// Repaints just the tiles whose selected state changed. Going from A and B to B and C collects A
// and C, and B keeps its pixels.
void TimelineView::updateSelection() {
  std::unordered_set<SelectedItem> selected;
  if (config_.controller) {
    for (SelectedItem& item : selectedItems(*config_.controller)) selected.insert(std::move(item));
  }
  if (selected == scene_.selected) return;
  std::unordered_set<SelectedItem> changed;
  for (const SelectedItem& item : selected) {
    if (!scene_.selected.contains(item)) changed.insert(item);
  }
  for (const SelectedItem& item : scene_.selected) {
    if (!selected.contains(item)) changed.insert(item);
  }
  scene_.selected = std::move(selected);
  // Only the tiles of the changed ids are looked at: a lane of thousands of
  // caption tiles is passed over by id.
  std::unordered_set<std::string_view> changedIds;
  bool changedWithoutId = false;
  for (const SelectedItem& item : changed) {
    if (item.id) {
      changedIds.insert(*item.id);
    } else {
      changedWithoutId = true;
    }
  }
  for (std::size_t lane = 0; lane < scene_.lanes.size(); ++lane) {
    for (const TimelineTile& tile : scene_.lanes[lane].tiles) {
      // A cheap filter by id first; the next line then compares the whole item, since items of
      // different kinds could carry the same id. The ids are views into `changed`, which outlives
      // the loop.
      if (tile.id ? !changedIds.contains(*tile.id) : !changedWithoutId) continue;
      if (!changed.contains(tile.selectedItem())) continue;
      if (const auto damage = canvas_.tileDamage(lane, tile)) {
        canvas_.invalidateArea(*damage);
      }
    }
  }
}

// Collects the assets used on the lanes other than captions and gives the scene a strip picture
// for those that have one. `decoded` says that a picture has changed in the cache, which the
// comparison of assets below cannot see.
void TimelineView::refreshFilmstrips(bool decoded) {
  // Views into the tiles, which the kept lists hold: each lane's assets are
  // looked at again only when its tile list is another one.
  std::vector<LaneAssets> laneAssets;
  laneAssets.reserve(stripLaneAssets_.size());
  std::vector<std::string_view> ids;
  for (const TimelineLane& lane : scene_.lanes) {
    if (lane.isCaption()) continue;
    const std::size_t at = laneAssets.size();
    // Matched by position among the lanes that are not captions. Moving the old entry out is fine
    // because each position is visited once and the old list is replaced after the loop.
    if (at < stripLaneAssets_.size() && stripLaneAssets_[at].tiles.sharesWith(lane.tiles)) {
      laneAssets.push_back(std::move(stripLaneAssets_[at]));
    } else {
      LaneAssets& made = laneAssets.emplace_back();
      made.tiles = lane.tiles;
      std::unordered_set<std::string_view> seen;
      for (const TimelineTile& tile : made.tiles) {
        if (tile.assetId && seen.insert(*tile.assetId).second) made.ids.emplace_back(*tile.assetId);
      }
    }
    ids.insert(ids.end(), laneAssets.back().ids.begin(), laneAssets.back().ids.end());
  }
  stripLaneAssets_ = std::move(laneAssets);
  // Sorted and without repeats, so moving a clip to another lane gives the same list and the work
  // below is skipped: b, a, b becomes a, b.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  // The same assets of the same map show the same strips until a decode
  // ends; a changed strip file comes with a new map.
  if (!decoded && config_.assetsById.get() == stripAssets_ &&
      std::equal(ids.begin(), ids.end(), stripAssetIds_.begin(), stripAssetIds_.end())) {
    return;
  }
  stripAssets_ = config_.assetsById.get();
  stripAssetIds_.assign(ids.begin(), ids.end());

  std::map<std::string, TimelineFilmstrip> strips;
  std::map<const void*, Cairo::RefPtr<Cairo::ImageSurface>> surfaces;
  const auto& assets = config_.assetsById ? *config_.assetsById : noAssets();
  for (const std::string& id : stripAssetIds_) {
    const auto asset = assets.find(id);
    // Without a strip file there is nothing to show, and a strip needs a positive duration to be
    // laid out over time.
    if (asset == assets.end() || !asset->second.stripPath || asset->second.durationMs <= 0) {
      continue;
    }
    const PictureLookup picture =
        pictures_->lookup(*asset->second.stripPath, "timeline-strip:" + id);
    // An asset whose picture is not there yet is left out of the scene. The cache's change
    // callback runs this method again once that may have changed.
    if (!picture.pixels || picture.pixels->width <= 0 || picture.pixels->height <= 0) continue;
    // Surfaces are keyed by the address of the decoded pixels, so assets with the same picture
    // share one, and a surface from the last run is used again instead of being converted anew.
    auto& surface = surfaces[picture.pixels.get()];
    if (!surface) {
      const auto kept = stripSurfaces_.find(picture.pixels.get());
      surface = kept != stripSurfaces_.end() ? kept->second : cairoImageOf(*picture.pixels);
    }
    strips[id] = {surface, asset->second.durationMs};
  }
  // Replacing the map drops the surfaces that no current asset uses.
  stripSurfaces_ = std::move(surfaces);
  scene_.filmstripsByAsset = std::move(strips);
}

double TimelineView::contentWidth() const {
  return tg::contentWidth(timelineEnd_, scene_.pixelsPerSecond);
}

// Brings scrollbar, offset, ruler scale and zoom slider in line after a change of zoom, length or
// viewport width. With 2000 px of content in an 800 px view an offset of 1500 becomes 1200;
// content narrower than the view gives 0. Repainting is left to the callers.
void TimelineView::updateExtent() {
  const double upper = contentWidth();
  const double page = std::max(viewportWidth_, 1.0);
  const double value = std::clamp(scene_.offset, 0.0, std::max(upper - page, 0.0));
  // configure() can emit the value signal at once. The flag keeps that handler out while the scene
  // is half updated.
  adjusting_ = true;
  hadjustment_->configure(value, 0, upper, 50, page * 0.9, page);
  adjusting_ = false;
  scene_.offset = hadjustment_->get_value();
  scene_.contentWidth = upper;
  scene_.ruler.pixelsPerSecond = scene_.pixelsPerSecond;
  if (toolbarControls_) toolbarControls_->showZoom();
  followInlineEntry();
}

// Scrolls to a content offset, clamped as in updateExtent(). A wheel turned further at either end
// changes nothing and causes no repaint.
void TimelineView::applyOffset(double offset) {
  const double limit = std::max(contentWidth() - std::max(viewportWidth_, 1.0), 0.0);
  offset = std::clamp(offset, 0.0, limit);
  if (offset == scene_.offset) return;
  adjusting_ = true;
  hadjustment_->set_value(offset);
  adjusting_ = false;
  scene_.offset = hadjustment_->get_value();
  followInlineEntry();
  canvas_.invalidate();
}

void TimelineView::setScrollOffset(double offset) { applyOffset(offset); }

// `anchorX` is a viewport position, and zoomAbout() works out the offset that goes with it. The
// new offset is stored before updateExtent(), which clamps it to the new content width.
void TimelineView::setZoom(double z, double anchorX) {
  const auto change = tg::zoomAbout(scene_.pixelsPerSecond, z, scene_.offset, anchorX);
  if (!change) return;
  scene_.pixelsPerSecond = change->pixelsPerSecond;
  scene_.offset = change->offset;
  updateExtent();
  canvas_.invalidate();
}

// The anchor is worked out from the caller's position, if there is one, and the playhead's place
// at the current zoom, so it has to be computed before the zoom changes.
void TimelineView::zoomBy(double factor, std::optional<double> anchorX) {
  const double anchor = tg::zoomAnchor(anchorX, tg::xAt(scene_.playheadMs, scene_.pixelsPerSecond),
                                       scene_.offset, viewportWidth_);
  setZoom(scene_.pixelsPerSecond * factor, anchor);
}

// The offset goes to 0 because the scale is chosen for the whole timeline to fit the viewport.
void TimelineView::zoomToFit() {
  scene_.pixelsPerSecond = tg::zoomToFitScale(viewportWidth_, timelineEnd_);
  scene_.offset = 0;
  updateExtent();
  canvas_.invalidate();
}

// The slider's way in. It keeps the offset instead of an anchor, and if clampZoom() alters the
// value, updateExtent() moves the slider to the zoom really in force.
void TimelineView::setPixelsPerSecond(double z) {
  const double next = tg::clampZoom(z);
  if (next == scene_.pixelsPerSecond) return;
  scene_.pixelsPerSecond = next;
  updateExtent();
  canvas_.invalidate();
}

void TimelineView::beginPinch() { pinchStartPixelsPerSecond_ = scene_.pixelsPerSecond; }

// GTK reports the scale relative to the start of the pinch, so it multiplies the zoom stored by
// beginPinch(): from 50, scales of 1.2 and then 1.5 ask for 60 and then 75, not 90. Scales close
// to 1 are ignored so that resting fingers do not zoom.
void TimelineView::pinchScaleChanged(double scale, double anchorX) {
  if (std::abs(scale - 1) < tg::kPinchDeadZone) return;
  setZoom(pinchStartPixelsPerSecond_ * scale, anchorX);
}

int64_t TimelineView::msAt(double viewportX) const {
  return tg::msAt(viewportX + scene_.offset, scene_.pixelsPerSecond);
}

// Told both the old and the new time, the canvas can repaint for the playhead alone. Playback
// calls for this on every step, so a full invalidate is avoided.
void TimelineView::setPlayhead(int64_t ms) {
  if (ms == scene_.playheadMs) return;
  const int64_t before = scene_.playheadMs;
  scene_.playheadMs = ms;
  canvas_.movePlayhead(before, ms);
}

void TimelineView::setDropLane(std::optional<std::size_t> lane) {
  if (lane == scene_.dropLane) return;
  scene_.dropLane = lane;
  canvas_.invalidate();
}

void TimelineView::setNewLaneBoundary(std::optional<std::size_t> boundary) {
  if (boundary == scene_.newLaneBoundary) return;
  scene_.newLaneBoundary = boundary;
  canvas_.invalidate();
}

// Control zooms about the pointer, Shift scrolls sideways, and purely horizontal motion scrolls
// sideways without a modifier. Anything with a vertical part returns false and reaches scroller_,
// which moves the lanes up and down.
bool TimelineView::onScroll(GdkEventScroll* event) {
  const ScrollDelta delta = scrollDeltaPixels(*event);
  const auto modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers & GDK_CONTROL_MASK) {
    // Claimed, so the lanes do not scroll vertically as well.
    const double d = delta.dy != 0 ? delta.dy : delta.dx;
    if (d != 0) setZoom(scene_.pixelsPerSecond * tg::wheelZoomFactor(d), event->x);
    return true;
  }
  if (modifiers & GDK_SHIFT_MASK) {
    // Either axis counts, vertical first, since some systems turn a wheel with Shift held into
    // horizontal motion.
    const double d = delta.dy != 0 ? delta.dy : delta.dx;
    if (d != 0) applyOffset(scene_.offset + d);
    return true;
  }
  if (delta.dx != 0 && delta.dy == 0) {
    applyOffset(scene_.offset + delta.dx);
    return true;
  }
  return false;
}

void TimelineView::seekToViewportX(double x) {
  if (!config_.seek) return;
  // Kept between 0 and the end of the timeline, so dragging past either edge of the canvas asks
  // for the nearest valid time.
  config_.seek(std::clamp<int64_t>(msAt(x), 0, timelineEnd_));
}

bool TimelineView::onPress(GdkEventButton* event) {
  // Taken on any press, because Escape reaches onKey() only while the canvas has the focus.
  canvas_.grab_focus();
  if (event->type != GDK_BUTTON_PRESS || event->button != 1) return false;
  // A press on a tile is passed on, and the drag and click gestures get it. One on the empty
  // background is consumed below, which keeps it from those bubble-phase gestures.
  if (tg::tileAt(scene_.lanes, event->x + scene_.offset, event->y, scene_.pixelsPerSecond)) {
    return false;
  }
  if (config_.controller) config_.controller->select(std::nullopt);
  seekToViewportX(event->x);
  // Lets onMotion() go on seeking while the button is held, even when the pointer comes over a
  // tile.
  backgroundDrag_ = true;
  return true;
}

bool TimelineView::onRelease(GdkEventButton* event) {
  if (event->button != 1 || !backgroundDrag_) return false;
  backgroundDrag_ = false;
  return true;
}

bool TimelineView::onMotion(GdkEventMotion* event) {
  if (backgroundDrag_ && (event->state & GDK_BUTTON1_MASK)) seekToViewportX(event->x);
  // The cursor keeps its shape while a button is held, so a trim does not lose its arrows when the
  // pointer leaves the tile's edge.
  if (!(event->state & (GDK_BUTTON1_MASK | GDK_BUTTON3_MASK))) updateCursor(event->x, event->y);
  if (config_.skimming && config_.skimTo) {
    config_.skimTo(std::clamp<int64_t>(msAt(event->x), 0, timelineEnd_));
  }
  return false;
}

bool TimelineView::onLeave(GdkEventCrossing*) {
  // An empty time tells the skimming function that the pointer has left the lanes.
  if (config_.skimming && config_.skimTo) config_.skimTo(std::nullopt);
  return false;
}

// ---- gestures on tiles

void TimelineView::setupGestures() {
  drag_ = Gtk::GestureDrag::create(canvas_);
  drag_->set_button(GDK_BUTTON_PRIMARY);
  // In the bubble phase the gesture runs after the canvas's own handlers, and not at all when one
  // of them returns true. That is how onPress() keeps background presses to itself.
  drag_->set_propagation_phase(Gtk::PHASE_BUBBLE);
  drag_->signal_drag_begin().connect(
      [this](double x, double y) { runGuarded([&] { onDragBegin(x, y); }); });
  drag_->signal_drag_update().connect(
      [this](double dx, double dy) { runGuarded([&] { onDragUpdate(dx, dy); }); });
  drag_->signal_drag_end().connect([this](double, double) { runGuarded([&] { onDragEnd(); }); });
  drag_->signal_cancel().connect(
      [this](GdkEventSequence*) { runGuarded([&] { cancelGesture(); }); });
  clicks_ = Gtk::GestureMultiPress::create(canvas_);
  // Zero stands for any button. The two handlers pick theirs: the secondary one on press for the
  // menu, the primary one on release for selecting.
  clicks_->set_button(0);
  clicks_->set_propagation_phase(Gtk::PHASE_BUBBLE);
  clicks_->signal_pressed().connect(
      [this](int n, double x, double y) { runGuarded([&] { onClickPressed(n, x, y); }); });
  clicks_->signal_released().connect(
      [this](int n, double x, double y) { runGuarded([&] { onClickReleased(n, x, y); }); });
  canvas_.add_events(Gdk::KEY_PRESS_MASK);
  canvas_.signal_key_press_event().connect(guardedHandler(&TimelineView::onKey), false);
  canvas_.signal_grab_broken_event().connect(
      [this](GdkEventGrabBroken*) {
        // Losing the pointer grab means the release may not arrive, so the drag is ended here
        // instead of staying active.
        runGuarded([this] { cancelGesture(); });
        return false;
      },
      false);
  canvas_.signal_popup_menu().connect([this] {
    bool shown = false;
    runGuarded([&] { shown = onPopupMenu(); });
    return shown;
  });
}

// Made anew for each call into the gesture, so zoom, playhead and settings are current. It holds
// pointers into the view's members and must not be kept past them. makeTrackId dereferences the
// controller, so it needs one to be set.
TileGestureInputs TimelineView::gestureInputs() {
  TileGestureInputs in;
  in.controller = config_.controller;
  in.lanes = &scene_.lanes;
  in.snaps = &snapCandidatesNow();
  // The false is the held modifier, which the gesture gets separately with each update and at the
  // finish.
  in.snap = {config_.snapping, false, scene_.pixelsPerSecond, scene_.playheadMs, timelineEnd_};
  in.assets = config_.assetsById.get();
  in.tool = config_.tool;
  in.mainMagnet = config_.mainMagnet;
  TimelineController* controller = config_.controller;
  in.makeTrackId = [controller] { return newTrackId(controller->composition(), epochMicrosNow); };
  return in;
}

// `excludedId` is handed on as the item whose own edges should not attract the time. Drops pass
// none, since the new item is not on the timeline yet.
int64_t TimelineView::snapTime(int64_t ms, const std::optional<std::string>& excludedId,
                               bool modifierHeld) const {
  const SnapContext context{config_.snapping, modifierHeld, scene_.pixelsPerSecond,
                            scene_.playheadMs, timelineEnd_};
  return tandrel::snapTime(snapCandidatesNow(), context, ms, excludedId);
}

// Gathers the candidates on the first request after a rebuild and keeps them until the next one.
// The reference is to the member itself, so a gesture holding it sees the contents change in
// place.
const SnapCandidates& TimelineView::snapCandidatesNow() const {
  if (!snapsStale_) return snaps_;
  snapsStale_ = false;
  const TimelineController* controller = config_.controller;
  snaps_ = controller
               ? snapCandidates(controller->layout(), controller->composition(), scene_.lanes)
               : SnapCandidates{};
  return snaps_;
}

void TimelineView::onDragBegin(double x, double y) {
  // The press is stored in content pixels and its tile looked up at once, so scrolling before the
  // drag threshold does not change which tile is meant.
  pressX_ = x + scene_.offset;
  pressY_ = y;
  pressState_ = gestureModifiers(drag_);
  pressTried_ = false;
  gestureCancelled_ = false;
  pressHit_ = tg::tileAt(scene_.lanes, pressX_, pressY_, scene_.pixelsPerSecond);
}

// The first update past the threshold tries to begin a gesture on the pressed tile, and later ones
// feed it. A drag that could not begin is not tried again before the next press.
void TimelineView::onDragUpdate(double dx, double dy) {
  if (gestureCancelled_ || !config_.controller) return;
  const GdkModifierType state = gestureModifiers(drag_);
  if (!pressTried_) {
    // A click never moves anything: the drag starts past GTK's threshold.
    if (std::hypot(dx, dy) < dragThreshold(canvas_)) return;
    // Set before the checks, so a failed start still counts as a drag and onClickReleased() does
    // not take the release for a click.
    pressTried_ = true;
    // The indices are from the moment of the press, and the lanes may have been rebuilt since, so
    // both are checked before use.
    if (!pressHit_ || pressHit_->lane >= scene_.lanes.size()) return;
    const TimelineLane& lane = scene_.lanes[pressHit_->lane];
    if (pressHit_->tile >= lane.tiles.size()) return;
    const TimelineTile tile = lane.tiles[pressHit_->tile];
    const auto box =
        tg::tileBox(tile, scene_.laneTops[pressHit_->lane], lane.height, scene_.pixelsPerSecond);
    const TileHandles handles =
        tileHandlesOf(config_.tool, tile, lane, scene_.selected.contains(tile.selectedItem()));
    // The handles depend on the tool and on whether the tile is selected. The part under the press
    // decides whether the drag moves the tile or works on an edge.
    const TilePart part = tilePartAt(handles, box.x, box.width, pressX_);
    if (!gesture_.begin(gestureInputs(), pressHit_->lane, tile, part, pressY_,
                        togglesSelection(pressState_))) {
      return;
    }
  }
  if (!gesture_.active()) return;
  gesture_.update(gestureInputs(), dx, dy, invertsSnapping(state));
  syncGestureScene();
}

void TimelineView::onDragEnd() {
  if (gesture_.active()) {
    // Modifiers are read again at the release, so the final position follows what is held at that
    // moment.
    gesture_.finish(gestureInputs(), invertsSnapping(gestureModifiers(drag_)));
    syncGestureScene();
  }
  pressHit_.reset();
}

void TimelineView::cancelGesture() {
  // Set even when no gesture is active: a button still held from the same press then cannot start
  // one. onDragBegin() clears it for the next press.
  gestureCancelled_ = true;
  if (!gesture_.active()) return;
  gesture_.cancel();
  syncGestureScene();
}

// Copies the gesture's visible state into the scene after each step. Once the gesture is over, its
// empty values also clear the dragged tile, the drop lane and the new-lane mark.
void TimelineView::syncGestureScene() {
  const auto dragging = gesture_.draggingTileId();
  if (dragging != scene_.draggingTileId ||
      (dragging && (scene_.dragDx != gesture_.dragDx() || scene_.dragDy != gesture_.dragDy()))) {
    scene_.draggingTileId = dragging;
    scene_.dragDx = gesture_.dragDx();
    scene_.dragDy = gesture_.dragDy();
    canvas_.invalidate();
  }
  setDropLane(gesture_.dropLane());
  setNewLaneBoundary(gesture_.newLaneBoundary());
}

void TimelineView::onClickPressed(int, double x, double y) {
  if (clicks_->get_current_button() != GDK_BUTTON_SECONDARY || !config_.controller) return;
  const auto hit = tg::tileAt(scene_.lanes, x + scene_.offset, y, scene_.pixelsPerSecond);
  if (!hit) return;
  const SelectedItem item = scene_.lanes[hit->lane].tiles[hit->tile].selectedItem();
  // A tile that is already selected is left alone, so the menu opens for the whole of a multiple
  // selection instead of reducing it to one.
  if (!isSelected(*config_.controller, item)) config_.controller->select(item);
  if (!config_.showContextMenu) return;
  double rootX = x;
  double rootY = y;
  if (const GdkEvent* event = clicks_->get_last_event(clicks_->get_current_sequence())) {
    gdk_event_get_root_coords(event, &rootX, &rootY);
  }
  config_.showContextMenu(rootX, rootY);
}

void TimelineView::onClickReleased(int, double x, double y) {
  // pressTried_ is true once the press went past the drag threshold, and such a release is the end
  // of a drag.
  if (clicks_->get_current_button() != GDK_BUTTON_PRIMARY || pressTried_ || !config_.controller) {
    return;
  }
  const double contentX = x + scene_.offset;
  const auto hit = tg::tileAt(scene_.lanes, contentX, y, scene_.pixelsPerSecond);
  if (!hit) return;
  // Copied, not referenced: selecting calls into the controller, and the tile is needed afterwards
  // even if the lanes are rebuilt on the way.
  const TimelineTile tile = scene_.lanes[hit->lane].tiles[hit->tile];
  const auto box = tg::tileBox(tile, scene_.laneTops[hit->lane], scene_.lanes[hit->lane].height,
                               scene_.pixelsPerSecond);
  const bool toggle = togglesSelection(gestureModifiers(clicks_));
  // Caption tiles take their own way to recognise a double click. With the blade they are cut like
  // the others.
  if (tile.kind == SelectionKind::captions && config_.tool != TrimTool::blade) {
    const GdkEvent* event = clicks_->get_last_event(clicks_->get_current_sequence());
    clickCaption(tile, event ? gdk_event_get_time(event) : GDK_CURRENT_TIME, toggle);
    return;
  }
  selectTile(*config_.controller, tile, toggle);
  if (config_.tool == TrimTool::blade && config_.blade) {
    // The cut time is counted from the tile's own start: 50 px into a tile that starts at 2000 ms,
    // at 100 px per second, gives 2500 ms.
    config_.blade(tile.selectedItem(),
                  tile.startMs + tg::msAt(contentX - box.x, scene_.pixelsPerSecond));
  }
}

// ---- caption lines typed in place

void TimelineView::clickCaption(const TimelineTile& tile, guint32 timeMs, bool toggle) {
  TimelineController& controller = *config_.controller;
  if (!tile.id) {
    // A line without id stands for the captions as a whole.
    controller.select(SelectedItem{SelectionKind::captions, std::nullopt});
    lastCaptionTap_.reset();
    return;
  }
  selectTile(controller, tile, toggle);
  // Times are the events' own: unsigned, so a wrapped clock still counts on.
  if (lastCaptionTap_ && lastCaptionTap_->id == *tile.id &&
      guint32(timeMs - lastCaptionTap_->timeMs) < 300) {
    // Forgetting the tap keeps a third quick click from opening the field again. Across a clock
    // wrap, a tap at 4294967200 followed by one at 100 is 196 ms apart and still counts as a
    // double click.
    lastCaptionTap_.reset();
    startInlineCaption(tile);
    return;
  }
  lastCaptionTap_ = CaptionTap{*tile.id, timeMs};
}

void TimelineView::startInlineCaption(const TimelineTile& tile) {
  // One field serves all caption lines, so the text typed for another line is saved before its
  // content is replaced.
  if (editingCaptionId_ && editingCaptionId_ != tile.id) commitInlineCaption();
  editingCaptionId_ = tile.id;
  scene_.editingCaptionId = tile.id;
  inlineEntry_.set_text(tile.label.str());
  inlineEntry_.show();
  followInlineEntry();
  canvas_.invalidate();
  // The focus after the next frame, once the field is placed, and only
  // when it still shows the same line.
  const std::string id = *tile.id;
  // Runs once, as it returns false. The id is captured by value because the tile may be gone by
  // the next frame.
  canvasOverlay_.add_tick_callback([this, id](const Glib::RefPtr<Gdk::FrameClock>&) {
    runGuarded([&] {
      if (editingCaptionId_ != id || !inlineEntry_.get_mapped()) return;
      inlineEntry_.grab_focus();
      inlineEntry_.select_region(0, -1);
    });
    return false;
  });
}

// Works out the field's rectangle from the edited tile at the current zoom and offset; called
// whenever the overlay lays out its children. False means that nothing is being edited.
bool TimelineView::placeInlineEntry(Gdk::Rectangle& allocation) {
  if (!editingCaptionId_) return false;
  for (std::size_t i = 0; i < scene_.lanes.size(); ++i) {
    const TimelineLane& lane = scene_.lanes[i];
    if (!lane.isCaption()) continue;
    for (const TimelineTile& tile : lane.tiles) {
      if (tile.id != editingCaptionId_) continue;
      const auto box = tg::tileBox(tile, scene_.laneTops[i], lane.height, scene_.pixelsPerSecond);
      // The stretch of the tile in view, at least as wide as the field allows.
      const double visibleWidth = canvas_.get_allocated_width();
      // The tile is cut to the visible part: content x 100 to 400 at offset 150 gives 0 to 250.
      // For a tile out of view the width can come out negative, and the minimum width below takes
      // over.
      const double left = std::max(box.x - scene_.offset, 0.0);
      const double right = std::min(box.x - scene_.offset + box.width, visibleWidth);
      int minimum = 0;
      int natural = 0;
      inlineEntry_.get_preferred_width(minimum, natural);
      int minimumHeight = 0;
      int naturalHeight = 0;
      inlineEntry_.get_preferred_height(minimumHeight, naturalHeight);
      const int height = std::max(int(box.height), minimumHeight);
      // Centred on the tile when the field needs more height: a 24 px tile at y 40 with a 30 px
      // field puts the field at 37.
      allocation = Gdk::Rectangle(int(std::floor(left)), int(box.y + (box.height - height) / 2),
                                  std::max(int(std::ceil(right - left)), minimum), height);
      return true;
    }
  }
  // The tile is not on the lanes (scrolled lanes rebuilt without it): the
  // field waits outside the canvas.
  allocation = Gdk::Rectangle(-10000, 0, 1, 1);
  return true;
}

// A resize request makes the overlay ask for the field's place again. It is called wherever
// offset, zoom or lanes change, or the field would stay behind while its tile moves.
void TimelineView::followInlineEntry() {
  if (editingCaptionId_) inlineEntry_.queue_resize();
}

// A controller can be disposed while the configuration still points at it, so a null test alone is
// not enough before writing.
bool TimelineView::controllerLive() const {
  return config_.controller && !config_.controller->disposed();
}

// Closes the field in any case, and writes the text only when `save` is set and the controller is
// live. Enter, loss of focus, unmapping and destruction can follow one another; the first call
// takes the id and the later ones return at once.
void TimelineView::commitInlineCaption(bool save) {
  if (!editingCaptionId_) return;
  // Cleared first: hiding the field moves the focus away, and that
  // focus-out finds nothing left to commit.
  const std::string id = std::move(*editingCaptionId_);
  editingCaptionId_.reset();
  scene_.editingCaptionId.reset();
  const std::string text = trimWhiteSpace(std::string(inlineEntry_.get_text()));
  // Keyboard focus goes to the canvas only if the field had it, so closing the field after a click
  // elsewhere does not pull the focus back.
  if (inlineEntry_.is_focus()) canvas_.grab_focus();
  inlineEntry_.hide();
  // The overlay hides the field's own window only at its next layout: until
  // then it would still take the clicks meant for the lanes.
  GdkWindow* fieldWindow = gtk_widget_get_parent_window(GTK_WIDGET(inlineEntry_.gobj()));
  if (fieldWindow && fieldWindow != gtk_widget_get_window(GTK_WIDGET(canvasOverlay_.gobj()))) {
    gdk_window_hide(fieldWindow);
  }
  canvas_.invalidate();
  if (!save || !controllerLive()) return;
  TimelineController& controller = *config_.controller;
  const auto line = captionLine(controller, id);
  // The line may have been deleted while its text was being typed.
  if (!line) return;
  // The field edits whichever text the line shows, the translation or the original, so comparison
  // and write use that same one. Unchanged text is not written.
  const bool translated = captionLineShowsTranslation(controller, id);
  const std::string shown = translated ? captionLineTranslatedText(*line) : captionLineText(*line);
  if (text != shown) setCaptionLineText(controller, id, text, translated);
}

// The keyboard's way to the context menu, which acts on the primary selection; without one the
// request is declined.
bool TimelineView::onPopupMenu() {
  if (!config_.showContextMenu || !config_.controller) return false;
  const auto& primary = config_.controller->primarySelection();
  if (!primary) return false;
  // Under the selected tile when it is in view, else at the canvas's middle.
  double x = canvas_.get_allocated_width() / 2.0;
  double y = canvas_.get_allocated_height() / 2.0;
  for (std::size_t i = 0; i < scene_.lanes.size(); ++i) {
    for (const TimelineTile& tile : scene_.lanes[i].tiles) {
      if (tile.selectedItem() != *primary) continue;
      const auto box =
          tg::tileBox(tile, scene_.laneTops[i], scene_.lanes[i].height, scene_.pixelsPerSecond);
      const double left = box.x - scene_.offset;
      // Partly visible is enough. A tile that begins left of the view puts the menu 4 px inside
      // the left edge.
      if (left + box.width > 0 && left < canvas_.get_allocated_width()) {
        x = std::max(left, 0.0) + 4;
        y = box.y + box.height;
      }
    }
  }
  int rootX = 0;
  int rootY = 0;
  if (auto window = canvas_.get_window()) window->get_root_coords(int(x), int(y), rootX, rootY);
  config_.showContextMenu(rootX, rootY);
  return true;
}

bool TimelineView::onKey(GdkEventKey* event) {
  // Escape ends a drag here, before the editor's keys see it.
  if (event->keyval != GDK_KEY_Escape || !gesture_.active()) return false;
  // Consumed while a drag is active; otherwise the key goes on to the handlers further up.
  cancelGesture();
  return true;
}

// Shows the resize arrows where a press would take hold of a tile's handle, using the same handles
// and part test as onDragUpdate(), so cursor and drag agree.
void TimelineView::updateCursor(double x, double y) {
  bool resize = false;
  if (const auto hit = tg::tileAt(scene_.lanes, x + scene_.offset, y, scene_.pixelsPerSecond)) {
    const TimelineLane& lane = scene_.lanes[hit->lane];
    const TimelineTile& tile = lane.tiles[hit->tile];
    const TileHandles handles =
        tileHandlesOf(config_.tool, tile, lane, scene_.selected.contains(tile.selectedItem()));
    const auto box =
        tg::tileBox(tile, scene_.laneTops[hit->lane], lane.height, scene_.pixelsPerSecond);
    resize = tilePartAt(handles, box.x, box.width, x + scene_.offset) != TilePart::body;
  }
  // Pointer motion arrives in quick succession, so the window's cursor is touched only when the
  // answer changes. An empty cursor returns it to the one inherited from its parent.
  if (resize == resizeCursor_) return;
  resizeCursor_ = resize;
  if (auto window = canvas_.get_window()) {
    window->set_cursor(resize ? Gdk::Cursor::create(canvas_.get_display(), "ew-resize")
                              : Glib::RefPtr<Gdk::Cursor>());
  }
}

// ---- drops

void TimelineView::setupDrops() {
  const std::vector<Gtk::TargetEntry> targets{
      libraryItemTargetEntry(), Gtk::TargetEntry(kUriListTarget, Gtk::TargetFlags(0), kFileTarget)};
  // No default behaviour is asked of GTK, so the handlers have to answer each motion with a status
  // and end each accepted drop with drag_finish() themselves.
  canvas_.drag_dest_set(targets, Gtk::DestDefaults(0), Gdk::ACTION_COPY);
  canvas_.signal_drag_motion().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) {
        bool taken = false;
        runGuarded([&] { taken = onDragMotion(context, x, y, time); });
        return taken;
      });
  canvas_.signal_drag_leave().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>& context, guint time) {
        runGuarded([&] { onDragLeave(context, time); });
      });
  canvas_.signal_drag_drop().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) {
        bool taken = false;
        runGuarded([&] { taken = onDragDrop(context, x, y, time); });
        return taken;
      });
  canvas_.signal_drag_data_received().connect([this](const Glib::RefPtr<Gdk::DragContext>& context,
                                                     int x, int y, const Gtk::SelectionData& data,
                                                     guint info, guint time) {
    runGuarded([&] { onDragDataReceived(context, x, y, data, info, time); });
  });
}

// The answer can be the number of lanes, one past the last index: it stands for the strip below
// the lanes. Such a value may go to laneTrackId() or setDropLane() but must not index
// scene_.lanes. Elsewhere there is no target.
std::optional<std::size_t> TimelineView::dropTargetAt(double y) const {
  if (const auto lane = tg::laneAt(scene_.lanes, y)) return lane;
  const double bottom = tg::laneTop(scene_.lanes, scene_.lanes.size());
  if (y >= bottom && y < bottom + tg::kTrailingHeight) return scene_.lanes.size();
  return std::nullopt;
}

void TimelineView::setHoverTile(std::optional<SelectedItem> tile) {
  if (tile == scene_.hoverTile) return;
  scene_.hoverTile = std::move(tile);
  canvas_.invalidate();
}

// Marks the target lane, and for a library item the tile under the pointer, while telling the
// source whether a drop would be taken. Over a place without a lane the status is empty, yet true
// is returned, so the drag stays tracked.
bool TimelineView::onDragMotion(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                                guint time) {
  const std::string target = canvas_.drag_dest_find_target(context);
  const auto lane = dropTargetAt(y);
  if (target == kLibraryItemTarget && config_.dropLibraryItem && libraryItemOf(context)) {
    setDropLane(lane);
    std::optional<SelectedItem> hovered;
    if (const auto hit = tg::tileAt(scene_.lanes, x + scene_.offset, y, scene_.pixelsPerSecond)) {
      hovered = scene_.lanes[hit->lane].tiles[hit->tile].selectedItem();
    }
    setHoverTile(std::move(hovered));
    context->drag_status(lane ? Gdk::ACTION_COPY : Gdk::DragAction(0), time);
    return true;
  }
  if (target == kUriListTarget && config_.importFiles) {
    fileDropLane_ = lane;
    setDropLane(lane);
    context->drag_status(lane ? Gdk::ACTION_COPY : Gdk::DragAction(0), time);
    return true;
  }
  return false;
}

void TimelineView::onDragLeave(const Glib::RefPtr<Gdk::DragContext>&, guint) {
  fileDropLane_.reset();
  setHoverTile(std::nullopt);
  // A tile being dragged shows its target through the same field, so the mark is left alone while
  // a gesture is active.
  if (!gesture_.active()) setDropLane(std::nullopt);
}

// A library item is at hand at once and the drop is finished here. Files are only requested, and
// the drop is finished in onDragDataReceived() when their list arrives.
bool TimelineView::onDragDrop(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                              guint time) {
  const std::string target = canvas_.drag_dest_find_target(context);
  const auto lane = dropTargetAt(y);
  fileDropLane_.reset();
  setHoverTile(std::nullopt);
  // The marks go before the drop is carried out, so none is left behind if it is refused.
  setDropLane(std::nullopt);
  if (target == kUriListTarget && config_.importFiles && lane) {
    canvas_.drag_get_data(context, kUriListTarget, time);
    return true;
  }
  if (target != kLibraryItemTarget) return false;
  const auto item = libraryItemOf(context);
  const bool taken =
      item && dropLibraryItemAt(*item, x, y, invertsSnapping(keyboardModifiers(canvas_)));
  context->drag_finish(taken, false, time);
  return true;
}

void TimelineView::onDragDataReceived(const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                                      const Gtk::SelectionData& data, guint info, guint time) {
  if (info != kFileTarget) return;
  std::vector<std::string> uris;
  if (data.get_length() > 0) {
    for (const Glib::ustring& uri : data.get_uris()) uris.emplace_back(uri);
  }
  // An empty list goes through as well, since the drag must be finished either way; it is then
  // reported as not taken.
  const bool taken = dropUrisAt(uris, x, y, invertsSnapping(keyboardModifiers(canvas_)));
  context->drag_finish(taken, false, time);
}

// Takes viewport coordinates, turns x into a snapped time and y into a track, and hands both on.
// False means that there is no target or no function to call.
bool TimelineView::dropLibraryItemAt(const LibraryDropItem& item, double x, double y,
                                     bool modifierHeld) {
  const auto lane = dropTargetAt(y);
  if (!lane || !config_.dropLibraryItem) return false;
  const int64_t ms =
      snapTime(tg::msAt(x + scene_.offset, scene_.pixelsPerSecond), std::nullopt, modifierHeld);
  config_.dropLibraryItem(item, ms, laneTrackId(scene_.lanes, *lane));
  return true;
}

bool TimelineView::dropUrisAt(const std::vector<std::string>& uris, double x, double y,
                              bool modifierHeld) {
  const auto lane = dropTargetAt(y);
  if (!lane || !config_.importFiles) return false;
  const std::vector<std::string> paths = droppedPaths(uris).paths;
  // Dropped addresses may yield no usable path, and the import function is then not called with an
  // empty list.
  if (paths.empty()) return false;
  const int64_t ms =
      snapTime(tg::msAt(x + scene_.offset, scene_.pixelsPerSecond), std::nullopt, modifierHeld);
  config_.importFiles(paths, ms, laneTrackId(scene_.lanes, *lane));
  return true;
}

}  // namespace tandrel
