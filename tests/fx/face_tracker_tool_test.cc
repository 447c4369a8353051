// FaceTrackerTool over the fake tracker of the fixtures: command line,
// progress, error lines, unreadable results and cancel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/app_failure.h"
#include "fx/face_tracker_tool.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

// Runs FaceTrackerTool against a fake program whose behaviour each test describes as a JSON plan.
// The plan travels through an environment variable to the child process; its stderr lines come
// back as progress or as the reason of a failure, and its stdout is parsed into FaceTrackData. The
// current texts are shared by the whole process, so the fixture switches them to English for the
// expected messages and puts the earlier ones back in its destructor.
class FaceTrackerToolTest : public ::testing::Test {
 protected:
  // The initialiser runs before the body, so previous_ holds the texts from before the switch.
  FaceTrackerToolTest() : previous_(currentTexts()) {
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  ~FaceTrackerToolTest() override { setCurrentTexts(previous_); }

  // Runs the fake with the plan, which TANDREL_FAKE_FACETRACK carries.
  FaceTrackData run(const Json& plan, int64_t start = 5000, int64_t end = 10000,
                    std::vector<double>* progress = nullptr) {
    // Must outlive the track call below, because the child process takes its plan from the
    // environment.
    testing::ScopedEnv env("TANDREL_FAKE_FACETRACK", plan.dump());
    return tool_.track(video_, start, end, [progress](double f) {
      if (progress) progress->push_back(f);
    });
  }

  // Returns a copy of the thrown F so that the caller can inspect it. Other exception types pass
  // through and fail the test; F must be constructible from a string for the fallback after
  // ADD_FAILURE.
  template <class F>
  static F failureOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const F& failure) {
      return failure;
    }
    ADD_FAILURE() << "no failure";
    return F("none");
  }

  AppLocalizations previous_;
  testing::TempDir dir_;
  // Built from dir_, so it must be declared after it: members are initialised in declaration
  // order.
  std::string video_ = (dir_ / "clip.mp4").string();
  FaceTrackerTool tool_{
      testing::locatorWith({{Tool::facetrack, testing::fixturePath("bin/facetrack").string()}}),
      ProcessRunner()};
};

TEST_F(FaceTrackerToolTest, PassesTheTenArgumentsAndReadsTheDocument) {
  EXPECT_EQ(faceTrackerArguments("/usr/bin/ffmpeg", 5000, 10000, "/v/a b.mp4"),
            (std::vector<std::string>{"--ffmpeg", "/usr/bin/ffmpeg", "--start", "5000", "--end",
                                      "10000", "--fps", "3.0", "--progress", "/v/a b.mp4"}));
  const auto log = dir_ / "runs.jsonl";
  testing::ScopedEnv logEnv("TANDREL_FAKE_FACETRACK_LOG", log.string());
  const FaceTrackData data = run({{"faces", 2}});
  EXPECT_EQ(data.startMs, 5000);
  EXPECT_EQ(data.endMs, 10000);
  // 5000 ms at 3 samples a second make 15 steps, and both ends are sampled, which gives 16.
  EXPECT_EQ(data.samples.size(), 16U);
  EXPECT_EQ(data.samples[3].faces.size(), 2U);
  // Parsing the whole log as one JSON value also checks that the program ran just once.
  const Json logged = Json::parse(testing::readFile(log));
  ASSERT_EQ(logged["argv"].size(), 10U);
  EXPECT_EQ(logged["argv"][7], "3.0");
  EXPECT_EQ(logged["argv"][9], video_);
}

TEST_F(FaceTrackerToolTest, ReportsProgressLinesInOrder) {
  std::vector<double> progress;
  run({{"stderr",
        {"progress tMs=7500", "  progress tMs=7500\t", "progress tMs=12000", "progress tMs=abc",
         "progress tMs=", "progress tMs=-1", "xprogress tMs=6000",
         "progress tMs=99999999999999999999", "progress tMs=0"}},
       {"stdout",
        "{\"version\":1,\"width\":1,\"height\":1,\"startMs\":5000,\"endMs\":10000,"
        "\"fps\":3.0,\"samples\":[]}"}},
      5000, 10000, &progress);
  // Fractions are (tMs - 5000) / 5000 held to 0..1: 7500 gives 0.5, 12000 gives 1.0 and 0 gives
  // 0.0. The number too large for 64 bits counts as 1.0, while abc, the empty value, -1 and the
  // xprogress line report nothing. A later, smaller time may lower the value.
  EXPECT_EQ(progress, (std::vector<double>{0.5, 0.5, 1.0, 1.0, 0.0}));

  // Without a callback the lines are only read.
  testing::ScopedEnv env("TANDREL_FAKE_FACETRACK", "{}");
  EXPECT_EQ(tool_.track(video_, 0, 1000).samples.size(), 4U);
}

