/*
 * Checks the steps that turn video frames into colour settings: grabbing and caching the playhead
 * frame, automatic levels, picking a colour into a node's qualifier and matching a reference
 * photo. Most tests run ffmpeg on small generated media, with shell scripts in its place where a
 * run has to be counted or must fail. The picking tests feed made-up two-colour frames instead, so
 * the expected colour can be worked out exactly. Asynchronous calls go through await(), which runs
 * the main loop until their callback delivers, and a test then compares the result with the
 * controller's composition and undo count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "color/auto_levels.h"
#include "color/color_math.h"
#include "color/color_stats.h"
#include "color/crop_rect.h"
#include "color/grade_pass.h"
#include "color_test_support.h"
#include "core/app_failure.h"
#include "core/main_loop.h"
#include "editor/color/playhead_frame.h"
#include "editor/color/qualifier_sample.h"
#include "editor/color/reference_grade.h"
#include "editor/color/segment_levels.h"
#include "l10n/current_texts.h"
#include "support/grade_fixtures.h"
#include "timeline/color_studio_controller.h"
#include "timeline/placed_segment.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace color_frame_logic_test {

namespace fs = std::filesystem;
using testing::assetAt;
using testing::assetLookup;

// Turns a callback-style call into a plain return value. The callback writes to a local variable,
// so it must arrive before this function returns. It may also come while start() is still running,
// as the loop's condition then holds from the outset. The limit is 60 seconds.
template <class T>
Result<T> await(const std::function<void(std::function<void(Result<T>)>)>& start) {
  std::optional<Result<T>> outcome;
  start([&](Result<T> r) { outcome.emplace(std::move(r)); });
  EXPECT_TRUE(runMainLoopUntil([&] { return outcome.has_value(); }, 60000));
  return std::move(*outcome);
}

class ColorFrameLogicTest : public ::testing::Test {
 protected:
  // Failure messages are compared as text, so the language is fixed here and does not depend on
  // the machine.
  ColorFrameLogicTest() { setCurrentTexts(AppLocalizations::forLocale("en")); }

  testing::TempDir dir_;
};

TEST_F(ColorFrameLogicTest, PlayheadFrameIsCachedPerFileStepAndWidth) {
  const auto clip = testing::makeLandscapeClip(dir_);
  const auto log = dir_ / "runs";
  // The script adds a line to the log for each run, so lineCount(log) tells whether a frame came
  // from the cache or from ffmpeg.
  const auto ffmpeg = testing::countingFfmpeg(dir_, log);
  auto cache = std::make_shared<FrameCache>();
  // The cut starts at 200 ms in the source, so playhead 100 is source time 300, and the two scales
  // cannot be mixed up unnoticed.
  auto controller =
      testing::makeController({testing::seg("s1", 200, 1000, SegmentType::clip, "a1")});
  const auto grab = [&](const AssetLookup& assets, int64_t playhead, int width = 240) {
    return await<std::optional<PlayheadFrame>>([&](auto done) {
      grabPlayheadFrame(*controller, assets, ffmpeg, cache, playhead, width, done);
    });
  };

  // Nothing to grab: unknown asset, missing file.
  EXPECT_EQ(grab(assetLookup({}), 100).value(), std::nullopt);
  EXPECT_EQ(grab(assetLookup({{"a1", assetAt("a1", dir_ / "gone.mp4")}}), 100).value(),
            std::nullopt);
  EXPECT_EQ(testing::lineCount(log), 0);

  const auto assets = assetLookup({{"a1", assetAt("a1", clip)}});
  const auto first = grab(assets, 100).value();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->frame.width, 240);
  // A width of 240 at 160 × 90 gives a height of 135, which is rounded up to the even number 136.
  EXPECT_EQ(first->frame.height, 136);
  EXPECT_EQ(first->context.sourceMs, 300);
  EXPECT_EQ(first->context.segment.id, "s1");
  EXPECT_DOUBLE_EQ(first->context.sourceAspect, 160.0 / 90);
  // The key is the file, the source time in steps of 100 ms and the width: 300 ms is step 3.
  EXPECT_EQ(cache->key, clip.string() + "@3@240");
  // The same 100 ms step reuses the frame; another step or width grabs.
  EXPECT_EQ(grab(assets, 150).value()->frame, first->frame);
  EXPECT_EQ(testing::lineCount(log), 1);
  // Width 480 at the same time is the second run. Playhead 500, source time 700, is the third,
  // because the cache holds one frame and its key is now another.
  grab(assets, 100, 480);
  grab(assets, 500);
  EXPECT_EQ(testing::lineCount(log), 3);

  // A failed grab keeps the cached frame and key.
  const auto failing = std::make_shared<FfmpegService>(
      testing::locatorWith({{Tool::ffmpeg, testing::script(dir_, "failing", "exit 1")}}));
  // A copy of the whole cache, taken before the call, since the grab works on the shared one.
  // Playhead 800 is outside the cached step, so ffmpeg is really run and fails.
  const auto kept = *cache;
  const auto failed = await<std::optional<PlayheadFrame>>(
      [&](auto done) { grabPlayheadFrame(*controller, assets, failing, cache, 800, 240, done); });
  EXPECT_FALSE(failed.ok());
  // Key and frame must stay a pair. A new key beside the old frame would make the next grab at
  // that time return the wrong picture.
  EXPECT_EQ(cache->key, kept.key);
  EXPECT_EQ(cache->frame, kept.frame);

  // No placements: nothing.
  auto empty = testing::makeController({});
  EXPECT_EQ(await<std::optional<PlayheadFrame>>([&](auto done) {
              grabPlayheadFrame(*empty, assets, ffmpeg, cache, 0, 240, done);
            }).value(),
            std::nullopt);
}

TEST_F(ColorFrameLogicTest, SourceAspectAndPlacementUnderTheTime) {
  struct Case {
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    double aspect;
  };
  // A missing width counts as 16 and a missing height as 9, each on its own: 1080 without a height
  // gives 1080 / 9 = 120. A height of 0 is raised to 1, which avoids dividing by zero, and 4000000
  // is lowered to 1048576.
  for (const Case& c : {Case{1920, 1080, 1920.0 / 1080}, Case{std::nullopt, std::nullopt, 16.0 / 9},
                        Case{1080, std::nullopt, 120}, Case{100, 0, 100},
                        Case{std::nullopt, 4000000, 16.0 / 1048576}}) {
    MediaAsset asset;
    asset.width = c.width;
    asset.height = c.height;
    EXPECT_DOUBLE_EQ(sourceAspectOf(asset), c.aspect);
  }

  ReelComposition composition;
  composition = testing::withSettings(composition, "b", [](SegmentSettings& s) {
    s.transition = TransitionType::dissolve;
    s.transitionMs = 400;
  });
  auto controller = testing::makeController(
      {testing::seg("a", 0, 2000), testing::seg("b", 0, 2000)}, composition);
  const TimelineLayout& layout = controller->layout();
  ASSERT_EQ(layout.placements.size(), 2U);
  const int64_t bStart = layout.placements[1].startMs;
  const int64_t overlap = layout.placements[1].overlapMs;
  // The checks below would be empty without a real overlap. With the full 400 ms, b starts at
  // 1600: 1999 still belongs to a, and 2000 is the first time that belongs to b.
  ASSERT_GT(overlap, 0);
  // Inside the transition the outgoing clip still counts.
  EXPECT_EQ(placementUnder(layout, bStart + overlap - 1)->segment.id, "a");
  EXPECT_EQ(placementUnder(layout, bStart + overlap)->segment.id, "b");
  // A time before the start falls to the first placement. Null is returned only by the layout that
  // has no placements.
  EXPECT_EQ(placementUnder(layout, -50)->segment.id, "a");
  EXPECT_EQ(placementUnder(TimelineLayout{}, 0), nullptr);
}

TEST_F(ColorFrameLogicTest, AutoLevelsStoreOneEditOrNothing) {
  const auto clip = testing::makeLandscapeClip(dir_);
  // Held by shared_ptr so that the end of the test can drop the last owner while a run is under
  // way.
  std::shared_ptr<TimelineController> controller =
      testing::makeController({testing::seg("s1", 0, 1000, SegmentType::clip, "a1")});
  // A copy, which stays valid after the controller has been reset below.
  const ReelSegment segment = controller->reel().segments.front();
  const MediaAsset asset = assetAt("a1", clip);
  const auto log = dir_ / "runs";

  // One grab of the eight fails: nothing changes.
  const auto failingOne = testing::countingFfmpeg(
      dir_, log, "case \"$*\" in *\"-ss 0.562 \"*) echo 'Invalid data' >&2; exit 1;; esac");
  const auto failed = await<void>(
      [&](auto done) { autoLevelsForSegment(controller, segment, asset, failingOne, done); });
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(controller->undoCount(), 0U);
  EXPECT_FALSE(controller->composition().segmentSettings("s1").hasLevels());

  // The eight times: in + trunc((j + 0.5) × (out − in) / 8).
  std::string runs = testing::readFile(log);
  for (const char* seek : {"-ss 0.062 ", "-ss 0.187 ", "-ss 0.312 ", "-ss 0.437 ", "-ss 0.562 ",
                           "-ss 0.687 ", "-ss 0.812 ", "-ss 0.937 "}) {
    EXPECT_THAT(runs, ::testing::HasSubstr(seek));
  }
  // Small frames are enough for statistics. In ffmpeg's scale filter, -2 keeps the aspect and
  // makes the height an even number.
  EXPECT_THAT(runs, ::testing::HasSubstr("scale=160:-2"));

  const auto ffmpeg = std::make_shared<FfmpegService>(testing::locatorWith());
  ASSERT_TRUE(await<void>([&](auto done) {
                autoLevelsForSegment(controller, segment, asset, ffmpeg, done);
              }).ok());
  // Six levels are stored, yet the user takes them back with one undo.
  EXPECT_EQ(controller->undoCount(), 1U);
  const auto& levels = controller->composition().segmentSettings("s1").levels;
  ASSERT_EQ(levels.size(), 6U);
  std::vector<std::vector<uint8_t>> frames;
  // Grabs the same eight frames again and computes the levels directly, so the comparison shows
  // that the right frames were used and that the levels were stored in order.
  for (int64_t t : {62, 187, 312, 437, 562, 687, 812, 937}) {
    frames.push_back(ffmpeg->grabRgbFrame(clip.string(), t, 160).bytes);
  }
  const auto expected = autoLevelsFromFrames(frames);
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(levels[i], expected[i]) << i;

  // Once the controller is gone the result is dropped without harm.
  std::weak_ptr<TimelineController> weak = controller;
  bool finished = false;
  // Started but not awaited: the controller goes before the main loop runs again, so the result
  // arrives when nobody owns it any more. The callback must still be called, or a caller would
  // wait for good.
  autoLevelsForSegment(controller, segment, asset, ffmpeg, [&](Result<void>) { finished = true; });
  controller.reset();
  EXPECT_TRUE(runMainLoopUntil([&] { return finished; }, 60000));
  // Shows that the run did not keep the controller alive through a reference of its own.
  EXPECT_TRUE(weak.expired());
}

TEST_F(ColorFrameLogicTest, PickedPointsMapThroughTheFraming) {
  const double wide = 16.0 / 9;
  const double tall = 9.0 / 16;
  // A 9:16 cut from a 16:9 picture keeps 81/256 of its width, about 0.316. Centred, it spans
  // roughly 0.342 to 0.658.
  const SourceRect centre = cropRectForAspect(0.5, 0.5, wide, tall);
  const double r = wide / tall;
  ReframeSettings keyed;
  keyed.mode = ReframeMode::center;  // counts as autoFace
  // The crop moves from the left edge to the right in one second. The framing below sits at 500
  // ms, halfway, so the crop is centred again.
  keyed.keyframes = {CropKeyframe{0, 0.0}, CropKeyframe{1000, 1.0}};
  keyed.y = 0.5;
  struct Case {
    const char* what;
    FrameFraming framing;
    CanvasPoint point;
    std::optional<CanvasPoint> at;
  };
  // Points are fractions of the 9:16 output, and the result is a fraction of the source picture.
  // An empty result means that the point shows no picture.
  const auto framing = [&](ReframeMode mode, std::optional<ReframeSettings> reframe = std::nullopt,
                           double cropX = 0.5) {
    FrameFraming f;
    f.mode = mode;
    f.reframe = std::move(reframe);
    f.cropX = cropX;
    f.sourceMs = 500;
    f.outputAspect = tall;
    return f;
  };
  for (const Case& c : {
           Case{"fitBlack, the middle", framing(ReframeMode::fitBlack), {0.5, 0.5}, {{0.5, 0.5}}},
           Case{"fitBlack, on the picture",
                framing(ReframeMode::fitBlack),
                {0.2, 0.45},
                {{0.2, (0.45 - (1 - 1 / r) / 2) * r}}},
           Case{"fitBlur, on the bars", framing(ReframeMode::fitBlur), {0.5, 0.1}, std::nullopt},
           Case{"centre crop",
                framing(ReframeMode::center, std::nullopt, 0.0),
                {0, 0.5},
                {{centre.left, 0.5}}},
           Case{"manual crop at the left",
                framing(ReframeMode::manual, std::nullopt, 0.0),
                {1, 0},
                {{cropRectForAspect(0, 0.5, wide, tall).right, 0}}},
           Case{"crop keys at 500 ms",
                framing(ReframeMode::autoFace, keyed),
                {0.5, 0.5},
                {{0.5, 0.5}}},
       }) {
    const auto at = framePointOf(c.point, c.framing, wide);
    // Stops before the values are read when just one side has a point.
    ASSERT_EQ(at.has_value(), c.at.has_value()) << c.what;
    if (at) {
      EXPECT_NEAR(at->x, c.at->x, 1e-9) << c.what;
      EXPECT_NEAR(at->y, c.at->y, 1e-9) << c.what;
    }
  }
  // A placement without reframe settings takes the reel's mode; its own
  // mode center counts as autoFace.
  PlacedSegment placement;
  placement.segment = testing::seg("s", 0, 1000);
  EXPECT_EQ(framingOf(placement, ReframeMode::fitBlack, tall, 0).mode, ReframeMode::fitBlack);
  placement.settings.reframe = keyed;
  EXPECT_EQ(framingOf(placement, ReframeMode::fitBlack, tall, 0).mode, ReframeMode::autoFace);
}

// A colour studio over a one-clip reel, with frames made up by the test.
class QualifierSampleTest : public ColorFrameLogicTest {
 protected:
  // Puts one grade graph on the clip and another on the timeline, then points the studio at one of
  // them. Calling it again starts over with a new controller and studio, so nodes, selection and
  // undo count from before do not carry over.
  void open(GradeGraph clipGraph, ColorTarget target = ColorTarget::clip,
            GradeGraph timelineGraph = {}) {
    ReelComposition composition;
    composition.gradeGraph = timelineGraph;
    composition = testing::withSettings(composition, "s1",
                                        [&](SegmentSettings& s) { s.gradeGraph = clipGraph; });
    Reel reel;
    controller_ = testing::makeController({testing::seg("s1", 0, 1000, SegmentType::clip, "a1")},
                                          composition);
    studio_ = std::make_shared<ColorStudioController>(*controller_);
    studio_->setTarget(target);
  }
  // Picks at the point from a 160 × 90 frame whose left half has one colour
  // and whose right half another.
  Result<void> pick(CanvasPoint point, Rgb left = {0.9, 0.5, 0.1}, Rgb right = {0.1, 0.3, 0.8}) {
    const PlacedSegment placement = controller_->layout().placements.front();
    // Stands in for the ffmpeg grab. It ignores the path and the time, so clip.mp4 need not exist,
    // and it takes the width the sampler asks for, with 9/16 of it as the height.
    const FrameGrab grab = [left, right](const std::string&, std::optional<int64_t>, int width) {
      RgbFrame frame;
      frame.width = width;
      frame.height = width * 9 / 16;
      for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < width; ++x) {
          const Rgb& c = x < width / 2 ? left : right;
          // Frames hold bytes, so a colour loses precision on the way: 0.5 becomes 128, which
          // reads back as about 0.502. The expected values are rounded by byte() in the same
          // manner.
          frame.bytes.insert(frame.bytes.end(), {static_cast<uint8_t>(std::lround(c.r * 255)),
                                                 static_cast<uint8_t>(std::lround(c.g * 255)),
                                                 static_cast<uint8_t>(std::lround(c.b * 255))});
        }
      }
      return frame;
    };
    return await<void>([&](auto done) {
      sampleQualifierColor(studio_, placement, assetAt("a1", dir_ / "clip.mp4"), point, 400, grab,
                           done);
    });
  }
  // Reads the grade at 400 ms, the same time pick() samples. It returns a copy, so a test must
  // call it again after a change, and it throws for an unknown id so that the test fails with the
  // name.
  GradeNode nodeNamed(const std::string& id) const {
    for (const GradeNode& node : studio_->gradeFor(400).nodes) {
      if (node.id == id) return node;
    }
    throw std::runtime_error("no node " + id);
  }
  static Rgb byte(const Rgb& c) {
    return {std::round(c.r * 255) / 255.0, std::round(c.g * 255) / 255.0,
            std::round(c.b * 255) / 255.0};
  }

  // The studio refers to the controller, so it is declared after it and destroyed first.
  std::shared_ptr<TimelineController> controller_;
  std::shared_ptr<ColorStudioController> studio_;
};

TEST_F(QualifierSampleTest, TheSelectedNodesQualifierTakesTheSampledColour) {
  PrimaryGrade warm;
  warm.temperature = 0.5;
  PrimaryGrade dark;
  dark.exposure = -1;
  // The middle of three nodes, already holding a window, a full-circle hue width and a softness.
  // Each of these shows what picking keeps and what it replaces.
  GradeNode selected = testing::gradeNode("n2", PrimaryGrade{});
  selected.mask = NodeMask{};
  selected.mask->window = PowerWindow{};
  selected.mask->qualifier = ColorQualifier{};
  selected.mask->qualifier->hueWidth = 360;
  selected.mask->qualifier->softness = 0.3;
  const GradeGraph graph{
      {testing::gradeNode("n1", warm), selected, testing::gradeNode("n3", dark)}};
  open(graph);
  studio_->selectNode("n2");
  studio_->setPickingColor(true);
  const auto undo = controller_->undoCount();

  // 9:16 reel, centre crop: the picture's middle third; x 0.2 is the left half.
  ASSERT_TRUE(pick({0.2, 0.5}).ok());
  // The colour the selected node receives: the frame's colour after n1, which comes before it.
  // Sampling the raw frame or the finished picture would give a qualifier that misses the colour
  // when n2 is applied.
  const Rgb seen =
      lutRunsTransform(GradeGraph{{testing::gradeNode("n1", warm)}})(byte({0.9, 0.5, 0.1}));
  const ColorQualifier q = *nodeNamed("n2").mask->qualifier;
  EXPECT_NEAR(q.hue, rgbToHsl(seen).h, 1e-9);  // n1 counts, n3 does not
  EXPECT_EQ(q.hueWidth, 40);                   // 360 becomes 40
  // The range reaches 0.25 below and 0.35 above the sampled saturation and is clamped to 0..1, as
  // a strong or weak colour would push it past the ends. Brightness gets 0.3 either way.
  EXPECT_NEAR(q.satLow, clamp01(rgbToHsl(seen).s - 0.25), 1e-9);
  EXPECT_NEAR(q.satHigh, clamp01(rgbToHsl(seen).s + 0.35), 1e-9);
  EXPECT_NEAR(q.lumLow, clamp01(luma(seen) - 0.3), 1e-9);
  EXPECT_NEAR(q.lumHigh, clamp01(luma(seen) + 0.3), 1e-9);
  EXPECT_EQ(q.softness, 0.3);
  EXPECT_TRUE(nodeNamed("n2").mask->window);  // the window stays
  EXPECT_EQ(nodeNamed("n3"), graph.nodes[2]);
  EXPECT_FALSE(studio_->pickingColor());
  // Hue, ranges and width are stored as one edit.
  EXPECT_EQ(controller_->undoCount(), undo + 1);

  // The right half gives the other colour; an unmasked node gets a mask.
  open(GradeGraph{{testing::gradeNode("n1", PrimaryGrade{})}});
  studio_->selectNode("n1");
  // 0.8 across the crop is about 0.595 of the picture, past the middle and so in the right half.
  ASSERT_TRUE(pick({0.8, 0.5}).ok());
  const auto fresh = nodeNamed("n1").mask;
  ASSERT_TRUE(fresh && fresh->qualifier);
  EXPECT_NEAR(fresh->qualifier->hue, rgbToHsl(byte({0.1, 0.3, 0.8})).h, 1e-9);
  // A new qualifier has a width of 60. Only the full circle of the first case was narrowed to 40.
  EXPECT_EQ(fresh->qualifier->hueWidth, 60);
  EXPECT_FALSE(fresh->window);
}

TEST_F(QualifierSampleTest, TimelineTargetSamplesTheClipGradedColour) {
  PrimaryGrade cool;
  cool.temperature = -0.6;
  const GradeGraph clipGraph{{testing::gradeNode("c1", cool)}};
  // The timeline's grade works on clips that already have their own grade, and t1 itself is
  // neutral, so any change in the sampled colour comes from the clip's graph.
  open(clipGraph, ColorTarget::timeline, GradeGraph{{testing::gradeNode("t1", PrimaryGrade{})}});
  studio_->selectNode("t1");
  ASSERT_TRUE(pick({0.2, 0.5}).ok());
  const Rgb seen = lutRunsTransform(clipGraph)(byte({0.9, 0.5, 0.1}));
  EXPECT_NEAR(nodeNamed("t1").mask->qualifier->hue, rgbToHsl(seen).h, 1e-9);
}

TEST_F(QualifierSampleTest, APointOnTheBarsChangesNothing) {
  open(GradeGraph{{testing::gradeNode("n1", PrimaryGrade{})}});
  // Switching the reel to bars is an edit itself, so the composition to compare with is read after
  // it.
  controller_->commitReel([&] {
    Reel reel = controller_->reel();
    reel.reframe = ReframeMode::fitBlack;
    return reel;
  }());
  studio_->selectNode("n1");
  studio_->setPickingColor(true);
  const auto before = controller_->composition();
  // 0.05 is above the picture, which starts at 0.342. The pick still succeeds, as a miss is not an
  // error, and picking stays on so that the user can try again.
  ASSERT_TRUE(pick({0.5, 0.05}).ok());
  EXPECT_EQ(controller_->composition(), before);
  EXPECT_TRUE(studio_->pickingColor());
  // The same mode picks on the picture itself.
  ASSERT_TRUE(pick({0.5, 0.5}).ok());
  EXPECT_TRUE(nodeNamed("n1").mask);
}

TEST_F(ColorFrameLogicTest, ReferenceGradeReadsPhotoAndFramesAndCopiesThePhoto) {
  const auto& texts = currentTexts();
  // The ending is compared without regard to case. A name such as .png is a hidden file without an
  // ending and is refused like one that has none.
  for (const auto& [path, ok] : std::vector<std::pair<std::string, bool>>{{"/p/a.JPG", true},
                                                                          {"/p/a.jpeg", true},
                                                                          {"b.Png", true},
                                                                          {"c.webp", true},
                                                                          {"d.tif", false},
                                                                          {"/p/noext", false},
                                                                          {"/p/.png", false}}) {
    EXPECT_EQ(isSupportedPhotoPath(path), ok) << path;
  }

  const auto clip = testing::makeLandscapeClip(dir_);
  testing::makeMedia(
      {"-f", "lavfi", "-i", "color=c=0x3366cc:size=64x48:duration=1", "-frames:v", "1"},
      dir_ / "photo.png");
  testing::makeMedia({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=1:duration=1", "-frames:v",
                      "1", "-c:v", "libwebp"},
                     dir_ / "photo.webp");
  auto controller =
      testing::makeController({testing::seg("s1", 0, 1000, SegmentType::clip, "a1"),
                               testing::seg("s2", 0, 1000, SegmentType::clip, "gone")});
  const auto assets =
      assetLookup({{"a1", assetAt("a1", clip)}, {"gone", assetAt("gone", dir_ / "gone.mp4")}});
  const auto spots = matchSpots(*controller, assets);
  // Three spots from the one usable clip. The first is 1000 / 6 = 166.7, the middle of the first
  // third, rounded to 167 and not cut off as the times for automatic levels are.
  ASSERT_EQ(spots.size(), 3U);  // the second clip's file is missing
  EXPECT_EQ(spots[0].sourceMs, 167);
  EXPECT_EQ(spots[0].matrix, std::nullopt);

  const FfmpegService ffmpeg(testing::locatorWith());
  const fs::path project = dir_ / "project";
  fs::create_directories(project);
  ReferenceGradeJob job;
  job.photoPath = (dir_ / "photo.png").string();
  job.spots = spots;
  // A function and not a path, so the job can ask for the folder itself and cope when there is
  // none.
  job.projectFolder = [&] { return std::optional(project.string()); };
  job.nowMs = 1234;
  const PhotoMatch match = runReferenceGrade(ffmpeg, job);
  EXPECT_EQ(match.photo, (project / "cache" / "grade" / "ref_1234.png").string());
  EXPECT_TRUE(fs::is_regular_file(match.photo));
  EXPECT_EQ(match.strength, 1);
  // A single-colour photo: spreads 0 and the nine quantiles in one bin.
  for (double s : match.target.spreads) EXPECT_LT(s, 0.01);
  // The photo has one colour, so its lowest and highest quantile nearly coincide. The clip's
  // frames vary, hence the spread above 1 on the source side.
  EXPECT_LT(match.target.quantiles[8] - match.target.quantiles[0], 0.1);
  EXPECT_GT(match.source.spreads[0], 1);

  // A second copy at the same time gets a free name; WebP reads too.
  job.photoPath = (dir_ / "photo.webp").string();
  // Same time but another ending, so the names do not clash. The PNG after it does meet the first
  // copy and becomes "ref_1234 (2).png" instead of overwriting it, as an earlier grade may still
  // point there.
  EXPECT_EQ(runReferenceGrade(ffmpeg, job).photo,
            (project / "cache" / "grade" / "ref_1234.webp").string());
  job.photoPath = (dir_ / "photo.png").string();
  EXPECT_EQ(runReferenceGrade(ffmpeg, job).photo,
            (project / "cache" / "grade" / "ref_1234 (2).png").string());
  // Without the project the photo's own path is stored.
  job.projectFolder = [] { return std::optional<std::string>(); };
  EXPECT_EQ(runReferenceGrade(ffmpeg, job).photo, job.photoPath);
  // A folder lookup that throws is treated like a missing project: the copy is a convenience, and
  // its failure must not cost the user the match.
  job.projectFolder = []() -> std::optional<std::string> { throw std::runtime_error("db"); };
  EXPECT_EQ(runReferenceGrade(ffmpeg, job).photo, job.photoPath);
  // A plain file stands where the project folder should be, so no folders can be made below it.
  // The copy reports this with an empty result and does not throw.
  testing::writeFile(dir_ / "blocked", "a file where the folder should be");
  EXPECT_EQ(copyReferencePhoto((dir_ / "blocked").string(), job.photoPath, 1), std::nullopt);

  // Returns the message of a ValidationFailure, or a fixed text when the job succeeds. An
  // exception of another type passes through and fails the test.
  const auto failsWith = [&](const ReferenceGradeJob& j) {
    try {
      runReferenceGrade(ffmpeg, j);
    } catch (const ValidationFailure& failure) {
      return failure.message();
    }
    return std::string("no failure");
  };
  ReferenceGradeJob noFrames = job;
  noFrames.spots = {};
  EXPECT_EQ(failsWith(noFrames), texts.colorMatchNoFrames());
  // A spot whose file does not exist yields no frame, so the job ends with the same message as one
  // without spots.
  noFrames.spots = {MatchSpot{(dir_ / "photo.png").string() + ".missing", 0, std::nullopt, 0, 0}};
  EXPECT_EQ(failsWith(noFrames), texts.colorMatchNoFrames());
  ReferenceGradeJob unreadable = job;
  // The name has a supported ending but the content is no picture, so this failure comes from
  // reading the photo and not from the check of its name.
  testing::writeFile(dir_ / "broken.jpg", "no picture");
  unreadable.photoPath = (dir_ / "broken.jpg").string();
  EXPECT_EQ(failsWith(unreadable), texts.photoUnreadable());
}

}  // namespace color_frame_logic_test
}  // namespace tandrel
