// Scene-change detection: FFmpeg's arguments, the reading of its report, a
// real run on a clip of four shots, and splitting segments at the cuts.
#include "fx/scene_changes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/app_failure.h"
#include "core/ffmpeg_service.h"
#include "core/process_runner.h"
#include "scene_clip.h"
#include "support/test_support.h"
#include "timeline/segment_settings.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

// Exercises scene-change detection from the FFmpeg command line to the split segments.
// detectSceneChanges runs FFmpeg over a span and hands back its report, parseSceneCuts turns that
// into sorted source times in milliseconds, and splitSegmentAtCuts and pieceSettings divide a
// segment and its settings. Parsing and splitting are tested on literal data, while the fixture
// tests run a real process on a generated clip. Times found there are compared within the
// tolerance kFrameMs.
constexpr int64_t kFrameMs = 34;

// The end comes before the start in the parameter list: 90000 and 60000 give a seek to 60.000 and
// a duration of 30.000. With -ss ahead of -i, FFmpeg counts its reported times from the seek
// point, which is why parseSceneCuts needs the start as an offset.
TEST(SceneChangeArguments, SpanThresholdAndInput) {
  EXPECT_EQ(sceneChangeArguments("/media/a b.mp4", 90000, 60000, 6),
            (std::vector<std::string>{"-hide_banner", "-nostats", "-ss", "60.000", "-t", "30.000",
                                      "-i", "file:/media/a b.mp4", "-an", "-vf",
                                      "scale=320:-2,scdet=t=6.0", "-f", "null", "-"}));
  // A path that looks like a protocol stays a file.
  EXPECT_EQ(sceneChangeArguments("http://host/x", 1500, 250, 10)[7], "file:http://host/x");
  // Index 3 is the seek time, 5 the duration (1500 - 250 = 1250 ms) and 10 the filter chain, so a
  // new argument ahead of these shifts the checks.
  EXPECT_EQ(sceneChangeArguments("/a.mp4", 1500, 250, 10)[3], "0.250");
  EXPECT_EQ(sceneChangeArguments("/a.mp4", 1500, 250, 10)[5], "1.250");
  EXPECT_EQ(sceneChangeArguments("/a.mp4", 1500, 250, 10)[10], "scale=320:-2,scdet=t=10.0");
  EXPECT_EQ(sceneChangeArguments("/a.mp4", 1500, 250, 18)[10], "scale=320:-2,scdet=t=18.0");
}

TEST(ParseSceneCuts, Cases) {
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    // Milliseconds added to each reported time, which is in seconds: 2.4 with a start of 60000
    // becomes 62400.
    int64_t start;
    std::vector<int64_t> cuts;
  };
  const std::vector<Case> cases = {
      {"sorted and offset",
       {"[scdet @ 0x1] lavfi.scd.score: 29.3, lavfi.scd.time: 2.4", "frame=  240 fps=0.0",
        "[scdet @ 0x1] lavfi.scd.score: 12.1, lavfi.scd.time: 0.5", "Output #0, null"},
       60000,
       {60500, 62400}},
      {"rounded to the millisecond", {"lavfi.scd.time: 12.3456"}, 1000, {13346}},
      {"half a millisecond rounds away from zero", {"lavfi.scd.time: 0.0005"}, 0, {1}},
      {"whole seconds and no blank", {"lavfi.scd.time:6", "lavfi.scd.time:\t3.5"}, 0, {3500, 6000}},
      {"only the first value of a line", {"lavfi.scd.time: 1 lavfi.scd.time: 2"}, 0, {1000}},
      {"a tag without a number is passed over",
       {"lavfi.scd.time: none, lavfi.scd.time: 4"},
       0,
       {4000}},
      {"no report", {"frame=  240", "", "lavfi.scd.score: 3"}, 5000, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseSceneCuts(c.lines, c.start), c.cuts) << c.name;

  // A malformed number is an error even after a good line, unlike a tag followed by no number,
  // which is skipped. 1.2.3 must not be read as 1.2. The try block is there because the message is
  // checked too.
  try {
    (void)parseSceneCuts({"lavfi.scd.time: 2", "lavfi.scd.time: 1.2.3"}, 0);
    ADD_FAILURE() << "no error for 1.2.3";
  } catch (const SceneReportFormatError& error) {
    EXPECT_STREQ(error.what(), "Invalid double");
  }
  EXPECT_THROW((void)parseSceneCuts({"lavfi.scd.time: ."}, 0), SceneReportFormatError);
}

