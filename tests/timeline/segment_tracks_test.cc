/*
 * Checks how a clip changes between being a segment of the main sequence and a video clip on an
 * overlay track. The conversion tests cover the arithmetic in both directions: source time against
 * timeline time, and crop and offset against a position in the frame. The move tests run the same
 * change through a controller, where the drop target and time decide track and order, and the item
 * keeps its id while its selection kind changes. A refused move returns nullopt and commits
 * nothing.
 */
#include <gtest/gtest.h>

#include "timeline/media_facts.h"
#include "timeline/ops/segment_tracks.h"
#include "timeline/segment_clip_conversion.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline/track_helpers.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::makeController;
using testing::seg;
using testing::segmentIds;
using testing::withSettings;

// A square source has ratio 1, which keeps the expected widths simple: filling a 9:16 frame makes
// it 16/9 frame widths wide.
MediaFacts squareMedia(std::string id) {
  return {.id = id,
          .title = "Title " + id,
          .localPath = "/m/" + id + ".mp4",
          .width = 1080,
          .height = 1080};
}
// Any id except "unknown" has media, so a case can ask for a failed lookup just by using that id.
const MediaLookup kMedia = [](const std::string& id) -> std::optional<MediaFacts> {
  if (id == "unknown") return std::nullopt;
  return squareMedia(id);
};
// The counter lives inside the returned function, so each call of trackIds() starts again at
// "track-1", and expected track ids do not depend on earlier cases.
std::function<std::string()> trackIds() {
  return [n = 0]() mutable { return "track-" + std::to_string(++n); };
}

TEST(SegmentClipConversion, SourceWidthInFrame) {
  struct Case {
    ReelAspect aspect;
    ReframeMode reframe;
    std::optional<int64_t> width, height;
    double expected;
  };
  // The result is in frame widths. A 16:9 source that fills a 9:16 frame is (16/9) / (9/16), about
  // 3.16 frames wide, and fitted inside it is exactly 1. A 9:16 source fitted into 16:9 is about
  // 0.32 wide. If a dimension is absent or zero there is no ratio to work with, and the result
  // falls back to 1 without dividing by zero.
  const std::vector<Case> cases = {
      {ReelAspect::portrait9x16, ReframeMode::center, 1920, 1080, (16.0 / 9) / (9.0 / 16)},
      {ReelAspect::portrait9x16, ReframeMode::fitBlack, 1920, 1080, 1},
      {ReelAspect::landscape16x9, ReframeMode::fitBlur, 1080, 1920, (9.0 / 16) / (16.0 / 9)},
      {ReelAspect::landscape16x9, ReframeMode::center, 1080, 1920, 1},
      {ReelAspect::square1x1, ReframeMode::center, std::nullopt, 1080, 1},
      {ReelAspect::portrait4x5, ReframeMode::manual, 0, 0, 1},
  };
  for (const auto& c : cases) {
    Reel reel;
    reel.aspectRatio = c.aspect;
    reel.reframe = c.reframe;
    EXPECT_DOUBLE_EQ(sourceWidthInFrame(reel, {.width = c.width, .height = c.height}), c.expected);
  }
}

