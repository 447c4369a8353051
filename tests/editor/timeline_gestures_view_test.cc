/*
 * Drives a real TimelineView with pointer and key events and checks what reaches the controller. A
 * test fills a ReelComposition, calls open, then drags at places computed by xOf and yOf; the view
 * edits the controller, whose listener runs configure, so the view gets a fresh configuration
 * after each change. Blade cuts, menus, library drops and imports end in callbacks that only
 * record them. Fields such as tool or snapping are read by configure alone, so changing one after
 * open needs another configure call. At the 60 px/s used here, 10 px are 167 ms and 30 px are 500
 * ms.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "captions/caption_cue.h"
#include "core/db/row_records.h"
#include "editor/timeline/timeline_geometry.h"
#include "editor/ui/library_drag_source.h"
#include "editor/ui/timeline/timeline_view.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "support/ui/pointer_events.h"
#include "support/ui/x11_process.h"
#include "timeline/caption_cues.h"
#include "timeline/item_lookup.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"
#include "timeline_item_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace tg = timeline_geometry;
using testing::clipOn;
using testing::laneTrack;
using testing::seg;
using testing::titleOn;

// One recorded dropLibraryItem call. An empty trackId means that the pointer was over no lane with
// a track, such as a caption lane or the space below the lanes.
struct LibraryDrop {
  LibraryDropItem item;
  int64_t ms = 0;
  std::optional<std::string> trackId;
};

// One recorded importFiles call; its paths are local file names, already converted from the
// dropped URIs.
struct FileImport {
  std::vector<std::string> paths;
  int64_t ms = 0;
  std::optional<std::string> trackId;
};

// A view over a real controller (fake store, manual clock) that the test
// configures again after every change, as the editor's pane does.
class TimelineGestureViewTest : public ::testing::Test {
 protected:
  // The member before_ is initialised ahead of this body, so it has saved the former texts by the
  // time English is set, and the destructor can restore them.
  TimelineGestureViewTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  ~TimelineGestureViewTest() override { setCurrentTexts(before_); }

  // Builds the controller, the view and the pointer, in that order. The optional widget is packed
  // above the view in the same window, which the real drag uses as its source.
  void open(std::vector<ReelSegment> segments, ReelComposition composition,
            Gtk::Widget* beside = nullptr) {
    controller = std::make_unique<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{testing::reelOf(std::move(segments)), std::move(composition)}, clock);
    // The listener uses the view, which is created on the next line, so nothing may change the
    // controller in between.
    controller->addListener([this] { configure(); });
    // A managed widget belongs to its container once it is added, so the fixture keeps a plain
    // pointer and never deletes it.
    view = Gtk::manage(new TimelineView);
    configure();
    if (beside) {
      auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
      row->pack_start(*beside, Gtk::PACK_SHRINK);
      row->pack_start(*view, Gtk::PACK_EXPAND_WIDGET);
      window.show(*row);
    } else {
      window.show(*view);
    }
    // The canvas gets its size only once the window is shown and pending events have run;
    // coordinates computed before that could not be relied on.
    testing::settle();
    pointer = std::make_unique<testing::PointerEvents>(view->canvas());
  }

  // Hands the fixture's present fields to the view as a whole new configuration. It runs once in
  // open, again at each controller change, and whenever a test calls it after setting a field.
  void configure() {
    TimelineViewConfig config;
    config.controller = controller.get();
    config.assetsById = assets;
    config.tool = tool;
    config.snapping = snapping;
    config.mainMagnet = mainMagnet;
    // With live cues the caption lane follows the edits, since the cues are rebuilt from the
    // composition each time. Otherwise the cues a test set by hand, or none, are passed on
    // unchanged.
    if (liveCues) {
      cues = std::make_shared<const CaptionCueList>(
          buildCaptionCues(controller->layout(), controller->composition().captions, {}).first);
    }
    config.captionCues = cues;
    // This callback and the three after it only append to the fixture's vectors, so a blade click
    // or a drop leaves the composition as it was.
    config.blade = [this](const SelectedItem& item, int64_t ms) { blades.emplace_back(item, ms); };
    config.showContextMenu = [this](double x, double y) { menus.emplace_back(x, y); };
    config.dropLibraryItem = [this](const LibraryDropItem& item, int64_t ms,
                                    const std::optional<std::string>& trackId) {
      libraryDrops.push_back({item, ms, trackId});
    };
    config.importFiles = [this](const std::vector<std::string>& paths, int64_t ms,
                                const std::optional<std::string>& trackId) {
      imports.push_back({paths, ms, trackId});
    };
    view->setConfig(std::move(config));
  }

  const std::vector<TimelineLane>& lanes() const { return view->lanes(); }
  // The canvas x of a time, and the canvas y a fraction down a lane.
  double xOf(int64_t ms) const {
    // Takes the scroll offset into account, so the result holds only until the view scrolls or
    // zooms.
    return double(ms) / 1000.0 * view->pixelsPerSecond() - view->scrollOffset();
  }
  double yOf(std::size_t lane, double f = 0.5) const {
    return tg::laneTop(lanes(), lane) + lanes()[lane].height * f;
  }

  // Presses at (x, y), moves in steps of at most 4 px to (x + dx, y + dy)
  // 16 ms apart, then releases there.
  void drag(double x, double y, double dx, double dy, bool release = true) {
    // Modifiers apply to the whole drag, from the press on, as they are set before it.
    pointer->setModifiers(modifiers);
    pointer->press(x, y, time_);
    // The longer axis sets the number of steps: 30 px give 8 steps of 3.75 px. At least one motion
    // is sent, even for a drag of no distance.
    const int steps = std::max(1, int(std::ceil(std::max(std::abs(dx), std::abs(dy)) / 4)));
    for (int i = 1; i <= steps; ++i) {
      time_ += 16;
      pointer->drag(x + dx * i / steps, y + dy * i / steps, time_);
    }
    // Remembers where the pointer ended, so that moveOn and releaseHere can continue a drag that
    // was left unreleased.
    at_ = {x + dx, y + dy};
    if (release) releaseHere();
  }
  // Moves on by (dx, dy) with the button held.
  void moveOn(double dx, double dy) {
    at_ = {at_.first + dx, at_.second + dy};
    time_ += 16;
    pointer->drag(at_.first, at_.second, time_);
  }
  void releaseHere() {
    time_ += 16;
    pointer->release(at_.first, at_.second, time_);
    time_ += 500;  // no double click with the next press
  }

  // The result points into the controller's composition, so tests look an item up again after an
  // edit instead of keeping an older reference.
  const ItemRef item(const std::string& id) const {
    const auto found = findItemById(controller->composition(), id);
    EXPECT_TRUE(found) << id;
    return *found;
  }
  // The segment must still be in the main sequence, because the lookup result is dereferenced
  // directly. The startMs of a placement is a time on the timeline.
  const PlacedSegment& placement(const std::string& id) const {
    return *controller->layout().placementOf(id);
  }
  // Here startMs and endMs are times in the source media, not on the timeline. Many checks compare
  // both, for instance to show that a slip changes the source span and leaves the placement.
  const ReelSegment& segment(const std::string& id) const { return placement(id).segment; }

  AppLocalizations before_ = currentTexts();
  // Declared before the window and therefore constructed before it and destroyed after it.
  testing::GtkReady gtk;
  // Shared with the controller and moved by hand, so a test can let time pass in the middle of a
  // drag without waiting.
  std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
  std::unique_ptr<TimelineController> controller;
  // The map is const and shared with the view's configuration; a test that needs other media
  // replaces the whole pointer before it calls open.
  std::shared_ptr<const std::map<std::string, MediaAsset>> assets =
      std::make_shared<const std::map<std::string, MediaAsset>>(
          std::map<std::string, MediaAsset>{{"asset", MediaAsset{.id = "asset"}}});
  std::shared_ptr<const CaptionCueList> cues;
  // The cues made from the composition's caption lines at every change, as
  // the editor makes them.
  bool liveCues = false;
  TrimTool tool = TrimTool::select;
  bool snapping = true;
  bool mainMagnet = true;
  guint modifiers = 0;
  std::vector<std::pair<SelectedItem, int64_t>> blades;
  std::vector<std::pair<double, double>> menus;
  std::vector<LibraryDrop> libraryDrops;
  std::vector<FileImport> imports;
  TimelineView* view = nullptr;
  // The time stamp of the next event in milliseconds. It only grows, and the helpers and the
  // direct clicks advance the same value.
  guint32 time_ = 1000;
  std::pair<double, double> at_;
  std::unique_ptr<testing::PointerEvents> pointer;
  // Last: the view goes before what its configuration points at.
  testing::TestWindow window{1000, 420};
};

// ---- trims

TEST_F(TimelineGestureViewTest, SelectToolTrimsEachKindByItsRule) {
  ReelComposition composition;
  composition.tracks =
      SharedList<Track>({laneTrack("S", TrackKind::sticker), laneTrack("V", TrackKind::video),
                         laneTrack("A", TrackKind::audio)});
  ImageOverlay image;
  image.id = "img";
  image.path = "/media/a.png";
  image.trackId = "S";
  image.start = 6000;
  image.end = 7000;
  composition.images = SharedList<ImageOverlay>({image});
  VideoClip clip = clipOn("v", "V", 6000, 3000);
  clip.speed = 2;
  clip.sourceIn = 1000;
  composition.videos = SharedList<VideoClip>({clip});
  AudioClip sound;
  sound.id = "snd";
  sound.path = "/media/a.wav";
  sound.trackId = "A";
  sound.start = 6000;
  sound.duration = 3000;
  sound.remixPieces = SharedList<std::pair<int64_t, int64_t>>({{0, 1000}, {4000, 6000}});
  composition.audioClips = SharedList<AudioClip>({sound});
  // With snapping off, the expected times follow from the pixels alone.
  snapping = false;
  open({seg("s0", 0, 3000)}, composition);
  // Video V, sticker S, the main lane, audio A.
  ASSERT_EQ(lanes().size(), 4u);

  // Trim handles exist only on a selected tile, so each item is selected before its edge is
  // dragged. Pressing 2 px inside the edge hits the handle.
  controller->select(SelectedItem{SelectionKind::image, "img"});
  // 200 px are 3333 ms, which would put the start at 9333, so the limit of 7000 - 200 decides.
  drag(xOf(6000) + 2, yOf(1), 200, 0);
  EXPECT_EQ(std::get<const ImageOverlay*>(item("img"))->start, 6800)
      << "stops 200 ms before the end";
  EXPECT_EQ(controller->undoCount(), 1u);

  controller->select(SelectedItem{SelectionKind::video, "v"});
  drag(xOf(6000) + 2, yOf(0), 30, 0);
  const VideoClip& trimmed = *std::get<const VideoClip*>(item("v"));
  EXPECT_EQ(trimmed.start, 6500);
  EXPECT_EQ(trimmed.sourceIn, 2000) << "in point + round(500 x 2)";
  EXPECT_EQ(trimmed.duration, 2500);
  EXPECT_EQ(controller->undoCount(), 2u) << "one undo step per drag";

  controller->select(SelectedItem{SelectionKind::audio, "snd"});
  drag(xOf(6000) + 2, yOf(3), 30, 0);
  EXPECT_EQ(std::get<const AudioClip*>(item("snd"))->start, 6000) << "remix pieces refuse";
  EXPECT_EQ(controller->undoCount(), 2u);
  // The sound ends at 6000 + 3000 = 9000. Its remix pieces block only the left edge, so the right
  // one still adds 500 ms.
  drag(xOf(9000) - 2, yOf(3), 30, 0);
  EXPECT_EQ(std::get<const AudioClip*>(item("snd"))->duration, 3500) << "the right edge moves";
}

TEST_F(TimelineGestureViewTest, RippleSnapsTheRightEdgeOnly) {
  ReelComposition composition;
  composition.markers = SharedList<int64_t>({3200});
  tool = TrimTool::ripple;
  // Each segment shows 1000 to 4000 of its source, so s1 begins at 3000 on the timeline. The in
  // point of 1000 leaves material for a left trim in both directions.
  open({seg("s0", 1000, 4000), seg("s1", 1000, 4000)}, composition);
  const std::size_t main = 0;
  // s1's left edge 10 px (167 ms) on: 33 ms from the marker, unsnapped.
  drag(xOf(3000) + 2, yOf(main), 10, 0);
  // The source start takes the whole 167 ms while the placement stays at 3000: a ripple shortens
  // the segment and closes the gap at once.
  EXPECT_EQ(segment("s1").startMs, 1167);
  EXPECT_EQ(placement("s1").startMs, 3000);
  // s0's right edge 10 px on snaps to the marker.
  drag(xOf(3000) - 2, yOf(main), 10, 0);
  // The edge at 3167 snaps to 3200, which lengthens s0 by 200 ms, so its source end goes from 4000
  // to 4200.
  EXPECT_EQ(segment("s0").endMs, 4200);
  EXPECT_EQ(placement("s1").startMs, 3200) << "the next segment follows";
  EXPECT_EQ(controller->undoCount(), 2u);
}

TEST_F(TimelineGestureViewTest, RollMovesTheCutAndASegmentMovesInItsGaps) {
  tool = TrimTool::roll;
  open({seg("s0", 1000, 4000), seg("s1", 1000, 4000)}, ReelComposition{});
  // The cut at 3000, 10 px (167 ms) on: s0 gets longer, s1 starts later in
  // its source, the total stays.
  drag(xOf(3000) - 2, yOf(0), 10, 0);
  EXPECT_EQ(segment("s0").endMs, 4167);
  EXPECT_EQ(segment("s1").startMs, 1167);
  EXPECT_EQ(placement("s1").startMs, 3167);
  EXPECT_EQ(controller->layout().mainEnd(), 6000);

  // With the select tool and the magnet off, a segment moves into the free
  // time after it, at release.
  tool = TrimTool::select;
  // The magnet packs the main sequence together, so a free move needs it off. Both fields take
  // effect with the configure call that follows.
  mainMagnet = false;
  configure();
  drag(xOf(4500), yOf(0), 30, 0, false);
  // A segment move is only previewed in the scene until release, unlike an item move, which
  // commits as it goes. The placement must therefore still be the old one here.
  EXPECT_EQ(view->scene().draggingTileId, "s1");
  EXPECT_EQ(placement("s1").startMs, 3167) << "nothing committed while dragging";
  releaseHere();
  EXPECT_EQ(placement("s1").startMs, 3667);
  EXPECT_FALSE(view->scene().draggingTileId);
  mainMagnet = true;
  configure();
  // The segment now covers 3667 to 6500, so 5000 is inside it. The move leaves no trace, and the
  // undo count stays at the roll and the free move.
  drag(xOf(5000), yOf(0), 30, 0);
  EXPECT_EQ(placement("s1").startMs, 3667) << "the magnet keeps it";
  EXPECT_EQ(controller->undoCount(), 2u);
}

TEST_F(TimelineGestureViewTest, RefusedEditsCommitAndShowNothing) {
  // The media is as long as each segment and the clip, 3000 ms, so a slip has no spare material on
  // either side.
  std::map<std::string, MediaAsset> media{{"asset", MediaAsset{.id = "asset", .durationMs = 3000}}};
  assets = std::make_shared<const std::map<std::string, MediaAsset>>(media);
  ReelComposition composition;
  composition.tracks =
      SharedList<Track>({laneTrack("V", TrackKind::video), laneTrack("L", TrackKind::text, true)});
  composition.videos = SharedList<VideoClip>({clipOn("v", "V", 10000, 3000)});
  composition.texts = SharedList<TextOverlay>({titleOn("t", "L", 10000, 12000)});
  open({seg("s0", 0, 3000), seg("s1", 0, 3000), seg("s2", 0, 3000)}, composition);
  // Locked text L, video V, the main lane.
  const std::size_t main = 2;
  struct Case {
    const char* what;
    TrimTool tool;
    double x;
    double y;
  };
  // A slide needs a neighbour on both sides and a roll needs a segment before the edge, which the
  // first and last segments lack. The positions are computed once, as no case changes the
  // timeline.
  const std::vector<Case> cases{
      {"slide of the first segment", TrimTool::slide, xOf(1500), yOf(main)},
      {"slide of the last segment", TrimTool::slide, xOf(7500), yOf(main)},
      {"roll of the first segment's left edge", TrimTool::roll, xOf(0) + 2, yOf(main)},
      {"slip of a clip as long as its media", TrimTool::slip, xOf(11500), yOf(1)},
      {"a move on a locked track", TrimTool::select, xOf(11000), yOf(0)},
  };
  for (const Case& c : cases) {
    tool = c.tool;
    configure();
    drag(c.x, c.y, 30, 0, false);
    // Checked while the button is still held: a refused drag must not even show a dragged tile or
    // a drop mark that the release would then ignore.
    EXPECT_FALSE(view->scene().draggingTileId) << c.what;
    EXPECT_FALSE(view->scene().dropLane) << c.what;
    EXPECT_FALSE(view->scene().newLaneBoundary) << c.what;
    releaseHere();
    EXPECT_EQ(controller->undoCount(), 0u) << c.what;
  }
}

// ---- moves

TEST_F(TimelineGestureViewTest, DraggingOneOfThreeSelectedMovesAllByOneDelta) {
  ReelComposition composition;
  composition.tracks = SharedList<Track>({laneTrack("T", TrackKind::text)});
  composition.texts =
      SharedList<TextOverlay>({titleOn("a", "T", 1000, 2000), titleOn("b", "T", 3000, 4000),
                               titleOn("c", "T", 5000, 6000)});
  open({seg("s0", 0, 10000)}, composition);
  // The tile dragged below is b, not the primary a, so the move has to apply to the whole
  // selection whichever of its tiles is pressed. Pressing b must not reduce the selection to it.
  controller->setSelection(SelectedItem{SelectionKind::text, "a"},
                           {{SelectionKind::text, "b"}, {SelectionKind::text, "c"}});
  // The 40 px downwards would be enough to change the lane of a single item; here they must have
  // no effect.
  drag(xOf(3500), yOf(0), 30, 40);
  EXPECT_EQ(itemStart(item("a")), 1500);
  EXPECT_EQ(itemStart(item("b")), 3500);
  EXPECT_EQ(itemStart(item("c")), 5500);
  EXPECT_EQ(itemTrackId(item("b")), "T") << "several items change only their times";
  EXPECT_EQ(controller->undoCount(), 1u);
}

TEST_F(TimelineGestureViewTest, ASlowDragIsOneUndoStep) {
  ReelComposition composition;
  composition.tracks = SharedList<Track>({laneTrack("T", TrackKind::text)});
  composition.texts = SharedList<TextOverlay>({titleOn("a", "T", 1000, 2000)});
  open({seg("s0", 0, 10000)}, composition);
  drag(xOf(1500), yOf(0), 30, 0, false);
  // Item moves are committed during the drag, so the new start is visible before the release.
  EXPECT_EQ(itemStart(item("a")), 1500);
  // The pause of a second on the controller's clock must not split the drag: the commits before
  // and after it share one gesture key and so form one undo step.
  clock->advance(1000);
  moveOn(30, 0);
  // 60 px in all are 1000 ms, counted from the start the item had at the press.
  EXPECT_EQ(itemStart(item("a")), 2000);
  releaseHere();
  EXPECT_EQ(controller->undoCount(), 1u);
  EXPECT_FALSE(controller->gestureKey()) << "cleared at release";
  // One undo goes back past both commits to the start before the drag.
  controller->undo();
  EXPECT_EQ(itemStart(item("a")), 1000);
}

TEST_F(TimelineGestureViewTest, AnItemsEndSnapsWhenItsStartDoesNot) {
  ReelComposition composition;
  composition.tracks = SharedList<Track>({laneTrack("T", TrackKind::text)});
  composition.texts = SharedList<TextOverlay>({titleOn("a", "T", 1000, 2000)});
  composition.markers = SharedList<int64_t>({2550});
  open({seg("s0", 0, 10000)}, composition);
  // 30 px is 500 ms: the start (1500) meets nothing, the end (2500) lies
  // 50 ms from the marker.
  drag(xOf(1500), yOf(0), 30, 0);
  // The 50 ms correction found for the end is applied to the whole item, so its length stays 1000
  // ms.
  EXPECT_EQ(itemStart(item("a")), 1550);
  EXPECT_EQ(itemEnd(item("a")), 2550);
}

TEST_F(TimelineGestureViewTest, SlideAndSlipOfAMiddleSegment) {
  // The middle segment is placed at 3000 to 6000 and starts at 2000 in its source, which leaves
  // earlier material for the slip to the right.
  open({seg("s0", 0, 3000), seg("s1", 2000, 5000), seg("s2", 0, 3000)}, ReelComposition{});
  tool = TrimTool::slide;
  configure();
  // 10 px: 167 ms later between its neighbours, its own span unchanged.
  drag(xOf(4500), yOf(0), 10, 0);
  // A slide gives the time to the left neighbour: s0 ends 167 ms later and s1 follows, still
  // showing its source from 2000.
  EXPECT_EQ(placement("s1").startMs, 3167);
  EXPECT_EQ(segment("s1").startMs, 2000);
  EXPECT_EQ(segment("s0").endMs, 3167);
  tool = TrimTool::slip;
  configure();
  // Dragging right shows earlier material.
  drag(xOf(4500), yOf(0), 10, 0);
  // Slip is the opposite case: both source times fall by 167 while the place on the timeline
  // stays.
  EXPECT_EQ(segment("s1").startMs, 1833);
  EXPECT_EQ(segment("s1").endMs, 4833);
  EXPECT_EQ(placement("s1").startMs, 3167);
  EXPECT_EQ(controller->undoCount(), 2u);
}

TEST_F(TimelineGestureViewTest, CaptionLinesMoveAndTrimLikeItems) {
  ReelComposition composition;
  composition.captions.enabled = true;
  CaptionLine line;
  line.id = "c1";
  line.start = 1000;
  line.end = 2000;
  line.words = SharedList<CaptionWord>({CaptionWord{.text = "hi", .start = 1000, .end = 2000}});
  composition.captions.lines = SharedList<CaptionLine>({line});
  // Needed because the spans are read from the lane's tile: with fixed cues the tile would keep
  // its old times after an edit.
  liveCues = true;
  open({seg("s0", 0, 10000)}, composition);
  // The caption lane, the main lane.
  ASSERT_TRUE(lanes()[0].isCaption());
  const auto span = [&] {
    const TimelineTile& tile = lanes()[0].tiles[0];
    return std::pair(tile.startMs, tile.endMs);
  };
  drag(xOf(1500), yOf(0), 30, 0);
  EXPECT_EQ(span(), std::pair(int64_t{1500}, int64_t{2500}));
  EXPECT_EQ(controller->primarySelection(), (SelectedItem{SelectionKind::captions, "c1"}));
  // This trim needs no separate select, because the move before it has selected the line and so
  // given its tile handles.
  drag(xOf(2500) - 2, yOf(0), 30, 0);
  EXPECT_EQ(span(), std::pair(int64_t{1500}, int64_t{3000}));
  EXPECT_EQ(controller->undoCount(), 2u);
}

TEST_F(TimelineGestureViewTest, AClickMovesNothingAndSelects) {
  ReelComposition composition;
  composition.tracks = SharedList<Track>({laneTrack("T", TrackKind::text)});
  composition.texts = SharedList<TextOverlay>({titleOn("a", "T", 1000, 2000)});
  open({seg("s0", 0, 10000)}, composition);
  drag(xOf(1500), yOf(0), 5, 0);
  EXPECT_EQ(itemStart(item("a")), 1000) << "within the drag threshold";
  EXPECT_EQ(controller->primarySelection(), (SelectedItem{SelectionKind::text, "a"}));
  EXPECT_EQ(controller->undoCount(), 0u);

  tool = TrimTool::blade;
  configure();
  pointer->click(xOf(1500), yOf(0), time_ += 500);
  ASSERT_EQ(blades.size(), 1u);
  EXPECT_EQ(blades[0].first, (SelectedItem{SelectionKind::text, "a"}));
  // The tolerance of 17 ms is one pixel at this zoom, as the click is turned back into a time from
  // a pixel position.
  EXPECT_NEAR(double(blades[0].second), 1500, 17);

  // Clearing the selection first shows that the right button itself selects the tile, so the menu
  // applies to what is under the pointer.
  controller->select(std::nullopt);
  pointer->press(xOf(1500), yOf(0), time_ += 500, 3);
  pointer->release(xOf(1500), yOf(0), time_ += 20, 3);
  EXPECT_EQ(controller->primarySelection(), (SelectedItem{SelectionKind::text, "a"}));
  EXPECT_EQ(menus.size(), 1u) << "the context menu after selecting";
  // The keyboard's menu key: the same menu for the selection.
  gboolean shown = FALSE;
  // Emits the GTK signal directly. Its TRUE return tells GTK that the key was handled.
  g_signal_emit_by_name(view->canvas().gobj(), "popup-menu", &shown);
  EXPECT_TRUE(shown);
  EXPECT_EQ(menus.size(), 2u);
}

TEST_F(TimelineGestureViewTest, EscapeEndsADragAndKeepsItsCommits) {
  ReelComposition composition;
  composition.tracks =
      SharedList<Track>({laneTrack("T", TrackKind::text), laneTrack("T2", TrackKind::text)});
  composition.texts = SharedList<TextOverlay>({titleOn("a", "T", 1000, 2000)});
  open({seg("s0", 0, 10000)}, composition);
  // T2 above T.
  drag(xOf(1500), yOf(1), 30, -30, false);
  // The time is already committed while the lane change is only announced by dropLane and waits
  // for the release. Escape therefore keeps the first and drops the second.
  EXPECT_EQ(itemStart(item("a")), 1500);
  EXPECT_EQ(view->scene().dropLane, 0u);
  // The key event goes to the window, which passes it to the focused widget, so the canvas needs
  // the focus first.
  view->canvas().grab_focus();
  testing::tapKey(window.window(), GDK_KEY_Escape);
  EXPECT_FALSE(view->gesture().active());
  EXPECT_FALSE(view->scene().dropLane);
  EXPECT_FALSE(controller->gestureKey());
  // The button is still down after Escape, so further motion and the release do arrive and must be
  // ignored.
  moveOn(30, 0);
  releaseHere();
  EXPECT_EQ(itemStart(item("a")), 1500) << "the commits made stay, nothing more";
  EXPECT_EQ(itemTrackId(item("a")), "T") << "no lane change after a cancel";
}

// ---- moves between lanes

TEST_F(TimelineGestureViewTest, ASegmentDraggedAboveTheFirstLaneMakesANewTopTrack) {
  ReelComposition composition;
  composition.tracks =
      SharedList<Track>({laneTrack("V", TrackKind::video), laneTrack("A", TrackKind::audio)});
  open({seg("s0", 0, 3000), seg("s1", 0, 3000)}, composition);
  // Video V, the main lane, audio A.
  const double y = yOf(1);
  // The first stretch goes down to the audio lane, where neither kind of target may show. The
  // second goes up to the top fifth of V, which stands for a new track above it.
  drag(xOf(1500), y, 0, yOf(2) - y, false);
  EXPECT_FALSE(view->scene().dropLane) << "an audio lane refuses a segment";
  EXPECT_FALSE(view->scene().newLaneBoundary) << "no boundary below the main lane";
  moveOn(0, yOf(0, 0.2) - yOf(2));
  EXPECT_EQ(view->scene().newLaneBoundary, 0u);
  EXPECT_EQ(view->scene().draggingTileId, "s0");
  releaseHere();
  const auto& tracks = controller->composition().tracks;
  // The new track, the removal from the main sequence and the new clip belong to one commit, as
  // the undo count of 1 shows. The clip keeps the segment's id.
  ASSERT_EQ(tracks.size(), 3u);
  const Track& added = tracks[1];  // listed after V: the top lane
  EXPECT_EQ(added.kind, TrackKind::video);
  EXPECT_TRUE(added.id.starts_with("track-"));
  ASSERT_EQ(controller->composition().videos.size(), 1u);
  EXPECT_EQ(controller->composition().videos[0].id, "s0");
  EXPECT_EQ(controller->composition().videos[0].trackId, added.id);
  EXPECT_EQ(testing::segmentIds(*controller), std::vector<std::string>{"s1"});
  EXPECT_EQ(controller->primarySelection(), (SelectedItem{SelectionKind::video, "s0"}));
  EXPECT_FALSE(view->scene().newLaneBoundary);
  EXPECT_EQ(controller->undoCount(), 1u);
}

TEST_F(TimelineGestureViewTest, AClipOverTheMainLaneGetsABoundaryOrBecomesASegment) {
  ReelComposition composition;
  composition.tracks = SharedList<Track>({laneTrack("V", TrackKind::video)});
  composition.videos = SharedList<VideoClip>({clipOn("v", "V", 0, 1000)});
  open({seg("s0", 0, 3000)}, composition);
  const double y = yOf(0);
  // The same lane gives two results within one drag: its top fifth asks for a boundary, its middle
  // for the lane itself, and showing the one must clear the other.
  drag(xOf(500), y, 0, yOf(1, 0.2) - y, false);
  EXPECT_EQ(view->scene().newLaneBoundary, 1u) << "a new track between V and the main lane";
  moveOn(0, yOf(1) - yOf(1, 0.2));
  EXPECT_FALSE(view->scene().newLaneBoundary);
  EXPECT_EQ(view->scene().dropLane, 1u);
  releaseHere();
  EXPECT_TRUE(controller->composition().videos.empty());
  EXPECT_EQ(controller->reel().segments.size(), 2u) << "the clip is a segment now";
}

TEST_F(TimelineGestureViewTest, ATextStepsByHalfLanesAndKeepsItsKindOfTrack) {
  ReelComposition composition;
  composition.tracks =
      SharedList<Track>({laneTrack("A", TrackKind::audio), laneTrack("V", TrackKind::video),
                         laneTrack("T", TrackKind::text), laneTrack("T2", TrackKind::text)});
  composition.texts = SharedList<TextOverlay>({titleOn("t", "T", 1000, 2000)});
  open({seg("s0", 0, 10000)}, composition);
  // Text T2, text T, video V, the main lane, audio A.
  drag(xOf(1500), yOf(1), 0, -20, false);
  EXPECT_EQ(view->scene().dropLane, 0u) << "20 px is more than half of 36";
  releaseHere();
  EXPECT_EQ(itemTrackId(item("t")), "T2");
  EXPECT_EQ(controller->undoCount(), 1u);

  drag(xOf(1500), yOf(0), 0, 20, false);
  EXPECT_EQ(view->scene().dropLane, 1u);
  // Together with the first 20 px this makes 160 px, the height of T2, T, V and the main lane (36
  // + 36 + 36 + 52), so the pointer ends in the middle of the audio lane.
  moveOn(0, 140);
  // The preview follows distance alone and also marks lanes that cannot take the text. Whether the
  // track fits is decided at release, where the refusal leaves no undo step.
  EXPECT_EQ(view->scene().dropLane, 4u) << "on to the audio lane";
  releaseHere();
  EXPECT_EQ(itemTrackId(item("t")), "T2") << "an audio track takes no text";
  EXPECT_FALSE(view->scene().dropLane);
  EXPECT_EQ(controller->undoCount(), 1u);
}

// ---- drops

TEST_F(TimelineGestureViewTest, DropsPassTheLanesTrackAndTheSnappedTime) {
  ReelComposition composition;
  composition.tracks = SharedList<Track>({laneTrack("T", TrackKind::text)});
  composition.captions.enabled = true;
  CaptionCue line;
  line.start = 1000;
  line.end = 2000;
  line.words.push_back({.start = 1000, .end = 2000, .text = "hi"});
  // The cue is set by hand before open and liveCues stays false, so configure passes it on as it
  // is.
  cues = std::make_shared<const CaptionCueList>(CaptionCueList{line});
  open({seg("s0", 0, 20000)}, composition);
  // Text T, captions, the main lane.
  ASSERT_TRUE(lanes()[1].isCaption());
  const LibraryDropItem item = TextDropItem{"Hello"};
  // The top of the lane one past the last is the bottom edge of all lanes.
  const double bottom = tg::laneTop(lanes(), lanes().size());
  EXPECT_TRUE(view->dropLibraryItemAt(item, xOf(4000), yOf(1), false));
  EXPECT_TRUE(view->dropLibraryItemAt(item, xOf(4000), bottom + 10, false));
  EXPECT_TRUE(view->dropLibraryItemAt(item, xOf(4000), yOf(2), false));
  EXPECT_TRUE(view->dropLibraryItemAt(item, xOf(4000), yOf(0), false));
  EXPECT_FALSE(view->dropLibraryItemAt(item, xOf(4000), 10, false)) << "the ruler takes none";
  ASSERT_EQ(libraryDrops.size(), 4u);
  EXPECT_EQ(libraryDrops[0].trackId, std::nullopt) << "caption lane";
  EXPECT_EQ(libraryDrops[1].trackId, std::nullopt) << "below the lanes";
  EXPECT_EQ(libraryDrops[2].trackId, "__main__");
  EXPECT_EQ(libraryDrops[3].trackId, "T");
  EXPECT_EQ(libraryDrops[0].item, item);
  EXPECT_EQ(libraryDrops[0].ms, 4000);

  testing::TempDir dir;
  // The space in the name is escaped in the URI, so the path check below also proves the decoding.
  const auto file = dir.path() / "clip one.mp4";
  std::ofstream(file) << "x";
  // The playhead is 50 ms from the drop time of 10000, within the snapping reach of 133 ms, so the
  // import arrives at 10050.
  view->setPlayhead(10050);
  const std::string uri = Glib::filename_to_uri(file.string());
  EXPECT_TRUE(view->dropUrisAt({uri}, xOf(10000), yOf(2), false));
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0].paths, std::vector<std::string>{file.string()});
  EXPECT_EQ(imports[0].ms, 10050) << "snapped to the playhead";
  EXPECT_EQ(imports[0].trackId, "__main__");

  // Pipe and dangling link end in .mp4 as well, so they must be refused for what they are on disk
  // and not for their names.
  const auto fifo = dir.path() / "pipe.mp4";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto dangling = dir.path() / "gone.mp4";
  std::filesystem::create_symlink(dir.path() / "nothing", dangling);
  // The other entries are an empty list, a directory, a web URI and a file URI that names another
  // host, although its path exists here.
  const std::vector<std::vector<std::string>> refused{
      {},
      {Glib::filename_to_uri(dir.path().string())},
      {Glib::filename_to_uri(fifo.string())},
      {Glib::filename_to_uri(dangling.string())},
      {"https://example.com/a.mp4"},
      {"file://otherhost" + file.string()},
  };
  for (const auto& uris : refused) {
    EXPECT_FALSE(view->dropUrisAt(uris, xOf(10000), yOf(2), false))
        << ::testing::PrintToString(uris);
  }
  EXPECT_EQ(imports.size(), 1u) << "nothing is imported for them";
}

// One real drag through the X server: the pointer takes a library item
// from its source onto the main lane.
TEST_F(TimelineGestureViewTest, ALibraryItemDraggedOntoALaneArrivesWhole) {
  auto* source = Gtk::manage(new Gtk::EventBox);
  source->set_size_request(200, 40);
  source->add(*Gtk::manage(new Gtk::Label("Sticker")));
  // Compared as a whole at the end, so the path and the flag both have to survive the transfer.
  const LibraryDropItem sent = ImageDropItem{"/stickers/star.png", true};
  LibraryDragSource::attach(
      *source, [&] { return std::optional<LibraryDropItem>(sent); },
      [] {
        return LibraryDragIcon{"Star", "emoji_emotions", {}};
      });
  open({seg("s0", 0, 20000)}, ReelComposition{}, source);
  // Away from the corner where the other tests' windows open, on top.
  window.window().move(880, 600);
  testing::settle();
  window.window().get_window()->raise();
  testing::settle();

  // Converts widget coordinates to those of the screen, which xdotool expects: first to the
  // window, then by adding the window's origin.
  const auto rootOf = [&](Gtk::Widget& widget, double x, double y) {
    int tx = 0;
    int ty = 0;
    widget.translate_coordinates(window.window(), int(x), int(y), tx, ty);
    int ox = 0;
    int oy = 0;
    window.window().get_window()->get_origin(ox, oy);
    return std::pair(ox + tx, oy + ty);
  };
  const auto xdotool = [](std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    int status = -1;
    const std::string out = testing::runProgram(args, &status);
    EXPECT_EQ(status, 0);
    return out;
  };
  // Where the pointer was, to put it back for the tests running beside.
  const std::string before = xdotool({"getmouselocation", "--shell"});
  const auto [startX, startY] = rootOf(*source, 100, 20);
  const auto [endX, endY] = rootOf(view->canvas(), xOf(5000), yOf(0));
  xdotool({"mousemove", std::to_string(startX), std::to_string(startY), "mousedown", "1"});
  // The main loop has to run between the pointer commands, or GTK would not see the press and the
  // motions one after another and no drag would begin.
  testing::pumpFor(100);
  for (int i = 1; i <= 10; ++i) {
    const int x = startX + (endX - startX) * i / 10;
    const int y = startY + (endY - startY) * i / 10;
    xdotool({"mousemove", std::to_string(x), std::to_string(y)});
    testing::pumpFor(60);
  }
  xdotool({"mouseup", "1"});
  // The drop arrives through the X server after the button is up, so this waits for it up to 50 x
  // 40 ms = 2 s and stops as soon as it is there.
  for (int i = 0; i < 50 && libraryDrops.empty(); ++i) testing::pumpFor(40);
  ASSERT_EQ(libraryDrops.size(), 1u);
  EXPECT_EQ(libraryDrops[0].item, sent);
  EXPECT_EQ(libraryDrops[0].trackId, "__main__");
  // Coordinates are cut to whole pixels of about 17 ms, so the time can be off by a little; 40 ms
  // allow just over two pixels.
  EXPECT_NEAR(double(libraryDrops[0].ms), 5000, 40);
  // Reads a value from lines of the form NAME=value. For "X=512" the search finds 0 and the line
  // ends at 5, so 5 - 0 - 1 - 1 = 3 characters are taken from position 2. A missing name gives
  // "0".
  const auto field = [&](const std::string& name) {
    const auto at = before.find(name + "=");
    return at == std::string::npos
               ? std::string("0")
               : before.substr(at + name.size() + 1, before.find('\n', at) - at - name.size() - 1);
  };
  xdotool({"mousemove", field("X"), field("Y")});
}

}  // namespace
}  // namespace tandrel
