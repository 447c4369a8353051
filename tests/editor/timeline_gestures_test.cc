/*
 * Checks the rules of timeline gestures as plain function calls, with no window: snapping, trims,
 * tile modes and handles, selection, drop lanes, and the index and id of a new track. Tests that
 * need lanes give a ReelComposition and main-sequence segments to makeController, turn the
 * controller into lanes with lanesOf and pass those on; the trim and id tests work on bare values.
 * Lane indices run from the top down, whereas tracks other than audio are listed bottom first. A
 * drop target holds a lane index or a boundary index, and boundary n lies above lane n.
 */
#include "editor/timeline/timeline_gestures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "captions/caption_cue.h"
#include "core/db/row_records.h"
#include "editor/timeline/timeline_geometry.h"
#include "editor/timeline/timeline_moves.h"
#include "editor/timeline/timeline_snap.h"
#include "l10n/current_texts.h"
#include "timeline/item_lookup.h"
#include "timeline/keyframe_edits.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"
#include "timeline_item_fixtures.h"

namespace tandrel {
namespace {

namespace tg = timeline_geometry;
using testing::captionCue;
using testing::clipOn;
using testing::laneTrack;
using testing::makeController;
using testing::seg;
using testing::titleOn;

// The current texts are shared by the whole process, so the fixture swaps in English for each test
// and puts the former ones back. Otherwise a later test would see whatever this one left.
class TimelineGesturesTest : public ::testing::Test {
 protected:
  void SetUp() override { setCurrentTexts(AppLocalizations::forLocale("en")); }
  void TearDown() override { setCurrentTexts(before_); }

  // Builds the lanes from the controller's state at the time of the call, so a test that changes
  // the composition has to call it again. Without cues no caption lane appears even when captions
  // are enabled, which the caption drop test uses for its last check.
  std::vector<TimelineLane> lanesOf(const TimelineController& controller,
                                    std::shared_ptr<const CaptionCueList> cues = nullptr) {
    return timelineLanes(controller, assets, std::move(cues), cache, {true, true});
  }

  // The media that segments and clips are looked up in. The segment drop test empties this map to
  // make that lookup fail.
  std::map<std::string, MediaAsset> assets{{"asset", MediaAsset{.id = "asset"}}};
  CaptionTileCache cache;

