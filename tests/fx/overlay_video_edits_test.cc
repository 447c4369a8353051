// The overlay video inspector's values and the background removal section's
// states, without widgets.
#include "fx/overlay_video_edits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fx/segmentation_service.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/overlay_items.h"

namespace tandrel {
namespace {

// The clip goes on showing the same stretch of source, so the new duration is duration * oldSpeed
// / speed, computed with the speed after stepping and clamping. An entry of 1.37 becomes 1.35, and
// 4000 / 1.35 gives 2963 ms. An entry of 9 becomes 4, and 0.1 becomes 0.25. The duration never
// drops below 100 ms in these cases, even where that shows more source than before.
TEST(OverlayVideoEditsTest, SpeedKeepsTheSourceSpan) {
  struct Case {
    double oldSpeed;
    int64_t duration;
    double entered;
    double speed;
    int64_t newDuration;
  };
  for (const Case& c : std::vector<Case>{{1, 4000, 2, 2, 2000},
                                         {1, 4000, 0.25, 0.25, 16000},
                                         {1, 150, 4, 4, 100},          // 37.5 ms is too short
                                         {1, 4000, 1.37, 1.35, 2963},  // stepped to 0.05
                                         {1.5, 4000, 1, 1, 6000},
                                         {1, 4000, 9, 4, 1000},  // clamped
                                         {1, 4000, 0.1, 0.25, 16000}}) {
    SCOPED_TRACE(c.entered);
    VideoClip clip{.speed = c.oldSpeed, .duration = c.duration};
    const VideoClip next = withClipSpeed(clip, c.entered);
    EXPECT_DOUBLE_EQ(next.speed, c.speed);
    EXPECT_EQ(next.duration, c.newDuration);
  }
}

TEST(OverlayVideoEditsTest, PlacementsAndResetsTouchTheirFieldsOnly) {
  // The fields hold values that a placement or a reset would not produce, so that a field changed
  // by mistake shows up.
  const VideoClip clip{.scaleY = 2,
                       .blend = OverlayBlend::screen,
                       .keyframes = KeyframeList{{.time = 0, .x = 0.2}},
                       .x = 0.1,
                       .y = 0.9,
                       .width = 0.3,
                       .rotation = 45,
                       .opacity = 0.4};
  // Full frame also straightens the clip and makes it opaque, but leaves its keyframes alone.
  const VideoClip full = withVideoPlacement(clip, VideoPlacement::fullFrame);
  EXPECT_EQ((std::vector<double>{full.x, full.y, full.width, full.rotation, full.opacity}),
            (std::vector<double>{0.5, 0.5, 1, 0, 1}));
  EXPECT_EQ(full.keyframes, clip.keyframes);
  // The corner placement sets only position and width here: the rotation of 45 and the opacity of
  // 0.4 stay.
  const VideoClip pip = withVideoPlacement(clip, VideoPlacement::cornerPip);
  EXPECT_EQ((std::vector<double>{pip.x, pip.y, pip.width, pip.rotation, pip.opacity}),
            (std::vector<double>{0.75, 0.2, 0.4, 45, 0.4}));

  // The first flag resets the geometry, stretch and keyframes included, and the second one opacity
  // and blend mode. The reset width is 0.5, not the full frame's 1.
  const VideoClip moved = resetVideoClip(clip, true, false);
  EXPECT_EQ((std::vector<double>{moved.x, moved.y, moved.width, moved.rotation, moved.scaleY,
                                 moved.opacity}),
            (std::vector<double>{0.5, 0.5, 0.5, 0, 1, 0.4}));
  EXPECT_TRUE(moved.keyframes.empty());
  EXPECT_EQ(moved.blend, OverlayBlend::screen);
  const VideoClip blended = resetVideoClip(clip, false, true);
  EXPECT_EQ(blended.opacity, 1);
  EXPECT_EQ(blended.blend, OverlayBlend::normal);
  EXPECT_EQ(blended.x, 0.1);
}

TEST(OverlayVideoEditsTest, HeightFollowsThePicturesAspect) {
  // A 9:16 phone clip 0.4 wide on 1080 x 1920 is drawn 768 px high.
  EXPECT_DOUBLE_EQ(videoClipHeightFraction(0.4, 9.0 / 16.0, 1, 1080, 1920), 0.4);
  // 0.4 of 1080 is 432 px, which at 16:9 is 243 px high, and 243 / 1920 = 0.1266. The stretch in
  // the next case multiplies that height.
  EXPECT_NEAR(videoClipHeightFraction(0.4, 16.0 / 9.0, 1, 1080, 1920), 0.1266, 1e-4);
  EXPECT_DOUBLE_EQ(videoClipHeightFraction(0.4, 9.0 / 16.0, 2, 1080, 1920), 0.8);
  // A picture aspect or a canvas height of 0 yields 0 and no division by zero.
  EXPECT_EQ(videoClipHeightFraction(0.4, 0, 1, 1080, 1920), 0);
  EXPECT_EQ(videoClipHeightFraction(0.4, 1, 1, 1080, 0), 0);
}

TEST(OverlayVideoEditsTest, TheCropStripMapsBothClocks) {
  // 4000 ms on the timeline at speed 1.5 use 6000 ms of source, so the source runs from 500 to
  // 6500.
  const VideoClip clip{.speed = 1.5, .start = 2000, .duration = 4000, .sourceIn = 500};
  const KeyframeStripModel model = videoClipStripModel(clip);
  EXPECT_EQ(model.start, 2000);
  EXPECT_EQ(model.end, 6000);
  EXPECT_EQ(model.sourceIn, 500);
  EXPECT_EQ(model.sourceOut, 6500);
  // Source to timeline divides by the speed and rounds: 2001 is 1501 ms into the source, 1501 /
  // 1.5 = 1000.7, hence 3001.
  for (const auto& [source, timeline] : std::vector<std::pair<int64_t, int64_t>>{
           {500, 2000}, {2000, 3000}, {2001, 3001}, {6500, 6000}}) {
    EXPECT_EQ(model.sourceToTimeline(source), timeline) << source;
  }
  // The strip has to agree with the clip's own clock, or its keys would be drawn at other frames
  // than the clip shows.
  EXPECT_EQ(model.timelineToSource(3000), clip.sourceTimeAt(3000));
  EXPECT_EQ(model.timelineToSource(3000), 2000);
}

TEST(BackgroundRemovalTest, MatteSpanValidityAndSharing) {
  VideoClip clip{.path = "/media/a.mp4", .speed = 1.5, .duration = 4000, .sourceIn = 500};
  const MatteSpan span = matteSpanOf(clip);
  // The clip uses 500 to 6500 of its source. The span adds 1000 ms on both sides and stops at 0,
  // which gives a start of 0 and a duration of 7500.
  EXPECT_EQ(span, (MatteSpan{0, 7500}));
  clip.backgroundMatte = BackgroundMatte{"/m.mkv", span.startMs, span.durationMs};
  // Moving the clip within its source keeps the matte as long as the matte covers it. From 1550
  // the clip ends at 7550, 50 ms past the matte, and that is tolerated; from 1600 it ends at 7600
  // and the matte no longer counts.
  for (const auto& [in, valid] : std::vector<std::pair<int64_t, bool>>{
           {500, true}, {1000, true}, {1550, true}, {1600, false}}) {
    clip.sourceIn = in;
    EXPECT_EQ(clip.matteIfCovering().has_value(), valid) << in;
  }
  // Another clip on the same source and span uses the same file.
  const VideoClip other{.path = "/media/a.mp4", .speed = 3, .duration = 2000, .sourceIn = 500};
  EXPECT_EQ(matteSpanOf(other), span);
  // The automatic engine and MODNet must lead to the same path, so that a matte made under one
  // setting is found under the other.
  EXPECT_EQ(mattePathFor("/p/cache", other.path, matteSpanOf(other), SegmentEngine::auto_),
            mattePathFor("/p/cache", "/media/a.mp4", span, SegmentEngine::modnet));
}

TEST(BackgroundRemovalTest, SectionStates) {
  const std::optional<std::string> reason = "no engine";
  VideoClip off{.duration = 4000, .sourceIn = 500};
  VideoClip on = off;
  on.backgroundMatte = BackgroundMatte{"/m.mkv", 0, 5500};
  VideoClip outdated = on;
  // The clip now ends at 3000 + 4000 = 7000 in the source, beyond the matte's 5500, but it still
  // carries the matte.
  outdated.sourceIn = 3000;
  // The clip is held by reference, so the clips above have to outlive the table.
  struct Case {
    const char* name;
    const VideoClip& clip;
    std::optional<std::string> reason;
    bool generating;
    BackgroundRemovalView view;
  };
  // The switch works when the engine can run or when a matte is set, so that removal can be turned
  // off without an engine. Generating disables both switch and button. The reason is shown only
  // while the removal is off, and the outdated note doesn't depend on the engine.
  for (const Case& c :
       std::vector<Case>{{"off, reason", off, reason, false, {.reasonShown = true}},
                         {"off, can run",
                          off,
                          std::nullopt,
                          false,
                          {.switchEnabled = true, .processAgainEnabled = true}},
                         {"generating", off, std::nullopt, true, {.progressShown = true}},
                         {"on, reason", on, reason, false, {.on = true, .switchEnabled = true}},
                         {"on, can run",
                          on,
                          std::nullopt,
                          false,
                          {.on = true, .switchEnabled = true, .processAgainEnabled = true}},
                         {"outdated, reason",
                          outdated,
                          reason,
                          false,
                          {.on = true, .switchEnabled = true, .outdatedShown = true}},
                         {"outdated, can run",
                          outdated,
                          std::nullopt,
                          false,
                          {.on = true,
                          .switchEnabled = true,
                          .outdatedShown = true,
                          .processAgainEnabled = true}},
                         {"outdated, generating",
                          outdated,
                          std::nullopt,
                          true,
                          {.on = true, .progressShown = true, .outdatedShown = true}}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(backgroundRemovalView(c.clip, c.reason, c.generating), c.view);
  }
}

TEST(BackgroundRemovalTest, EngineLabels) {
  // The current texts are shared by the whole process, so they are put back at the end for the
  // tests that follow.
  const AppLocalizations previous = currentTexts();
  for (const char* locale : {"en", "ar"}) {
    SCOPED_TRACE(locale);
    setCurrentTexts(AppLocalizations::forLocale(locale));
    EXPECT_EQ(segmentEngineLabel(SegmentEngine::auto_), "MODNet");
    EXPECT_EQ(segmentEngineLabel(SegmentEngine::modnet), "MODNet");
    // This label is translated, so it is compared with the catalogue of the locale in use, while
    // "MODNet" is the same in both.
    EXPECT_EQ(segmentEngineLabel(SegmentEngine::vision), currentTexts().segmentEngineVision());
    EXPECT_EQ(currentTexts().noGreenScreenNeeded("MODNet").find("MODNet") != std::string::npos,
              true);
  }
  setCurrentTexts(previous);
}

}  // namespace
}  // namespace tandrel
