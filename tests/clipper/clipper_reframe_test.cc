// The reframe status row's numbers and the crop overlay's choice, from plans
// and job lists made by hand (what the plan providers and the job queue
// would answer).
#include "clipper/clipper_reframe.h"

#include <gtest/gtest.h>

#include "fx/pan_keys.h"
#include "l10n/app_localizations.h"
#include "timeline/platform_limit.h"

namespace tandrel {
namespace {

Reel reframeReel(ReframeMode mode, std::vector<ReelSegment> segments) {
  Reel reel;
  reel.id = "r1";
  reel.projectId = "p1";
  reel.reframe = mode;
  reel.aspectRatio = ReelAspect::portrait9x16;
  return reel.withSegments(std::move(segments));
}

Job jobOfKind(JobKind kind, JobStatus status) {
  Job j;
  j.id = "j";
  j.kind = kind;
  j.status = status;
  return j;
}

SharedList<CropKeyframe> keyPath(double from, double to) {
  return SharedList<CropKeyframe>(std::vector<CropKeyframe>{{0, from}, {1000, to}});
}

TEST(ReframeStatus, FromPlanAndJobs) {
  const auto texts = AppLocalizations::forLocale("en");
  const std::vector<ReelSegment> segments = {
      {.id = "s1", .assetId = "a", .startMs = 0, .endMs = 1000},
      {.id = "s2", .assetId = "a", .startMs = 1000, .endMs = 3000},
      {.id = "hand", .assetId = "a", .startMs = 0, .endMs = 1000, .manualCrop = true},
      {.id = "empty", .assetId = "a", .startMs = 500, .endMs = 500}};
  const std::vector<ReelSegment> onlyHand = {segments[2], segments[3]};
  const AutoReframeKeys half = {{"s1", keyPath(0.2, 0.4)}, {"hand", keyPath(0.5, 0.5)}};
  const AutoReframeKeys whole = {{"s1", keyPath(0.2, 0.4)}, {"s2", keyPath(0.5, 0.5)}};
  struct Case {
    const char* what;
    std::vector<ReelSegment> segments;
    AutoReframeKeys plan;
    std::vector<Job> jobs;
    ReframeStatus status;
    std::string text;
  };
  const Case cases[] = {
      {"nothing to reframe", onlyHand, {}, {}, {0, 0, false}, texts.allSegmentsManualPosition()},
      {"analysis queued",
       segments,
       half,
       {jobOfKind(JobKind::analyze, JobStatus::queued)},
       {2, 1, true},
       texts.analyzingFacesProgress(1, 2)},
      {"render running",
       segments,
       half,
       {jobOfKind(JobKind::render, JobStatus::running)},
       {2, 1, true},
       texts.analyzingFacesProgress(1, 2)},
      {"finished jobs and a queued render are idle",
       segments,
       whole,
       {jobOfKind(JobKind::analyze, JobStatus::failed),
        jobOfKind(JobKind::render, JobStatus::queued),
        jobOfKind(JobKind::analyze, JobStatus::done)},
       {2, 2, false},
       texts.facesSegmentsReady(2)},
      {"some ready", segments, half, {}, {2, 1, false}, texts.facesAnalyzedProgress(1, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReframeStatus status =
        reframeStatusOf(reframeReel(ReframeMode::autoFace, c.segments), c.plan, c.jobs);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(reframeStatusText(status, texts), c.text);
  }
  // The analyse-again button: idle with segments left.
  EXPECT_TRUE((ReframeStatus{2, 1, false}).canAnalyseAgain());
  EXPECT_FALSE((ReframeStatus{2, 1, true}).canAnalyseAgain());
  EXPECT_FALSE((ReframeStatus{2, 2, false}).canAnalyseAgain());
  EXPECT_FALSE((ReframeStatus{0, 0, false}).canAnalyseAgain());
  EXPECT_TRUE((ReframeStatus{2, 2, false}).allReady());
  EXPECT_FALSE((ReframeStatus{0, 0, false}).allReady());
}

TEST(CropOverlayChoice, EveryModeSelectionFlagPlanAndSplit) {
  MediaAsset wide;
  wide.id = "a";
  wide.width = 1920;
  wide.height = 1080;
  const ReelSegment plain{
      .id = "s", .assetId = "a", .startMs = 10'000, .endMs = 20'000, .cropX = 0.2, .cropY = 0.7};
  ReelSegment hand = plain;
  hand.manualCrop = true;
  const AutoReframeKeys plan = {{"s", keyPath(0.2, 0.8)}};
  const AutoReframeKeys emptyPath = {{"s", SharedList<CropKeyframe>()}};
  SplitScreenLayout layout;
  layout.ranges = {{2000, 4000}};
  layout.top.height = 0.5;
  layout.bottom.height = 0.5;
  layout.top.keyframes = SharedList<CropKeyframe>(std::vector<CropKeyframe>{{0, 0.1}});
  layout.bottom.keyframes = SharedList<CropKeyframe>(std::vector<CropKeyframe>{{0, 0.9}});
  const SplitLayouts splits = {{"s", layout}};
  using L = CropFrameLabel;
  struct Case {
    const char* what;
    ReframeMode mode;
    const ReelSegment* selected;
    AutoReframeKeys plan;
    int64_t position;
    CropOverlay overlay;
  };
  const Case cases[] = {
      {"face mode, no selection", ReframeMode::autoFace, nullptr, plan, 10'500, {}},
      {"plan not ready",
       ReframeMode::autoFace,
       &plain,
       {},
       10'500,
       {.label = L::notAnalysed, .movable = true}},
      {"plan with an empty path",
       ReframeMode::autoFaceMulti,
       &plain,
       emptyPath,
       10'500,
       {.label = L::notAnalysed, .movable = true}},
      {"plan sampled at the segment's time",
       ReframeMode::autoFace,
       &plain,
       plan,
       10'500,
       {.x = 0.5, .label = L::followsFaces, .movable = true}},
      {"flag on: its own centre",
       ReframeMode::autoFace,
       &hand,
       plan,
       10'500,
       {.x = 0.2, .y = 0.7, .label = L::manualPosition, .movable = true}},
      {"manual", ReframeMode::manual, &plain, plan, 10'500, {.x = 0.2, .y = 0.7, .movable = true}},
      {"center keeps the centre to draw",
       ReframeMode::center,
       &plain,
       {},
       0,
       {.x = 0.2, .y = 0.7, .movable = true}},
      {"fit, no selection", ReframeMode::fitBlack, nullptr, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto overlay =
        buildCropOverlay(reframeReel(c.mode, {plain}), &wide, c.selected, c.plan, {}, c.position);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(*overlay, c.overlay);
  }

  // A split at t (relative to the segment's start), and not at its range's
  // end.
  const Reel multi = reframeReel(ReframeMode::autoFaceMulti, {plain});
  const auto split = buildCropOverlay(multi, &wide, &plain, plan, splits, 12'000);
  ASSERT_TRUE(split);
  EXPECT_TRUE(split->split);
  EXPECT_FALSE(split->movable);
  ASSERT_EQ(split->panels.size(), 2U);
  EXPECT_LT(split->panels[0].left, split->panels[1].left);
  EXPECT_NEAR(split->panels[0].right - split->panels[0].left, 1.125 * 0.5 / (1920.0 / 1080), 1e-3);
  const auto atEnd = buildCropOverlay(multi, &wide, &plain, plan, splits, 14'000);
  EXPECT_FALSE(atEnd->split);
  EXPECT_EQ(atEnd->x, sampleCropKeyframes(plan.at("s"), 4000));
  // A hand-placed segment is never split.
  EXPECT_FALSE(buildCropOverlay(multi, &wide, &hand, plan, splits, 12'000)->split);

  // Without a source size there is no overlay.
  MediaAsset unknown = wide;
  unknown.width.reset();
  EXPECT_FALSE(buildCropOverlay(multi, &unknown, &plain, plan, splits, 0));
  unknown.width = 0;
  EXPECT_FALSE(buildCropOverlay(multi, &unknown, &plain, plan, splits, 0));
  EXPECT_FALSE(buildCropOverlay(multi, nullptr, &plain, plan, splits, 0));
}

TEST(CropOverlayChoice, BadgeTexts) {
  const auto texts = AppLocalizations::forLocale("en");
  const auto r = ReelAspect::portrait9x16;
  EXPECT_EQ(cropFrameLabelText(CropFrameLabel::followsFaces, r, texts),
            texts.segmentFollowsFaces("9:16"));
  EXPECT_EQ(cropFrameLabelText(CropFrameLabel::none, r, texts), std::nullopt);
  EXPECT_EQ(reframeBadgeText(ReframeMode::autoFace, r, "given", true, texts), "given");
  EXPECT_EQ(reframeBadgeText(ReframeMode::manual, r, std::nullopt, true, texts),
            texts.segmentDragToPosition("9:16"));
  EXPECT_EQ(reframeBadgeText(ReframeMode::center, r, std::nullopt, false, texts), "9:16");
  EXPECT_EQ(reframeBadgeText(ReframeMode::fitBlack, r, std::nullopt, false, texts),
            reframeModeLabel(ReframeMode::fitBlack) + " • 9:16");
}

}  // namespace
}  // namespace tandrel