// The changes of the four-shot clip, found by both of FFmpeg's detectors.
class SceneDetectionTest : public ::testing::Test {
 protected:
  // The same start goes to both calls: the first seeks to it, the second adds it back to get
  // source times.
  std::vector<int64_t> cuts(int64_t start, int64_t end, double threshold) {
    return parseSceneCuts(detectSceneChanges(ffmpeg_, clip_.string(), end, start, threshold),
                          start);
  }

  // Must stay declared before clip_, whose initializer uses its path; members are initialized in
  // declaration order.
  testing::TempDir dir_;
  std::filesystem::path clip_ = testing::makeSceneClip(dir_.path());
  FfmpegService ffmpeg_{testing::locatorWith()};
};

TEST_F(SceneDetectionTest, FindsTheShotChangesOfTheClip) {
  const std::vector<int64_t> expected{2000, 3500, 6000};
  const auto found = cuts(0, 8000, kSceneThresholdDefault);
  // Stops the test on a wrong count, since the loop indexes both lists.
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(double(found[i]), double(expected[i]), double(kFrameMs)) << i;

  // FFmpeg's other detector, the scene score of select, marks the same
  // frames.
  std::vector<double> selected;
  ProcessRunOptions options;
  options.captureStdout = false;
  // metadata=print without a file writes to FFmpeg's log, hence stderr. The 9 skips the length of
  // "pts_time:", and atof stops at the first character that is not part of the number.
  options.onStderrLine = [&](const std::string& line) {
    const auto at = line.find("pts_time:");
    if (at != std::string::npos) selected.push_back(std::atof(line.c_str() + at + 9));
  };
  // select passes on only frames scoring above 0.3, so each printed time marks one change.
  ProcessRunner().run(ffmpeg_.ffmpegPath(),
                      {"-hide_banner", "-nostats", "-i", "file:" + clip_.string(), "-an", "-vf",
                       "select='gt(scene,0.3)',metadata=print", "-f", "null", "-"},
                      options);
  ASSERT_EQ(selected.size(), expected.size());
  // These times are in seconds and are compared with the detected cuts, not with the expected
  // ones.
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(selected[i] * 1000, double(found[i]), double(kFrameMs)) << i;
}

TEST_F(SceneDetectionTest, ASpanReportsSourceTimesAndLowerThresholdsFindMore) {
  // The change at 6000 lies on the end of the span and is not reported, which leaves two of the
  // three.
  const auto span = cuts(1000, 6000, kSceneThresholdDefault);
  ASSERT_EQ(span.size(), 2u);
  EXPECT_NEAR(double(span[0]), 2000, double(kFrameMs));
  EXPECT_NEAR(double(span[1]), 3500, double(kFrameMs));

  const auto many = cuts(0, 8000, kSceneThresholdMany).size();
  const auto medium = cuts(0, 8000, kSceneThresholdDefault).size();
  const auto few = cuts(0, 8000, kSceneThresholdFew).size();
  // Not strict, because neighbouring thresholds may find the same number of changes on so short a
  // clip.
  EXPECT_GE(many, medium);
  EXPECT_GE(medium, few);
  EXPECT_GE(few, 1u);
}

TEST_F(SceneDetectionTest, FailuresReachTheCaller) {
  // An FFmpeg that reports a change and then fails: nothing is read.
  const std::string failing = testing::script(
      dir_, "ffmpeg", "echo '[scdet] lavfi.scd.time: 1.5' >&2\necho 'broken input' >&2\nexit 1\n");
  const FfmpegService broken(testing::locatorWith({{Tool::ffmpeg, failing}}));
  EXPECT_THROW((void)detectSceneChanges(broken, clip_.string(), 8000, 0, 10), ProcessFailure);

  ToolLocator nowhere = testing::locatorWith();
  // The search path and the executable check both rule out a hit, so an FFmpeg installed on the
  // machine cannot make this pass.
  nowhere.environment = {{"PATH", dir_.path().string() + "/none"}};
  nowhere.isExecutable = [](const std::string&) { return false; };
  EXPECT_THROW((void)detectSceneChanges(FfmpegService(nowhere), clip_.string(), 8000, 0, 10),
               BinaryNotFoundFailure);
}