 private:
  // Initialised while the fixture is constructed, before SetUp replaces the texts, so it holds the
  // ones that were current earlier.
  AppLocalizations before_ = currentTexts();
};

// ---- snapping

TEST_F(TimelineGesturesTest, SnapTimeFollowsTheCandidateOrderAndTheModifier) {
  // Main sequence 0..3000 and 3000..9000, a text on 20000..21000, a marker
  // at 5100; 60 px/s makes 8 px 133 ms.
  ReelComposition composition;
  composition.tracks = SharedList<Track>({laneTrack("t", TrackKind::text)});
  composition.texts = SharedList<TextOverlay>({titleOn("a", "t", 20000, 21000)});
  composition.markers = SharedList<int64_t>({5100, 21100});
  composition.captions.enabled = true;
  auto controller = makeController({seg("s0", 0, 3000), seg("s1", 0, 6000)}, composition);
  // The first cue has no id and the second has one, so the two caption rows below differ in just
  // that.
  auto cues = std::make_shared<const CaptionCueList>(
      CaptionCueList{captionCue(std::nullopt, 40000, 41000), captionCue("line", 45000, 46000)});
  const auto lanes = lanesOf(*controller, cues);
  const SnapCandidates candidates =
      snapCandidates(controller->layout(), controller->composition(), lanes);
  // One pixel is 16.7 ms here. The 8-px reach therefore takes 5050 to the playhead, 50 ms away,
  // but not 5240 to the marker at 5100, which is 140 ms away.
  const SnapContext on{
      .snapping = true, .pixelsPerSecond = 60, .playheadMs = 5000, .timelineEndMs = 46000};
  SnapContext control = on;
  control.modifierHeld = true;
  // The modifier inverts the setting instead of only switching snapping off. The four contexts
  // cover both settings with and without it: a time snaps when exactly one of the two flags is
  // true.
  SnapContext off = on;
  off.snapping = false;
  SnapContext offControl = off;
  offControl.modifierHeld = true;

  // The excluded id names the item being dragged, whose own edges must not hold it in place. No
  // item is called "x", so rows with that id leave nothing out.
  struct Case {
    const char* what;
    SnapContext context;
    int64_t ms;
    std::optional<std::string> excluded;
    int64_t expected;
  };
  // Ties show the order of the candidates. 5050 lies 50 ms from both the playhead 5000 and the
  // marker 5100, and the playhead wins; 21050 lies 50 ms from both the text's end 21000 and the
  // marker 21100, and the marker wins.
  const std::vector<Case> cases{
      {"near the playhead", on, 5050, "x", 5000},
      {"Control held", control, 5050, "x", 5050},
      {"snapping off", off, 5050, "x", 5050},
      {"snapping off, Control held", offControl, 5050, "x", 5000},
      {"the playhead before an equally near marker", on, 5050, "x", 5000},
      {"a marker before a tile edge as near", on, 21050, "s1", 21100},
      {"beyond 8 px", on, 5240, "x", 5240},
      {"another item's edge", on, 20090, "x", 20000},
      {"not the item's own edge", on, 20090, "a", 20090},
      {"not a segment's own placement edge", on, 9060, "s1", 9060},
      {"a segment's edge for another item", on, 9060, "a", 9000},
      {"an id-less caption line is skipped with no id", on, 40050, std::nullopt, 40050},
      {"a caption line with id is a candidate", on, 45050, std::nullopt, 45000},
      {"0 first", on, 90, "x", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snapTime(candidates, c.context, c.ms, c.excluded), c.expected) << c.what;
  }
}

// ---- the select tool's trims of items

TEST_F(TimelineGesturesTest, TrimItemEdgeKeepsTheMinimumAndMovesTheSource) {
  ReelComposition composition;
  ImageOverlay image;
  image.id = "img";
  image.start = 2000;
  image.end = 3000;
  VideoClip clip = clipOn("v", "t", 2000, 3000);
  // A speed other than 1 makes the source move by a different amount than the timeline, so a trim
  // that ignored the speed would give a wrong in point below.
  clip.speed = 1.5;
  clip.sourceIn = 1000;
  AudioClip plain;
  plain.id = "a";
  plain.start = 1000;
  plain.duration = 4000;
  plain.sourceOffset = 300;
  // Differs from the plain clip in its remix pieces alone, so the refusal of the left trim can
  // have no other cause.
  AudioClip remixed = plain;
  remixed.remixPieces = SharedList<std::pair<int64_t, int64_t>>({{0, 1000}, {5000, 8000}});
  EffectClip effect;
  effect.start = 100;
  effect.duration = 1000;
  TextOverlay title = titleOn("x", "t", 1000, 1500);

  const auto edited = [](const ItemRef& item, SegmentEdge edge, int64_t d) {
    return trimItemEdge(item, edge, d);
  };
  {
    // The start would land on 2000 + 5000 = 7000, past the end, and is held at 3000 - 200. The
    // opposite drag would land on -3000 and is held at 0. For the title it is the end that is
    // held: 1500 - 1000 = 500 becomes 1000 + 200.
    const auto past = edited(&image, SegmentEdge::start, 5000);
    ASSERT_TRUE(past);
    EXPECT_EQ(std::get<ImageOverlay>(*past).start, 2800) << "stops 200 ms before the end";
    EXPECT_EQ(std::get<ImageOverlay>(*past).end, 3000);
    const auto before = edited(&image, SegmentEdge::start, -5000);
    EXPECT_EQ(std::get<ImageOverlay>(*before).start, 0);
    const auto shorter = edited(&title, SegmentEdge::end, -1000);
    EXPECT_EQ(std::get<TextOverlay>(*shorter).end, 1200);
  }
  {
    // A left trim changes three fields together. Start rises and duration falls by 333, which
    // keeps the right edge at 5000, and the in point rises by 499.5, rounded to 500, so the
    // remaining frames stay at their times.
    const auto left = edited(&clip, SegmentEdge::start, 333);
    const auto& v = std::get<VideoClip>(*left);
    EXPECT_EQ(v.start, 2333);
    EXPECT_EQ(v.sourceIn, 1000 + 500) << "round(333 x 1.5)";
    EXPECT_EQ(v.duration, 2667);
    // A right trim leaves the in point alone. The new duration, 3000 - 2950 = 50, is raised to the
    // minimum of 200.
    const auto right = edited(&clip, SegmentEdge::end, -2950);
    EXPECT_EQ(std::get<VideoClip>(*right).duration, 200);
    EXPECT_EQ(std::get<VideoClip>(*right).sourceIn, 1000);
  }
  {
    // Start goes from 1000 to 500 and duration from 4000 to 4500, so the right edge stays at 5000.
    // The source offset, 300 - 500, stops at 0.
    const auto left = edited(&plain, SegmentEdge::start, -500);
    const auto& a = std::get<AudioClip>(*left);
    EXPECT_EQ(a.start, 500);
    EXPECT_EQ(a.sourceOffset, 0);
    EXPECT_EQ(a.duration, 4500);
    EXPECT_FALSE(edited(&remixed, SegmentEdge::start, 100)) << "remix pieces refuse a left trim";
    EXPECT_EQ(std::get<AudioClip>(*edited(&remixed, SegmentEdge::end, 100)).duration, 4100);
  }
  {
    const auto left = edited(&effect, SegmentEdge::start, -300);
    EXPECT_EQ(std::get<EffectClip>(*left).start, 0);
    EXPECT_EQ(std::get<EffectClip>(*left).duration, 1300);
  }
}

TEST(RetimeClipEdges, AMoveOfAnOverlayVideoKeepsItsInPoint) {
  VideoClip clip = clipOn("v", "t", 1000, 2000);
  clip.sourceIn = 700;
  clip.speed = 2;
  // Equal deltas for both edges are a move, so only the start changes. Were the first delta
  // treated as a left trim, speed 2 would carry the in point from 700 to 1700.
  const VideoClip moved = retimeClipEdges(clip, 500, 500);
  EXPECT_EQ(moved.start, 1500);
  EXPECT_EQ(moved.duration, 2000);
  EXPECT_EQ(moved.sourceIn, 700);
}

// ---- tile modes and handles

TEST_F(TimelineGesturesTest, TileModesAndHandlesFollowTheToolAndTheLock) {
  ReelComposition composition;
  // One track is open and the other locked, with clips of the same span, so the two lanes differ
  // in their answers because of the lock.
  composition.tracks = SharedList<Track>(
      {laneTrack("v", TrackKind::video), laneTrack("locked", TrackKind::video, true)});
  composition.videos =
      SharedList<VideoClip>({clipOn("a", "v", 0, 1000), clipOn("b", "locked", 0, 1000)});
  auto controller = makeController({seg("s0", 0, 3000)}, composition);
  const auto lanes = lanesOf(*controller);
  ASSERT_EQ(lanes.size(), 3u);  // locked, v, main
  const TimelineLane& locked = lanes[0];
  const TimelineLane& videoLane = lanes[1];
  const TimelineLane& main = lanes[2];
  const TimelineTile& clipTile = videoLane.tiles[0];
  const TimelineTile& segment = main.tiles[0];

  // Slide has its own mode on a main-sequence segment and falls back to a plain move on an overlay
  // clip. A locked lane gives no mode, even for a tool that works on the same kind of clip
  // elsewhere.
  EXPECT_EQ(tileModeOf(TrimTool::select, clipTile, videoLane), TileMode::itemMove);
  EXPECT_EQ(tileModeOf(TrimTool::slip, clipTile, videoLane), TileMode::slip);
  EXPECT_EQ(tileModeOf(TrimTool::slide, clipTile, videoLane), TileMode::itemMove);
  EXPECT_EQ(tileModeOf(TrimTool::select, segment, main), TileMode::segmentMove);
  EXPECT_EQ(tileModeOf(TrimTool::slide, segment, main), TileMode::slide);
  EXPECT_EQ(tileModeOf(TrimTool::slip, locked.tiles[0], locked), TileMode::none);

  // The select tool gives trim handles only with a true last argument, and the lock removes them
  // even then. Ripple gives a segment its edit handles with a false one too.
  EXPECT_EQ(tileHandlesOf(TrimTool::select, clipTile, videoLane, true), TileHandles::trim);
  EXPECT_EQ(tileHandlesOf(TrimTool::select, clipTile, videoLane, false), TileHandles::none);
  EXPECT_EQ(tileHandlesOf(TrimTool::select, locked.tiles[0], locked, true), TileHandles::none);
  EXPECT_EQ(tileHandlesOf(TrimTool::ripple, segment, main, false), TileHandles::edit);
  EXPECT_EQ(tileHandlesOf(TrimTool::roll, clipTile, videoLane, true), TileHandles::none);

  // The tile covers x 100 to 160, so 103 and 155 lie 3 and 5 px inside its edges and hit the
  // handles. On the 6-px tile, 105 is 5 px from the left edge but 1 px from the right, and the end
  // handle gets it.
  EXPECT_EQ(tilePartAt(TileHandles::trim, 100, 60, 103), TilePart::startHandle);
  EXPECT_EQ(tilePartAt(TileHandles::trim, 100, 60, 130), TilePart::body);
  EXPECT_EQ(tilePartAt(TileHandles::trim, 100, 60, 155), TilePart::endHandle);
  EXPECT_EQ(tilePartAt(TileHandles::trim, 100, 6, 105), TilePart::endHandle);
  EXPECT_EQ(tilePartAt(TileHandles::none, 100, 60, 103), TilePart::body);
}

// Each call starts from the selection that the previous one left, so the order of the steps
// matters. The first flag toggles the tile within the selection; the second keeps a multiple
// selection when the tile is already in it, which lets a press on one selected tile drag them all.
TEST_F(TimelineGesturesTest, SelectTileTogglesOrKeeps) {
  ReelComposition composition;
  composition.tracks = SharedList<Track>({laneTrack("t", TrackKind::text)});
  composition.texts =
      SharedList<TextOverlay>({titleOn("a", "t", 0, 1000), titleOn("b", "t", 2000, 3000)});
  auto controller = makeController({seg("s0", 0, 3000)}, composition);
  const auto lanes = lanesOf(*controller);
  const TimelineTile& a = lanes[0].tiles[0];
  const TimelineTile& b = lanes[0].tiles[1];
  selectTile(*controller, a, false);
  selectTile(*controller, b, true);
  EXPECT_EQ(controller->selectionSet().size(), 1u) << "Shift or Control adds";
  selectTile(*controller, b, false, true);
  EXPECT_EQ(controller->selectionSet().size(), 1u) << "a selected tile is kept";
  selectTile(*controller, b, false);
  EXPECT_EQ(controller->primarySelection(), b.selectedItem());
  EXPECT_TRUE(controller->selectionSet().empty());
  selectTile(*controller, b, true);
  EXPECT_FALSE(controller->primarySelection()) << "toggled off";
}

// ---- lanes of moves

TEST_F(TimelineGesturesTest, SegmentDropTargetsBoundariesAndLanes) {
  // Top to bottom: effect E, sticker S, text T, locked video L, video V, the
  // main lane, audio A.
  ReelComposition composition;
  // The list order V 0, L 1, T 2, S 3, E 4, A 5 becomes the lanes E 0, S 1, T 2, L 3, V 4, main 5,
  // A 6. The drop checks count in lanes, the results of newTrackIndex in list positions.
  composition.tracks =
      SharedList<Track>({laneTrack("V", TrackKind::video), laneTrack("L", TrackKind::video, true),
                         laneTrack("T", TrackKind::text), laneTrack("S", TrackKind::sticker),
                         laneTrack("E", TrackKind::effect), laneTrack("A", TrackKind::audio)});
  composition.videos = SharedList<VideoClip>({clipOn("clip", "V", 0, 1000)});
  auto controller = makeController({seg("s0", 0, 3000), seg("s1", 0, 3000)}, composition);
  const auto lanes = lanesOf(*controller);
  ASSERT_EQ(lanes.size(), 7u);
  ASSERT_TRUE(lanes[5].isMain);
  const TimelineTile segment = lanes[5].tiles[0];
  const TimelineTile clip = lanes[4].tiles[0];
  // The fraction chooses what is asked for: the middle of a lane means the lane itself, a place
  // near its top or bottom means the boundary there.
  const auto mid = [&](std::size_t lane, double f = 0.5) {
    return tg::laneTop(lanes, lane) + lanes[lane].height * f;
  };
  const auto target = [&](const TimelineTile& tile, std::size_t source, double y) {
    return segmentDropTarget(lanes, tile, source, y, assets);
  };
  using LT = LaneTarget;
  EXPECT_EQ(target(segment, 5, 10), (LT{std::nullopt, 0})) << "over the ruler";
  EXPECT_EQ(target(segment, 5, mid(0, 0.2)), (LT{std::nullopt, 0}));
  // The lower part of lane 3 belongs to the boundary beneath it. That the lane is locked does not
  // matter, because nothing would be put on it.
  EXPECT_EQ(target(segment, 5, mid(3, 0.8)), (LT{std::nullopt, 4}));
  EXPECT_EQ(target(segment, 5, mid(4)), (LT{4, std::nullopt}));
  // These are the effect, sticker, text, locked video and audio lanes. Outside the main sequence a
  // segment can only land on an open video track.
  for (const std::size_t refused : {0u, 1u, 2u, 3u, 6u}) {
    EXPECT_EQ(target(segment, 5, mid(refused)), LT{}) << "lane " << refused;
  }
  EXPECT_EQ(target(segment, 5, mid(5)), LT{}) << "its own lane";
  EXPECT_EQ(target(clip, 4, mid(6, 0.1)), LT{}) << "no boundary below the main lane";
  EXPECT_EQ(target(clip, 4, mid(5, 0.1)), (LT{std::nullopt, 5})) << "above the main lane";
  EXPECT_EQ(target(clip, 4, mid(5)), (LT{5, std::nullopt})) << "the main lane takes the clip";
  // The lambda reads the map by reference, so emptying it changes the next call, while the lanes
  // built earlier stay as they are.
  assets.clear();
  EXPECT_EQ(target(clip, 4, mid(5)), LT{}) << "not with an unknown asset";
  EXPECT_EQ(target(segment, 5, mid(6) + 200), LT{}) << "below the lanes";

  // New tracks: above the track of the lane below the boundary, else below
  // the nearest track above, else first.
  EXPECT_EQ(newTrackIndex(lanes, controller->composition(), 0), 5) << "above E (index 4)";
  EXPECT_EQ(newTrackIndex(lanes, controller->composition(), 4), 1) << "above V (index 0)";
  // The main lane below this boundary has no entry in the track list, so V above it decides.
  // Taking V's index 0 pushes V to 1 and leaves the new track beneath it.
  EXPECT_EQ(newTrackIndex(lanes, controller->composition(), 5), 0) << "below V";

  EXPECT_EQ(laneTrackId(lanes, 5), "__main__");
  EXPECT_EQ(laneTrackId(lanes, 2), "T");
  EXPECT_EQ(laneTrackId(lanes, 7), std::nullopt) << "below the lanes";
}

TEST_F(TimelineGesturesTest, HalfLaneStepsAndTheNewTrackIndexWithCaptionLanes) {
  ReelComposition composition;
  composition.tracks =
      SharedList<Track>({laneTrack("A1", TrackKind::audio), laneTrack("T", TrackKind::text),
                         laneTrack("A2", TrackKind::audio)});
  composition.captions.enabled = true;
  auto controller = makeController({seg("s0", 0, 3000)}, composition);
  auto cues = std::make_shared<const CaptionCueList>(CaptionCueList{captionCue("c", 0, 1000)});
  const auto lanes = lanesOf(*controller, cues);
  // T (36), captions (36), main (52), A1 (36), A2 (36).
  ASSERT_EQ(lanes.size(), 5u);
  // The last check depends on this: the lane right above boundary 2 has no track of its own and
  // must be passed over to reach T at index 1.
  ASSERT_TRUE(lanes[1].isCaption());
  // The first step comes after 18 px, half of the source lane: 17 stays, 20 moves on. That step
  // uses up 36 px, so 55 leaves 19, more than half of the caption lane, and 53 leaves 17, less
  // than half.
  EXPECT_EQ(halfLaneTarget(lanes, 0, 17), 0u);
  EXPECT_EQ(halfLaneTarget(lanes, 0, 20), 1u) << "past half of a 36-px lane";
  EXPECT_EQ(halfLaneTarget(lanes, 0, 36 + 19), 2u) << "then past half the next";
  EXPECT_EQ(halfLaneTarget(lanes, 0, 36 + 17), 1u);
  // Upwards into the taller main lane: its height is added, so the walk
  // stays below until the pointer is past the main lane's middle.
  EXPECT_EQ(halfLaneTarget(lanes, 3, -17), 3u);
  EXPECT_EQ(halfLaneTarget(lanes, 3, -19), 3u);
  EXPECT_EQ(halfLaneTarget(lanes, 3, -45), 2u);
  EXPECT_EQ(halfLaneTarget(lanes, 4, -1000), 0u) << "stops at the first";
  EXPECT_EQ(halfLaneTarget(lanes, 0, 1000), 4u) << "stops at the last";
  // Boundary 2 is above the main lane: below the nearest track above (T).
  EXPECT_EQ(newTrackIndex(lanes, controller->composition(), 2), 1);
}

TEST_F(TimelineGesturesTest, CaptionDropTargetsByLaneKind) {
  // Top to bottom: sticker S, locked text L, captions (two lines), captions
  // cap-2 (one line), the main lane, audio A.
  ReelComposition composition;
  composition.tracks =
      SharedList<Track>({laneTrack("A", TrackKind::audio), laneTrack("L", TrackKind::text, true),
                         laneTrack("S", TrackKind::sticker)});
  composition.captions.enabled = true;
  // The stored line and the cue for it further down both carry the key cap-2, which puts c3 on a
  // lane of its own beside the lane with the empty key.
  CaptionLine stored;
  stored.id = "c3";
  stored.trackKey = "cap-2";
  composition.captions.lines = SharedList<CaptionLine>({stored});
  auto controller = makeController({seg("s0", 0, 3000)}, composition);
  CaptionCue other = captionCue("c3", 2000, 2500);
  other.trackKey = "cap-2";
  auto cues = std::make_shared<const CaptionCueList>(
      CaptionCueList{captionCue("c1", 0, 500), captionCue("c2", 600, 900), other});
  const auto lanes = lanesOf(*controller, cues);
  ASSERT_EQ(lanes.size(), 6u);
  ASSERT_EQ(lanes[2].captionKey, "");
  ASSERT_EQ(lanes[3].captionKey, "cap-2");
  const auto y = [&](std::size_t lane, double f = 0.5) {
    return tg::laneTop(lanes, lane) + lanes[lane].height * f;
  };
  using LT = LaneTarget;
  struct Case {
    std::size_t source;
    double y;
    LT expected;
    const char* what;
  };
  // A new caption lane can only arise above the first one, at boundary 2, whichever caption lane
  // the line comes from. The ruler leads there as well, not to boundary 0 as it does for a
  // segment.
  const std::vector<Case> cases{
      {2, 10, {std::nullopt, 2}, "over the ruler: a new lane above the first"},
      {2, y(2, 0.2), {std::nullopt, 2}, "top of the first caption lane"},
      {3, y(2, 0.2), {std::nullopt, 2}, "from another lane too"},
      {2, y(2), {}, "its own lane"},
      {2, y(3), {3, std::nullopt}, "another caption lane"},
      {3, y(3, 0.1), {}, "no new lane in another caption lane's top"},
      {2, y(0), {0, std::nullopt}, "a sticker track"},
      {2, y(1), {}, "a locked track"},
      {2, y(4), {}, "the main lane"},
      {2, y(5), {}, "an audio track"},
      {2, y(5) + 200, {}, "below the lanes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(captionDropTarget(lanes, c.source, c.y), c.expected) << c.what;
  }
  // No caption lanes: nothing anywhere.
  const auto bare = lanesOf(*controller);
  EXPECT_EQ(captionDropTarget(bare, 0, 10), LT{});
}

TEST(NewTrackId, ARepeatedTimeGivesAFreshId) {
  ReelComposition composition;
  composition.tracks = SharedList<Track>(
      {laneTrack("track-1000", TrackKind::video), laneTrack("track-1001", TrackKind::text)});
  // The number comes from the clock and counts up while a track of whatever kind has that id: 1000
  // belongs to a video track and 1001 to a text track, so 1002 is the first free one.
  EXPECT_EQ(newTrackId(composition, [] { return int64_t{1000}; }), "track-1002");
  EXPECT_EQ(newTrackId(composition, [] { return int64_t{5}; }), "track-5");
  EXPECT_TRUE(newTrackId(composition, epochMicrosNow).starts_with("track-"));
}

}  // namespace
}  // namespace tandrel