// The last line with a known facetrack message decides, even when padded with spaces or followed
// by other output such as "bye". Lines without the prefix and unknown reasons give the general
// message.
TEST_F(FaceTrackerToolTest, FailedRunsTakeTheLastTrackerLine) {
  const AppLocalizations& t = currentTexts();
  const struct {
    std::vector<std::string> stderr;
    std::string message;
  } cases[] = {
      {{"facetrack: no video frames in range", "facetrack: cannot read video: x.mp4"},
       t.faceAnalysisVideoMissing()},
      {{"facetrack: cannot read video", "  facetrack: no video frames in range  ", "bye"},
       t.faceAnalysisRangeOutsideVideo()},
      {{"facetrack: cannot start ffmpeg: /no/ffmpeg"}, t.faceAnalysisFfmpegStartFailed()},
      {{"facetrack: ffmpeg failed (exit 1): moov atom not found"}, t.faceAnalysisDecodeFailed()},
      {{"facetrack: cannot load face model"}, t.faceAnalysisFailed()},
      {{"Segmentation fault", "no video frames"}, t.faceAnalysisFailed()},
      {{}, t.faceAnalysisFailed()},
  };
  for (const auto& c : cases) {
    const auto failure = failureOf<ProcessFailure>([&] {
      run({{"stderr", c.stderr}, {"stdout", ""}, {"exit", 5}});
    });
    EXPECT_EQ(failure.message(), c.message) << ::testing::PrintToString(c.stderr);
    EXPECT_EQ(failure.exitCode(), 5);
    // The details keep the whole stderr, not just the line that chose the message.
    EXPECT_EQ(failure.details().value_or("<none>"), testing::joinedText(c.stderr, "\n"));
  }
}

TEST_F(FaceTrackerToolTest, UnreadableResultsAndBadRanges) {
  const std::string unreadable = currentTexts().faceAnalysisResultUnreadable();
  const struct {
    std::string stdout;
    std::string details;
  } cases[] = {
      {"", "facetrack: output bukan JSON ("},
      {"[]", "facetrack: output bukan objek JSON"},
      {"{\"version\":3}", "facetrack: versi output tidak dikenal (3)"},
  };
  for (const auto& c : cases) {
    const auto failure = failureOf<ProcessFailure>([&] { run({{"stdout", c.stdout}}); });
    EXPECT_EQ(failure.message(), unreadable) << c.stdout;
    // Only the start is compared, since the first case goes on with text from the JSON parser.
    EXPECT_EQ(failure.details().value_or("").rfind(c.details, 0), 0U) << *failure.details();
  }

  // The range is checked before any program is looked up.
  const FaceTrackerTool nothing(testing::locatorWith({{Tool::facetrack, "/nonexistent/ft"},
                                                      {Tool::ffmpeg, "/nonexistent/ffmpeg"}}),
                                ProcessRunner());
  // An empty range is refused, while 5000 to 5001 passes the check and fails at the lookup
  // instead; the two together prove the order.
  const auto invalid = failureOf<ValidationFailure>([&] { nothing.track(video_, 5000, 5000); });
  EXPECT_EQ(invalid.message(), "Invalid analysis range (5000\u20135000)");
  EXPECT_THROW(nothing.track(video_, 5000, 5001), BinaryNotFoundFailure);
  EXPECT_THROW(nothing.toolPath(), BinaryNotFoundFailure);
}

TEST_F(FaceTrackerToolTest, CancelStopsTheProgram) {
  // The process id makes the name unique, so the search at the end cannot find a tracker started
  // by another test run.
  const std::string marker = "cancel-" + std::to_string(::getpid()) + ".mp4";
  video_ = (dir_ / marker).string();
  testing::ScopedEnv env("TANDREL_FAKE_FACETRACK",
                         R"({"stderr":["progress tMs=6000"],"hang":true})");
  CancelToken cancel;
  std::atomic<bool> started = false;
  // Waits for the first progress callback, so the cancel meets a program that is already running.
  // The plan must therefore yield a progress line, or this loop would not end.
  std::thread canceller([&] {
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel.cancel();
  });
  EXPECT_THROW(tool_.track(
                   video_, 5000, 10000, [&](double) { started = true; }, cancel),
               CancelledFailure);
  // The thread must be joined before it goes out of scope, or std::terminate is called;
  // EXPECT_THROW, unlike ASSERT_THROW, goes on to this line after a mismatch.
  canceller.join();
  // By the time track has thrown, the child must be gone, not merely told to stop.
  EXPECT_EQ(testing::processWithArguments("facetrack", marker), std::nullopt);
}

}  // namespace
}  // namespace tandrel