TEST(SegmentClipConversion, SegmentBecomesAVideoClipAndComesBack) {
  Reel reel;
  reel.reframe = ReframeMode::manual;
  ReelSegment segment = seg("s", 1000, 3000, SegmentType::clip, "A");
  segment.cropX = 0.25;
  // The values are chosen so that each conversion shows: speed 2 halves the duration, volume 3 is
  // over the clip's limit, and scale and offset are both different from their neutral values.
  auto composition = withSettings({}, "s", [](SegmentSettings& s) {
    s.speed = 2;
    s.volume = 3;
    s.scale = 1.5;
    s.offsetY = 0.1;
    s.linkId = "L";
    s.keyframes = {Keyframe{.time = 500, .width = 1},  // before the span: dropped
                   Keyframe{.time = 2000, .x = 0.1, .width = 2}};
  });
  const double w = 16.0 / 9;  // square source in a 9:16 frame
  // The source is w frames wide, so w - 1 sticks out past the frame; cropX shifts the picture by
  // that share of it, here 0.25 * 0.78, about 0.19.
  const double shift = 0.25 * (w - 1);
  const VideoClip clip =
      segmentToVideoClip(reel, composition, segment, squareMedia("A"), "track-1", 4000);
  EXPECT_EQ(clip.id, "s");
  EXPECT_EQ(clip.trackId, "track-1");
  EXPECT_EQ(clip.path, "/m/A.mp4");
  // The source span 1000..3000 lasts 1000 ms at speed 2, and the in point stays in source time.
  EXPECT_EQ(std::tuple(clip.start, clip.duration, clip.sourceIn), std::tuple(4000, 1000, 1000));
  // A clip's position is its centre in the frame, while a segment's offset counts from the middle,
  // hence the added 0.5. The crop shift grows with the scale of 1.5.
  EXPECT_DOUBLE_EQ(clip.x, shift * 1.5 + 0.5);
  EXPECT_DOUBLE_EQ(clip.y, 0.6);
  EXPECT_DOUBLE_EQ(clip.width, 1.5 * w);
  // The segment's volume of 3 is limited to 2 in the clip.
  EXPECT_EQ(clip.volume, 2);
  EXPECT_EQ(clip.speed, 2);
  EXPECT_EQ(clip.linkId, "L");
  ASSERT_EQ(clip.keyframes.size(), 1u);
  // Keyframe times change from source time to time within the clip: (2000 - 1000) / 2 = 500.
  EXPECT_EQ(clip.keyframes[0].time, 500);
  // The key's own width of 2 scales the crop shift here in place of the segment's 1.5, and 0.6 is
  // its x of 0.1 plus the centre 0.5.
  EXPECT_DOUBLE_EQ(clip.keyframes[0].x, shift * 2 + 0.6);
  EXPECT_DOUBLE_EQ(clip.keyframes[0].width, 2 * w);

  const ReelSegment back = videoClipAsSegment(clip, squareMedia("A"));
  // The end is worked out again from in point, duration and speed: 1000 + 1000 * 2 = 3000. The
  // label is now the title of the media.
  EXPECT_EQ(std::tuple(back.id, back.startMs, back.endMs, back.label),
            std::tuple("s", 1000, 3000, "Title A"));
  const SegmentSettings settings =
      videoClipSegmentSettings(reel, composition, clip, squareMedia("A"));
  EXPECT_DOUBLE_EQ(settings.scale, 1.5);
  EXPECT_DOUBLE_EQ(settings.offsetY, 0.1);
  EXPECT_EQ(settings.speed, 2);
  EXPECT_EQ(settings.transition, TransitionType::cut);
  ASSERT_EQ(settings.keyframes.size(), 1u);
  // The way back reverses the time conversion: 1000 + 500 * 2 = 2000. The width is divided by w
  // again and returns to 2.
  EXPECT_EQ(settings.keyframes[0].time, 2000);
  EXPECT_DOUBLE_EQ(settings.keyframes[0].width, 2);
}

// a 0..1000, b 1000..2000, c 2000..3000 on the main track; an overlay clip
// "v" (asset V) of 500 ms on "track-v" at 0; "track-busy" holds an image
// over 0..5000.
ReelComposition overlayComposition() {
  ReelComposition composition;
  // The three video tracks matter for the name of a new one, and the locked, busy and text tracks
  // serve as targets that must be refused.
  composition.tracks = std::vector<Track>{
      {.id = "track-v", .kind = TrackKind::video, .name = "Video 1"},
      {.id = "track-busy", .kind = TrackKind::video, .name = "Video 2"},
      {.id = "track-locked", .kind = TrackKind::video, .name = "Video 3", .locked = true},
      {.id = "track-text", .kind = TrackKind::text, .name = "Text 1"}};
  composition.videos = std::vector<VideoClip>{{.id = "v",
                                               .trackId = "track-v",
                                               .start = 0,
                                               .duration = 500,
                                               .sourceIn = 7000,
                                               .assetId = "V"}};
  composition.images =
      std::vector<ImageOverlay>{{.id = "img", .trackId = "track-busy", .start = 0, .end = 5000}};
  return composition;
}

TEST(MoveSegmentToTrack, ClipsLandOnTheMainSequenceByTheDropTime) {
  const std::vector<std::pair<int64_t, std::vector<std::string>>> cases = {
      {0, {"v", "a", "b", "c"}},     // at the middle of nothing: before a
      {1500, {"a", "v", "b", "c"}},  // the middle of b: before it
      {1501, {"a", "b", "v", "c"}},  // just past the middle: after it
      {9000, {"a", "b", "c", "v"}},  // past the end: after all clips
  };
  // The drop time is compared with the middle of each segment, and the clip goes before the first
  // one whose middle is not yet passed.
  for (const auto& [at, order] : cases) {
    SCOPED_TRACE(at);
    auto controller = makeController({seg("a", 0, 1000), seg("b", 0, 1000), seg("c", 0, 1000)},
                                     overlayComposition());
    // "__main__" is the track id that stands for the main sequence; it is not in the composition's
    // own track list.
    const auto moved = moveSegmentToTrack(*controller, "v", TrackDropTarget::track("__main__"),
                                          kMedia, "drag-v", trackIds(), at);
    EXPECT_EQ(moved, (SelectedItem{SelectionKind::segment, "v"}));
    EXPECT_EQ(segmentIds(*controller), order);
    EXPECT_TRUE(controller->composition().videos.empty());
    const auto* placed = controller->layout().placementOf("v");
    ASSERT_NE(placed, nullptr);
    // The source span comes from the clip: in point 7000 plus 500 ms of duration. The drop time
    // affects just the order.
    EXPECT_EQ(std::pair(placed->segment.startMs, placed->segment.endMs),
              (std::pair<int64_t, int64_t>(7000, 7500)));
  }
}