TEST(SplitSegmentAtCuts, Cases) {
  ReelSegment segment{.id = "s",
                      .assetId = "a",
                      .type = SegmentType::hook,
                      .startMs = 0,
                      .endMs = 10000,
                      .label = "Hook",
                      .cropX = 0.3,
                      .cropY = 0.6,
                      .manualCrop = true};
  struct Case {
    std::string name;
    std::vector<int64_t> cuts;
    int64_t minimum;
    std::vector<std::pair<int64_t, int64_t>> pieces;
  };
  // In the second case 5000 is only 1000 after the kept cut at 4000 and is dropped, 5600 is 1600
  // after it and stays, and 9000 would leave 1000 before the end and is dropped. A piece of
  // exactly the minimum length is allowed.
  const std::vector<Case> cases = {
      {"two cuts", {4000, 8000}, 1500, {{0, 4000}, {4000, 8000}, {8000, 10000}}},
      {"too close to the last kept cut, the next measured from it",
       {4000, 5000, 5600, 9000},
       1500,
       {{0, 4000}, {4000, 5600}, {5600, 10000}}},
      {"too close to the start or the end", {1000, 9000}, 1500, {{0, 10000}}},
      {"exactly the minimum", {1500, 8500}, 1500, {{0, 1500}, {1500, 8500}, {8500, 10000}}},
      {"outside the span", {-2000, 12000}, 500, {{0, 10000}}},
      {"no cut", {}, 500, {{0, 10000}}},
  };
  for (const Case& c : cases) {
    const auto pieces = splitSegmentAtCuts(segment, c.cuts, c.minimum);
    ASSERT_EQ(pieces.size(), c.pieces.size()) << c.name;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      EXPECT_EQ(pieces[k].startMs, c.pieces[k].first) << c.name << " " << k;
      EXPECT_EQ(pieces[k].endMs, c.pieces[k].second) << c.name << " " << k;
      // Only the first piece keeps the segment's id. The later ones need ids of their own,
      // distinct from each other, as checked below for the second and third.
      EXPECT_EQ(pieces[k].id == "s", k == 0) << c.name << " " << k;
      EXPECT_EQ(pieces[k].assetId, "a");
      EXPECT_EQ(pieces[k].type, SegmentType::hook);
      EXPECT_EQ(pieces[k].label, "Hook");
      EXPECT_EQ(pieces[k].cropX, 0.3);
      EXPECT_EQ(pieces[k].cropY, 0.6);
      EXPECT_TRUE(pieces[k].manualCrop);
    }
    if (pieces.size() > 2) {
      EXPECT_NE(pieces[1].id, pieces[2].id);
    }
  }
  // The default minimum is half a second.
  EXPECT_EQ(splitSegmentAtCuts(segment, {499, 9600}).size(), 1u);
  // Both cuts leave exactly 500 ms at their end of the segment; above, 499 and the 400 left after
  // 9600 fall short.
  EXPECT_EQ(splitSegmentAtCuts(segment, {500, 9500}).size(), 3u);
}

TEST(PieceSettings, TransitionHoldAndWholeSpanData) {
  SegmentSettings settings;
  settings.transition = TransitionType::fade;
  settings.holdMs = 700;
  settings.speedCurve = SpeedCurve::hero;
  settings.stabilization = StabilizationData{};
  settings.reversedPath = "/cache/reversed/a.mp4";
  settings.reversed = true;

  // An undivided segment keeps everything, even with the playback reset asked for by the last
  // argument.
  const SegmentSettings alone = pieceSettings(settings, 0, 1, true);
  EXPECT_EQ(alone, settings);

  // The arguments after the settings are the piece's index and the number of pieces. The
  // transition stays with the first piece and the hold with the last, so neither is repeated at
  // the inner cuts.
  const SegmentSettings first = pieceSettings(settings, 0, 3, false);
  const SegmentSettings middle = pieceSettings(settings, 1, 3, false);
  const SegmentSettings last = pieceSettings(settings, 2, 3, false);
  EXPECT_EQ(first.transition, TransitionType::fade);
  EXPECT_EQ(middle.transition, TransitionType::cut);
  EXPECT_EQ(first.holdMs, 0);
  EXPECT_EQ(middle.holdMs, 0);
  EXPECT_EQ(last.holdMs, 700);
  // Reversed pieces stay reversed but lose the reversed file and the stabilisation data, which
  // were made for the whole segment.
  for (const SegmentSettings& piece : {first, middle, last}) {
    EXPECT_EQ(piece.speedCurve, SpeedCurve::hero);
    EXPECT_FALSE(piece.reversedPath.has_value());
    EXPECT_FALSE(piece.stabilization.has_value());
    EXPECT_TRUE(piece.reversed);
  }
  // Forward pieces keep their stabilisation unless playback is reset.
  settings.reversed = false;
  EXPECT_TRUE(pieceSettings(settings, 1, 2, false).stabilization.has_value());
  // Resetting playback also drops the speed curve, which the pieces above kept without it.
  const SegmentSettings reset = pieceSettings(settings, 1, 2, true);
  EXPECT_FALSE(reset.stabilization.has_value());
  EXPECT_EQ(reset.speedCurve, SpeedCurve::none);
}

}  // namespace
}  // namespace tandrel
