// The segmentation service over scripted stand-ins for the segment helper:
// when it refuses, what it passes, how it reads progress and errors, and
// that a cancel ends the helper's whole process group.
#include "fx/segmentation_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/app_failure.h"
#include "core/app_settings.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "timeline/overlay_items.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Messages are compared with English literals, so the fixture sets the process-wide texts to
// English and puts the earlier ones back afterwards. Scripts, models and the argument log share
// one temporary folder per test.
class SegmentationServiceTest : public ::testing::Test {
 protected:
  SegmentationServiceTest() : previous_(currentTexts()) {
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  ~SegmentationServiceTest() override { setCurrentTexts(previous_); }

  // A stand-in helper running `body` after logging its arguments, one a
  // line, to args.txt; with `model`, an empty model file beside it.
  std::string helper(const std::string& body, bool model = true) {
    // The service looks for segment-models/modnet.onnx beside the program and asks only that it
    // exists, so an empty file is enough.
    if (model) {
      fs::create_directories(dir / "segment-models");
      testing::writeFile(dir / "segment-models" / "modnet.onnx", "");
    }
    // The redirection covers the whole loop, so each run replaces the log and args.txt holds the
    // last run's arguments. They are written before body starts, so they are there even when body
    // fails. A second call in the same test replaces the script.
    return testing::script(
        tmp, "segment",
        "for a in \"$@\"; do echo \"$a\"; done > '" + argLog.string() + "'\n" + body);
  }

  // Without a program there is no override for Tool::segment, which the tests use as the case of a
  // helper that can't be found.
  SegmentationService service(const std::optional<std::string>& program,
                              SegmentEngine engine = SegmentEngine::auto_) const {
    std::map<Tool, std::string> overrides;
    if (program) overrides[Tool::segment] = *program;
    return SegmentationService(testing::locatorWith(overrides), ProcessRunner(), engine);
  }

  bool helperRan() const { return fs::exists(argLog); }

  AppLocalizations previous_;
  testing::TempDir tmp;
  // dir is built from tmp and argLog from dir, so these three must stay in this order.
  fs::path dir = tmp.path();
  fs::path argLog = dir / "args.txt";
};

TEST_F(SegmentationServiceTest, ReasonsComeFromFilesAndRefuseTheRun) {
  const std::string noProgram = "The segment program wasn't found";
  const std::string noModel = "The MODNet engine isn't available in this build";
  const std::string visionOnly = "Apple Vision is only available on macOS";
  const std::string program = helper("exit 0", false);
  fs::create_directories(dir / "with-model");
  // This script needs a folder of its own: models are looked up beside the program, and the other
  // script must have none there.
  const std::string withModel = testing::script(tmp, "with-model/segment", "exit 0");
  fs::create_directories(dir / "with-model" / "segment-models");
  testing::writeFile(dir / "with-model" / "segment-models" / "modnet.onnx", "");

  // A stored name that is no engine reads as auto.
  const AppSettings stored = AppSettings::fromMap({{"segment_engine", "bogus"}}, "/tmp");
  EXPECT_EQ(stored.segmentEngine, SegmentEngine::auto_);

  struct Case {
    const char* name;
    std::optional<std::string> helper;
    SegmentEngine engine;
    std::optional<std::string> reason;
  };
  // The rows also fix which reason wins. Vision is refused before the program is looked for, and a
  // missing program is reported before a missing model.
  for (const Case& c : std::vector<Case>{
           {"helper and model", withModel, SegmentEngine::auto_, std::nullopt},
           {"helper and model, modnet", withModel, SegmentEngine::modnet, std::nullopt},
           {"helper only", program, SegmentEngine::auto_, noModel},
           {"helper only, modnet", program, SegmentEngine::modnet, noModel},
           {"neither", std::nullopt, SegmentEngine::auto_, noProgram},
           {"neither, modnet", std::nullopt, SegmentEngine::modnet, noProgram},
           {"neither, vision", std::nullopt, SegmentEngine::vision, visionOnly},
           {"vision", withModel, SegmentEngine::vision, visionOnly},
           {"stored name", std::nullopt, stored.segmentEngine, noProgram}}) {
    SCOPED_TRACE(c.name);
    const SegmentationService s = service(c.helper, c.engine);
    EXPECT_EQ(s.unavailableReason(), c.reason);
    if (!c.reason) continue;
    try {
      // run must refuse with the same text that unavailableReason gives. ADD_FAILURE records a
      // failure without throwing, so a run that wrongly succeeds is not hidden by the catch.
      s.run(CancelToken(), 0, 1000, {}, "in.mp4", (dir / "out.mkv").string());
      ADD_FAILURE() << "ran";
    } catch (const ValidationFailure& failure) {
      EXPECT_EQ(failure.message(), *c.reason);
    }
    EXPECT_FALSE(helperRan());
  }

  // The model variable names the model wherever it is.
  ToolLocator locator = testing::locatorWith({{Tool::segment, program}});
  // The script in use has no model beside it, so only this variable can supply one.
  locator.environment["TANDREL_SEGMENT_MODEL"] = (dir / "elsewhere.onnx").string();
  const SegmentationService chosen(locator, ProcessRunner(), SegmentEngine::auto_);
  EXPECT_EQ(chosen.unavailableReason(), noModel);
  testing::writeFile(dir / "elsewhere.onnx", "");
  // The same service object changes its answer once the file exists, so the check looks at the
  // disk on each call and must not be cached at construction.
  EXPECT_EQ(chosen.unavailableReason(), std::nullopt);
  EXPECT_EQ(chosen.modelPath(), dir / "elsewhere.onnx");
}

TEST_F(SegmentationServiceTest, PassesTheSpanAndReadsProgress) {
  const std::string program = helper(
      "echo 'progress tMs=3000' >&2\n"
      "echo 'progress tMs=9000' >&2\n"
      "echo 'progress tMs=500' >&2\n"
      "echo 'progress tMs=12x' >&2\n"
      "echo 'progress tMs=' >&2\n"
      "echo 'progress: tMs=2000' >&2\n"
      "echo '  progress tMs=2000 ' >&2\n"
      "echo 'progress tMs=5000' >&2\n");
  std::vector<double> fractions;
  // The span starts at 1000 and lasts 4000, so a fraction is (t - 1000) / 4000 held to 0..1: 3000
  // gives 0.5, 9000 gives 1.0 and 500 gives 0.0. The values 12x and empty and the "progress:" line
  // are dropped, while the padded line is trimmed and gives 0.25. Fractions are passed on as read,
  // even when they fall.
  service(program).run(
      CancelToken(), 1000, 4000, [&](double f) { fractions.push_back(f); }, "/media/in.mp4",
      "/cache/m.mkv.part.mkv");
  EXPECT_EQ(fractions, (std::vector<double>{0.5, 1.0, 0.0, 0.25, 1.0}));

  // auto runs as modnet.
  std::vector<std::string> args;
  std::istringstream lines(testing::readFile(argLog));
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  // The helper is handed the FFmpeg that the locator resolves, so the expected path comes from an
  // equal locator rather than a literal.
  const std::string ffmpeg = testing::locatorWith().require(Tool::ffmpeg);
  EXPECT_EQ(args,
            (std::vector<std::string>{"--ffmpeg", ffmpeg, "--start", "1000", "--duration", "4000",
                                      "--fps", "15", "--width", "512", "--engine", "modnet",
                                      "--progress", "/media/in.mp4", "/cache/m.mkv.part.mkv"}));
}

TEST_F(SegmentationServiceTest, FailuresNameTheHelpersLastLine) {
  struct Case {
    std::string body;
    std::string message;
  };
  // The message is the last line that starts with "segment:" once trimmed, so the noise after it
  // doesn't count. "Segmentation fault" lacks that prefix and leaves the bare text. Status 139 is
  // how a shell reports a child ended by signal 11.
  for (const Case& c : std::vector<Case>{
           {"echo 'segment: cannot read video: a.mp4' >&2\necho 'noise' >&2\n"
            "echo '  segment: no video frames in range ' >&2\necho 'more noise' >&2\nexit 1",
            "Background removal failed: segment: no video frames in range"},
           {"echo 'Segmentation fault' >&2\nexit 139", "Background removal failed"},
           {"exit 1", "Background removal failed"}}) {
    SCOPED_TRACE(c.body);
    try {
      service(helper(c.body)).run(CancelToken(), 0, 1000, {}, "in.mp4", "out.mkv");
      ADD_FAILURE() << "succeeded";
    } catch (const ProcessFailure& failure) {
      EXPECT_EQ(failure.message(), c.message);
    }
  }
}

TEST_F(SegmentationServiceTest, CancelEndsTheHelpersGroup) {
  // The process id keeps test runs side by side from finding each other's child. The marker
  // becomes $0 of the inner sh and so shows in its argument list; the "; true" keeps that shell
  // from replacing itself with sleep, which would drop the marker.
  const std::string marker = "segment-cancel-" + std::to_string(::getpid());
  // The helper leaves a child running, as its FFmpegs would be.
  const std::string program =
      helper("sh -c 'sleep 300; true' " + marker + " &\necho 'progress tMs=100' >&2\nsleep 301\n");
  const SegmentationService s = service(program);
  CancelToken token;
  // These flags are set while the run goes on in another thread and read from the main loop's
  // conditions, hence atomic.
  std::atomic<bool> progressed{false};
  std::atomic<bool> cancelled{false};
  std::atomic<bool> ended{false};
  // run blocks until the helper ends, so it gets its own thread. An exception leaving the thread
  // would end the whole process, so anything unexpected is swallowed and shows up as cancelled
  // staying false.
  std::thread run([&] {
    try {
      s.run(
          token, 0, 1000, [&](double) { progressed = true; }, "in.mp4", "out.mkv");
    } catch (const CancelledFailure&) {
      cancelled = true;
    } catch (...) {
    }
    ended = true;
  });
  // The pair is the helper script, then the child it left in the background.
  const auto alive = [&] {
    return std::make_pair(testing::processWithArguments(program, "--progress").has_value(),
                          testing::processWithArguments("sleep 300", marker).has_value());
  };
  // Cancelling waits until both processes are seen and progress has come through, so it hits a run
  // under way. This is an EXPECT so that a timeout still goes on to cancel and join; returning
  // with the thread joinable would terminate the process.
  EXPECT_TRUE(
      runMainLoopUntil([&] { return progressed && alive() == std::make_pair(true, true); }, 20000));
  token.cancel();
  EXPECT_TRUE(runMainLoopUntil([&] { return ended.load(); }, 20000));
  run.join();
  EXPECT_TRUE(cancelled);
  // The child would sleep for 300 s, so its absence within 20 s comes from the cancel. Ending the
  // helper alone would leave it running.
  EXPECT_TRUE(runMainLoopUntil([&] { return alive() == std::make_pair(false, false); }, 20000));
}

// The matte job over a stand-in helper that writes its output and waits
// for the go file: the stage text first, then the matte under its own name;
// a failed run leaves neither file, and the next run writes the matte again.
TEST_F(SegmentationServiceTest, MatteJobWritesThePartThenTheMatte) {
  const fs::path go = dir / "go";
  // The script takes its last argument as the output, writes it at once and then waits for the go
  // file, which gives the test time to look at the running job. The fail file decides how it ends.
  helper(
      "out=\"\"; for a in \"$@\"; do out=\"$a\"; done\n"
      "echo partial > \"$out\"\n"
      "while [ ! -e '" +
      go.string() +
      "' ]; do sleep 0.05; done\n"
      "echo 'progress tMs=4000' >&2\n"
      "if [ -e '" +
      (dir / "fail").string() +
      "' ]; then\n"
      "  echo 'segment: ffmpeg failed (exit 1): broken' >&2; exit 1\n"
      "fi\n");
  // The fixture puts the script at dir / "segment", so the path is rebuilt here instead of kept
  // from helper.
  auto s = std::make_shared<const SegmentationService>(service((dir / "segment").string()));
  auto jobs = std::make_shared<JobQueue>();
  VideoClip clip;
  clip.path = (dir / "clip.mp4").string();
  // The matte span takes in a second on either side of the clip: from 2000 - 1000 = 1000 to 2000 +
  // 3000 + 1000 = 6000, a length of 5000. That is the {1000, 5000} below.
  clip.sourceIn = 2000;
  clip.duration = 3000;
  const fs::path cache = dir / "cache";
  const fs::path matte = mattePathFor(cache, clip.path, {1000, 5000}, SegmentEngine::auto_);

  // Starts one request and drives the main loop through it: first to the point where the helper
  // waits with its part written, then, after go, to the answer.
  const auto ensure = [&](std::vector<double>& fractions) {
    std::optional<Result<BackgroundMatte>> answer;
    ensureBackgroundMatte(
        cache, "p1", *jobs, [&](double f) { fractions.push_back(f); }, s, clip,
        [&](Result<BackgroundMatte> r) { answer = std::move(r); });
    EXPECT_TRUE(runMainLoopUntil(
        [&] {
          // front() has to be the job of this request, also on the second call, when an earlier
          // one has already failed.
          const auto list = jobs->jobsOf("p1");
          return answer || (!list.empty() && list.front().status == JobStatus::running &&
                            fs::exists(mattePartPath(matte)));
        },
        20000));
    // An answer that came early means there is no waiting job to inspect, so these checks are
    // passed over.
    if (!answer) {
      const Job job = jobs->jobsOf("p1").front();
      EXPECT_EQ(job.kind, JobKind::analyze);
      EXPECT_EQ(job.title, "Remove background clip.mp4");
      EXPECT_EQ(job.statusText, "Finding people in the video…");
      EXPECT_EQ(job.progress, 0.0);
      EXPECT_FALSE(fs::exists(matte));
      testing::writeFile(go, "");
    }
    EXPECT_TRUE(runMainLoopUntil([&] { return answer.has_value(); }, 20000));
    // Without this the next run would find go in place and might finish before its running state
    // is seen.
    fs::remove(go);
    // After a timeout the caller gets a failed result, not a read of an empty optional.
    return answer.value_or(
        Result<BackgroundMatte>::failure(std::make_exception_ptr(std::runtime_error("no answer"))));
  };

  // A failing helper: the job keeps the helper's line, the caller hears
  // that no mask was made, and no part is left.
  testing::writeFile(dir / "fail", "");
  std::vector<double> fractions;
  const auto failed = ensure(fractions);
  ASSERT_FALSE(failed.ok());
  // The two texts differ on purpose: the caller gets a general sentence, while the job's error
  // carries the helper's own line.
  EXPECT_EQ(userMessageOf(failed.error()), "The mask wasn't created");
  EXPECT_EQ(jobs->jobsOf("p1").front().status, JobStatus::failed);
  EXPECT_EQ(jobs->jobsOf("p1").front().error,
            "Background removal failed: segment: ffmpeg failed (exit 1): broken");
  EXPECT_FALSE(fs::exists(matte));
  EXPECT_FALSE(fs::exists(mattePartPath(matte)));

  fs::remove(dir / "fail");
  // The failing run prints progress as well, so its fractions must not mix with those of the next
  // run.
  fractions.clear();
  const auto made = ensure(fractions);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made.value(), (BackgroundMatte{matte.string(), 1000, 5000}));
  // The text is what the helper wrote to the part path, so the finished part became the matte.
  EXPECT_EQ(testing::readFile(matte), "partial\n");
  EXPECT_FALSE(fs::exists(mattePartPath(matte)));
  // The fraction may arrive after the answer, so the loop runs on until it does. It is (4000 -
  // 1000) / 5000 = 0.6.
  EXPECT_TRUE(runMainLoopUntil([&] { return !fractions.empty(); }, 20000));
  EXPECT_EQ(fractions, std::vector<double>{0.6});