TEST(MoveSegmentToTrack, ADroppedClipGoesAfterTheHooks) {
  auto controller = makeController({seg("h", 0, 1000, SegmentType::hook), seg("a", 0, 1000)},
                                   overlayComposition());
  // 200 lies before the middle of h at 500, so by time alone v would come first. The hook has to
  // stay in front, so v goes right behind it.
  ASSERT_TRUE(moveSegmentToTrack(*controller, "v", TrackDropTarget::track("__main__"), kMedia, {},
                                 trackIds(), 200));
  EXPECT_EQ(segmentIds(*controller), (std::vector<std::string>{"h", "v", "a"}));
}

TEST(MoveSegmentToTrack, SegmentsLeaveTheMainSequence) {
  struct Case {
    const char* name;
    bool magnet;
    TrackDropTarget target;
    std::vector<int64_t> starts;  // of a and c afterwards
    std::string track;
  };
  // Taking b out leaves a hole at 1000..2000. With the magnet on, c moves up to 1000; with it off,
  // c stays at 2000. The drop at 600 is free on "track-v", because v ends there at 500.
  const std::vector<Case> cases = {
      {"magnet on: the rest closes up",
       true,
       TrackDropTarget::track("track-v"),
       {0, 1000},
       "track-v"},
      {"magnet off: the rest keeps its place",
       false,
       TrackDropTarget::track("track-v"),
       {0, 2000},
       "track-v"},
      {"onto a new track", true, TrackDropTarget::newTrackAt(1), {0, 1000}, "track-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto controller = makeController(
        {seg("a", 0, 1000), seg("b", 0, 1000, SegmentType::clip, "B"), seg("c", 0, 1000)},
        withSettings(overlayComposition(), "b", [](SegmentSettings& s) { s.volume = 0.5; }));
    controller->setMainMagnet(c.magnet);
    const auto moved =
        moveSegmentToTrack(*controller, "b", c.target, kMedia, "drag-b", trackIds(), 600);
    EXPECT_EQ(moved, (SelectedItem{SelectionKind::video, "b"}));
    EXPECT_EQ(segmentIds(*controller), (std::vector<std::string>{"a", "c"}));
    const auto& layout = controller->layout();
    EXPECT_EQ(layout.placements[0].startMs, c.starts[0]);
    EXPECT_EQ(layout.placements[1].startMs, c.starts[1]);
    // The new clip is added behind v, so it is the last one in the list.
    const VideoClip& clip = controller->composition().videos.back();
    EXPECT_EQ(std::tuple(clip.id, clip.trackId, clip.start, clip.duration, clip.volume),
              std::tuple("b", c.track, 600, 1000, 0.5));
    // The entry for b outlives the segment, so settings can be picked up again when the clip
    // returns to the main sequence.
    EXPECT_NE(controller->composition().settingsBySegment.find("b"), nullptr);
  }
}

TEST(MoveSegmentToTrack, ANewTrackIsNumberedAndInsertedAtItsIndex) {
  auto controller = makeController({seg("a", 0, 1000)}, overlayComposition());
  // The index 99 is far past the four existing tracks and is limited to the end of the list.
  ASSERT_TRUE(moveSegmentToTrack(*controller, "v", TrackDropTarget::newTrackAt(99), kMedia, {},
                                 trackIds(), 100));
  const auto& tracks = controller->composition().tracks;
  ASSERT_EQ(tracks.size(), 5u);
  EXPECT_EQ(tracks.back().id, "track-1");
  // The number counts tracks of the same kind: three video tracks exist, so the new one is 4, and
  // the text track does not count.
  EXPECT_EQ(tracks.back().name, trackKindLabel(TrackKind::video) + " 4");
  EXPECT_EQ(controller->composition().videos[0].trackId, "track-1");
  EXPECT_EQ(controller->composition().videos[0].start, 100);
}

