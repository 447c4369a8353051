/*
 * Checks moving the sound of a segment or an overlay video into an audio clip of its own. A path
 * lookup stands for the media files, and an id generator supplies the id when a new audio track is
 * needed. The successful cases look at the new clip, its link to the source and the silenced
 * source, and one of them trims the segment afterwards. The refusal cases require that
 * canDetachAudio and detachAudio agree and that nothing is committed.
 */
#include <gtest/gtest.h>

#include "timeline/ops/detach_audio.h"
#include "timeline/ops/segment_bounds.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::makeController;
using testing::seg;
using testing::withSettings;

// An empty result is how the lookup reports that there is no sound to detach. For other ids the
// file name ends up in the clip's label: "/media/a.mp4" gives "Audio: a.mp4".
const AssetPathLookup kPaths = [](const std::string& id) -> std::optional<std::string> {
  if (id == "silent") return std::nullopt;
  return "/media/" + id + ".mp4";
};
std::function<std::string()> trackIds() {
  // The counter lives in the returned closure, so each call of trackIds starts over and the first
  // id drawn is "track-1" in every case. The lambda has to be mutable because ++n changes its
  // captured copy.
  return [n = 0]() mutable { return "track-" + std::to_string(++n); };
}

// Segment "a" (source 1000..3000) at 0..2000 with a hold of 500 ms, "b"
// after it; overlay video "v" at 4000 for 1000 ms on "videos"; audio track
// "busy" holds music over 0..10000.
ReelComposition detachComposition() {
  ReelComposition composition = withSettings({}, "a", [](SegmentSettings& s) {
    s.holdMs = 500;
    s.volume = 0.8;
  });
  composition.tracks = std::vector<Track>{{.id = "videos", .kind = TrackKind::video},
                                          {.id = "busy", .kind = TrackKind::audio}};
  composition.videos = std::vector<VideoClip>{{.id = "v",
                                               .trackId = "videos",
                                               .path = "C:\\clips\\take.mov",
                                               .start = 4000,
                                               .duration = 1000,
                                               .sourceIn = 700,
                                               .volume = 2.5}};
  composition.audioClips =
      std::vector<AudioClip>{{.id = "music", .trackId = "busy", .start = 0, .duration = 10000}};
  return composition;
}

TEST(DetachAudio, SoundMovesToALinkedClipAndTheVideoFallsSilent) {
  // Segment a hands on its in-point 1000 as the offset and 3000 - 1000 = 2000 ms as the duration;
  // the 500 ms hold adds nothing. Video v hands on its in-point 700, but its volume 2.5 is capped
  // at 2. The label takes only the last part of the path, also when that is written with
  // backslashes.
  struct Case {
    const char* name;
    std::string id;
    int64_t start, duration, offset;
    double volume;
    std::string label;
  };
  const std::vector<Case> cases = {
      {"a segment, its hold left out", "a", 0, 2000, 1000, 0.8, "Audio: a.mp4"},
      {"an overlay video", "v", 4000, 1000, 700, 2, "Audio: take.mov"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto controller = makeController(
        {seg("a", 1000, 3000, SegmentType::clip, "a"), seg("b", 0, 1000)}, detachComposition());
    EXPECT_TRUE(canDetachAudio(*controller, c.id, kPaths));
    const auto made = detachAudio(*controller, c.id, kPaths, trackIds());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind, SelectionKind::audio);
    const auto& composition = controller->composition();
    // The new clip is appended behind "music", so it is the last one.
    const AudioClip& clip = composition.audioClips.back();
    EXPECT_EQ(clip.id, made->id);
    EXPECT_EQ(std::tuple(clip.start, clip.duration, clip.sourceOffset),
              std::tuple(c.start, c.duration, c.offset));
    EXPECT_EQ(clip.volume, c.volume);
    EXPECT_EQ(clip.label, c.label);
    EXPECT_EQ(clip.role, AudioRole::sfx);
    EXPECT_EQ(clip.trackId, "track-1");  // "busy" is taken over the span
    // Neither source has a link at the start, so detaching has to create one and give it to both
    // sides. Without this check two empty links would compare equal below.
    ASSERT_TRUE(clip.linkId);
    EXPECT_EQ(controller->linkIdOf(c.id), clip.linkId);
    if (c.id == "a") {
      EXPECT_EQ(composition.segmentSettings("a").volume, 0);
    } else {
      EXPECT_EQ(composition.videos[0].volume, 0);
    }
    EXPECT_EQ(controller->undoCount(), 1u);
  }
}

