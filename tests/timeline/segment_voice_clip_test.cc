/*
 * Checks when a placed segment's sound gets a separate clip for its voice effect, and what that
 * clip then holds. A table of small edits to one base placement drives the yes-or-no check against
 * a multicam setup, followed by one call without any setup. The second test builds the clip from
 * the same base placement and reads it field by field. Media facts come from a lookup function
 * over a few fixed ids.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "timeline/audio_mix_settings.h"
#include "timeline/placed_segment.h"
#include "timeline/reel_composition.h"
#include "timeline/segment_voice_clip.h"
#include "timeline/timed_clips.h"

namespace tandrel {
namespace {

MediaLookup assets() {
  return [](const std::string& id) -> std::optional<MediaFacts> {
    if (id == "cam" || id == "angle" || id == "master") {
      return MediaFacts{.id = id, .localPath = "/media/" + id + ".mp4"};
    }
    // This id is known and has a path but no audio, so its row is refused for silence and not for
    // a missing asset.
    if (id == "mute")
      return MediaFacts{.id = id, .localPath = "/media/mute.mp4", .hasAudio = false};
    return std::nullopt;
  };
}

// The numbers depend on each other: 3000 ms of source (4000 to 7000) plus the 500 ms hold give the
// 3500 ms duration. Change them together.
PlacedSegment voiced(std::string assetId = "cam") {
  PlacedSegment placement;
  placement.segment = {.id = "s1", .assetId = std::move(assetId), .startMs = 4000, .endMs = 7000};
  placement.settings.voiceEffect = {VoicePreset::deep, 0.5};
  placement.settings.volume = 0.8;
  placement.settings.holdMs = 500;
  placement.startMs = 1200;
  placement.durationMs = 3500;
  return placement;
}

TEST(SegmentVoiceClip, OnlyPlainForwardSoundAtSpeedOneGetsAClip) {
  const MulticamSetup multicam{.masterId = "master",
                               .offsets = std::map<std::string, int64_t>{{"angle", 300}}};
  struct Case {
    const char* what;
    std::function<void(PlacedSegment&)> change;
    bool needs;
  };
  for (const auto& c : {
           Case{"voiced", [](PlacedSegment&) {}, true},
           Case{"normal voice", [](PlacedSegment& p) { p.settings.voiceEffect = {}; }, false},
           Case{"volume 0", [](PlacedSegment& p) { p.settings.volume = 0; }, false},
           Case{"speed 1.5", [](PlacedSegment& p) { p.settings.speed = 1.5; }, false},
           Case{"speed curve",
                [](PlacedSegment& p) { p.settings.speedCurve = SpeedCurve::montage; }, false},
           Case{"reversed", [](PlacedSegment& p) { p.settings.reversed = true; }, false},
           Case{"unknown asset", [](PlacedSegment& p) { p.segment.assetId = "gone"; }, false},
           Case{"silent asset", [](PlacedSegment& p) { p.segment.assetId = "mute"; }, false},
           Case{"multicam angle", [](PlacedSegment& p) { p.segment.assetId = "angle"; }, false},
           Case{"multicam master", [](PlacedSegment& p) { p.segment.assetId = "master"; }, true},
       }) {
    // A fresh placement per row keeps one row's change from leaking into the next.
    auto placement = voiced();
    c.change(placement);
    EXPECT_EQ(segmentNeedsVoiceClip(assets(), placement, &multicam), c.needs) << c.what;
  }
  // Without a multicam group every angle is an ordinary asset.
  EXPECT_TRUE(segmentNeedsVoiceClip(assets(), voiced("angle"), nullptr));
}

TEST(SegmentVoiceClip, ClipPlaysTheSegmentRangeBeforeItsHold) {
  AudioMixSettings mix;
  mix.mainVolume = 0.5;
  const auto clip = buildSegmentVoiceClip(assets(), voiced(), mix);
  EXPECT_EQ(clip.id, "voice:s1");
  EXPECT_EQ(clip.path, "/media/cam.mp4");
  EXPECT_EQ(clip.role, AudioRole::sfx);
  EXPECT_EQ(clip.start, 1200);
  // The hold is left out: 3500 - 500 = 3000, the length of the source range.
  EXPECT_EQ(clip.duration, 3000);
  EXPECT_EQ(clip.sourceOffset, 4000);
  // The segment's own volume times the mix's main volume: 0.8 * 0.5 = 0.4.
  EXPECT_DOUBLE_EQ(clip.volume, 0.4);
  EXPECT_EQ(clip.voiceEffect, (VoiceEffect{VoicePreset::deep, 0.5}));
  EXPECT_EQ(clip.fadeIn, 0);
  EXPECT_EQ(clip.fadeOut, 0);
}

}  // namespace
}  // namespace tandrel