  // The file exists: no job.
  const size_t before = jobs->jobsOf("p1").size();
  std::optional<Result<BackgroundMatte>> again;
  ensureBackgroundMatte(cache, "p1", *jobs, {}, s, clip,
                        [&](Result<BackgroundMatte> r) { again = std::move(r); });
  // No main loop runs between the call and this check, so an existing matte must be answered
  // before ensureBackgroundMatte returns.
  ASSERT_TRUE(again && again->ok());
  EXPECT_EQ(again->value().path, matte.string());
  EXPECT_EQ(jobs->jobsOf("p1").size(), before);

  // Without an engine: the reason, no job.
  fs::remove(dir / "segment-models" / "modnet.onnx");
  // A new in point gives a new span and so a new file name. With the old one the matte on disk
  // would answer and the missing engine would not come up.
  clip.sourceIn = 9000;
  std::optional<Result<BackgroundMatte>> refused;
  ensureBackgroundMatte(cache, "p1", *jobs, {}, s, clip,
                        [&](Result<BackgroundMatte> r) { refused = std::move(r); });
  ASSERT_TRUE(refused && !refused->ok());
  EXPECT_EQ(userMessageOf(refused->error()), "The MODNet engine isn't available in this build");
  EXPECT_EQ(jobs->jobsOf("p1").size(), before);
  jobs->dispose();
}