TEST(MoveSegmentToTrack, RefusalsCommitNothing) {
  struct Case {
    const char* name;
    std::string id;
    TrackDropTarget target;
    std::vector<ReelSegment> segments;
    bool lockMain = false;
    // Does nothing by default, so the loop can call it for every case without a check.
    std::function<void(ReelComposition&)> edit = [](ReelComposition&) {};
  };
  const std::vector<ReelSegment> two = {seg("a", 0, 1000), seg("b", 0, 1000)};
  // Some refusals concern the item and some the target. The last segment may not leave the main
  // sequence, and a segment already on it has nowhere to go there. The drop at 0 would put v over
  // the image that fills "track-busy" until 5000. Media facts are needed to convert in either
  // direction, so an unknown asset stops a move both from and to the main sequence.
  const std::vector<Case> cases = {
      {"unknown id", "x", TrackDropTarget::track("track-v"), two},
      {"the only segment", "a", TrackDropTarget::newTrackAt(0), {seg("a", 0, 1000)}},
      {"a segment onto the main track", "a", TrackDropTarget::track("__main__"), two},
      {"a segment while the main track is locked", "a", TrackDropTarget::track("track-v"), two,
       true},
      {"a clip onto a locked main track", "v", TrackDropTarget::track("__main__"), two, true},
      {"a clip on a locked track", "v", TrackDropTarget::track("track-busy"), two, false,
       [](ReelComposition& c) {
         // The list is copied out, changed and assigned back as a whole, as with the videos
         // further down.
         auto tracks = c.tracks.toVector();
         tracks[0].locked = true;
         c.tracks = tracks;
       }},
      {"onto an occupied track", "v", TrackDropTarget::track("track-busy"), two},
      {"onto a locked track", "v", TrackDropTarget::track("track-locked"), two},
      {"onto a text track", "v", TrackDropTarget::track("track-text"), two},
      {"onto a missing track", "v", TrackDropTarget::track("nowhere"), two},
      {"a segment of unknown media",
       "u",
       TrackDropTarget::newTrackAt(0),
       {seg("a", 0, 1000), seg("u", 0, 1000, SegmentType::clip, "unknown")}},
      {"a clip of unknown media onto the main track", "v", TrackDropTarget::track("__main__"), two,
       false,
       [](ReelComposition& c) {
         auto videos = c.videos.toVector();
         videos[0].assetId = "unknown";
         c.videos = videos;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition composition = overlayComposition();
    composition.mainTrack.locked = c.lockMain;
    c.edit(composition);
    auto controller = makeController(c.segments, composition);
    const SnapshotPtr before = controller->currentSnapshot();
    EXPECT_EQ(moveSegmentToTrack(*controller, c.id, c.target, kMedia, {}, trackIds(), 0),
              std::nullopt);
    // The same pointer means that nothing was committed, not even an equal state.
    EXPECT_EQ(controller->currentSnapshot(), before);
  }
}

TEST(MoveSegmentToTrack, ARoundTripRestoresTheSegmentAndUndoRestoresTheComposition) {
  auto controller = makeController(
      {seg("a", 0, 1000), seg("b", 2000, 3000, SegmentType::clip, "B"), seg("c", 0, 1000)},
      withSettings({}, "b", [](SegmentSettings& s) {
        s.offsetX = 0.2;
        s.brightness = 0.1;
      }));
  const SnapshotPtr opened = controller->currentSnapshot();
  ASSERT_TRUE(moveSegmentToTrack(*controller, "b", TrackDropTarget::newTrackAt(0), kMedia, {},
                                 trackIds(), 5000));
  // At 1400 the drop is past the middle of a at 500 and before the middle of c, whether or not c
  // has closed up, so b returns to its old place.
  ASSERT_TRUE(moveSegmentToTrack(*controller, "b", TrackDropTarget::track("__main__"), kMedia, {},
                                 trackIds(), 1400));
  EXPECT_EQ(segmentIds(*controller), (std::vector<std::string>{"a", "b", "c"}));
  const auto* placed = controller->layout().placementOf("b");
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(std::pair(placed->segment.startMs, placed->segment.endMs),
            (std::pair<int64_t, int64_t>(2000, 3000)));
  // The offset went through the clip's frame position and back, so it is compared as a rounded
  // double.
  EXPECT_DOUBLE_EQ(placed->settings.offsetX, 0.2);
  EXPECT_DOUBLE_EQ(placed->settings.brightness, 0.1);
  // Two moves without a merge key make two undo steps. Undoing both also has to remove the new
  // track, which the comparison of contents below covers.
  controller->undo();
  controller->undo();
  EXPECT_EQ(*controller->currentSnapshot(), *opened);
}

}  // namespace
}  // namespace tandrel