TEST(DetachAudio, AnExistingLinkAndAFreeTrackAreUsed) {
  auto composition =
      withSettings(detachComposition(), "a", [](SegmentSettings& s) { s.linkId = "L"; });
  // The music occupies "busy" over the whole span of a, while "free" has no clips. A usable track
  // wins over a new one, so the generator's "track-1" must not appear, and the segment's own link
  // L is passed on instead of being replaced.
  composition.tracks = std::vector<Track>{{.id = "busy", .kind = TrackKind::audio},
                                          {.id = "free", .kind = TrackKind::audio}};
  auto controller = makeController({seg("a", 1000, 3000, SegmentType::clip, "a")}, composition);
  ASSERT_TRUE(detachAudio(*controller, "a", kPaths, trackIds()));
  const AudioClip& clip = controller->composition().audioClips.back();
  EXPECT_EQ(clip.linkId, "L");
  EXPECT_EQ(clip.trackId, "free");
}

TEST(DetachAudio, TheDetachedSoundFollowsLaterTrims) {
  auto controller = makeController(
      {seg("a", 1000, 3000, SegmentType::clip, "a"), seg("b", 0, 1000)}, detachComposition());
  ASSERT_TRUE(detachAudio(*controller, "a", kPaths, trackIds()));
  // Moves the end of a back by 500 ms. The linked clip has to shrink with it, from 2000 to 1500
  // ms.
  ASSERT_TRUE(setSegmentBounds(*controller, "a", SegmentEdge::end, -500));
  EXPECT_EQ(controller->composition().audioClips.back().duration, 1500);
}

TEST(DetachAudio, RefusalsCommitNothing) {
  struct Case {
    const char* name;
    std::string id;
    // Does nothing by default, so a case that needs no special composition can leave it out.
    std::function<void(ReelComposition&)> edit = [](ReelComposition&) {};
  };
  // The inner function captures edit by value because it runs later, in the loop below, when the
  // parameter no longer exists.
  auto segmentEdit = [](std::function<void(SegmentSettings&)> edit) {
    return [edit](ReelComposition& c) { c = withSettings(c, "a", edit); };
  };
  auto videoEdit = [](std::function<void(VideoClip&)> edit) {
    return [edit](ReelComposition& c) {
      // This is a copy, so the edited vector has to be assigned back to take effect. Index 0 is v,
      // the one video.
      auto videos = c.videos.toVector();
      edit(videos[0]);
      c.videos = videos;
    };
  };
  const std::vector<Case> cases = {
      {"unknown id", "nothing"},
      {"an audio clip", "music"},
      {"a segment at speed 1.5", "a", segmentEdit([](auto& s) { s.speed = 1.5; })},
      {"a reversed segment", "a", segmentEdit([](auto& s) { s.reversed = true; })},
      {"a segment with a speed curve", "a",
       segmentEdit([](auto& s) { s.speedCurve = SpeedCurve::hero; })},
      {"a muted segment", "a", segmentEdit([](auto& s) { s.volume = 0; })},
      {"a segment playing 99 ms", "tiny"},
      {"a multicam angle", "a",
       [](ReelComposition& c) {
         c.multicam = MulticamSetup{"other", std::map<std::string, int64_t>{{"a", 5}}};
       }},
      {"a segment on a locked main track", "a",
       [](ReelComposition& c) { c.mainTrack.locked = true; }},
      {"a segment of media without sound", "silent"},
      {"a video at speed 2", "v", videoEdit([](auto& v) { v.speed = 2; })},
      {"a video without its sound", "v", videoEdit([](auto& v) { v.keepAudio = false; })},
      {"a muted video", "v", videoEdit([](auto& v) { v.volume = 0; })},
      {"a video on a locked track", "v",
       [](ReelComposition& c) {
         // Index 0 is "videos", the track that v lies on.
         auto tracks = c.tracks.toVector();
         tracks[0].locked = true;
         c.tracks = tracks;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition composition = detachComposition();
    c.edit(composition);
    // All three segments are there in every case, but "silent" and "tiny" are the target only of
    // their own: the first has no path in kPaths, the second plays 99 ms.
    auto controller = makeController({seg("a", 1000, 3000, SegmentType::clip, "a"),
                                      seg("silent", 0, 1000, SegmentType::clip, "silent"),
                                      seg("tiny", 0, 99, SegmentType::clip, "tiny")},
                                     composition);
    const SnapshotPtr before = controller->currentSnapshot();
    EXPECT_FALSE(canDetachAudio(*controller, c.id, kPaths));
    EXPECT_EQ(detachAudio(*controller, c.id, kPaths, trackIds()), std::nullopt);
    // The pointers are compared, not the contents, so even a commit that changed nothing would
    // fail here.
    EXPECT_EQ(controller->currentSnapshot(), before);
  }
}

}  // namespace
}  // namespace tandrel