TEST(MatteCacheTest, SpansAndNames) {
  // In 500, 4000 ms at 1.5: start 0, end 500 + 6000 + 1000.
  VideoClip clip;
  clip.path = "/media/a.mp4";
  clip.sourceIn = 500;
  clip.duration = 4000;
  clip.speed = 1.5;
  // The second before the in point would start at -500 and is cut to 0. The second number is a
  // length, which equals the end only because the start is 0.
  EXPECT_EQ(matteSpanOf(clip), (MatteSpan{0, 7500}));
  clip.sourceIn = 3000;
  // Here the start is 3000 - 1000 = 2000 and the end 3000 + 6000 + 1000 = 10000, so the length is
  // 8000.
  EXPECT_EQ(matteSpanOf(clip), (MatteSpan{2000, 8000}));

  const fs::path cache = "/p/cache";
  const fs::path path = mattePathFor(cache, "/media/a.mp4", {0, 7500}, SegmentEngine::auto_);
  EXPECT_EQ(path.parent_path(), cache / "masks");
  // SHA-1 of "/media/a.mp4|0|7500|modnet|15|512".
  EXPECT_EQ(path.filename(), "323a18f81724ffe71a4e4385d14d68914c6ff34d.mkv");
  // auto is resolved to modnet before the name is hashed, so both share one file. Source path and
  // engine are part of the hash, so changing either leads to another matte.
  EXPECT_EQ(mattePathFor(cache, "/media/a.mp4", {0, 7500}, SegmentEngine::modnet), path);
  EXPECT_NE(mattePathFor(cache, "/media/a.mp4", {0, 7500}, SegmentEngine::vision), path);
  EXPECT_NE(mattePathFor(cache, "/media/b.mp4", {0, 7500}, SegmentEngine::auto_), path);
  // The suffix is added to the full name, so the part lies in the same folder as the matte and
  // still ends in .mkv.
  EXPECT_EQ(mattePartPath(path).string(), path.string() + ".part.mkv");
}

}  // namespace
}  // namespace tandrel
