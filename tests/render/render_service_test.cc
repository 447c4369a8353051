/*
 * Exercises RenderService against a temporary project and checks what a render leaves behind: the
 * ffmpeg commands, the output folder, the cache files, the reel's row, the progress reports and
 * the log. A test takes the setup from RenderFixture, changes the fields it cares about, builds
 * the service from it and calls renderReel. The fake ffmpeg logs its arguments to a file that
 * runs() reads back, and FAKE_FFMPEG_* variables steer it, so their ScopedEnv objects must live
 * through the render. Tests that compare durations, baked LUTs or pixels ask for the system tools
 * instead.
 */
#include "render/render_service.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "../core/db_test_support.h"
#include "color/lut3d.h"
#include "core/app_failure.h"
#include "core/db/app_database.h"
#include "core/db/row_records.h"
#include "core/ffmpeg_service.h"
#include "core/formatting.h"
#include "core/logging.h"
#include "core/media_probe.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "core/transcript_repository.h"
#include "l10n/current_texts.h"
#include "render/reel_render_command.h"
#include "render_test_support.h"
#include "support/grade_fixtures.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "timeline/reel.h"
#include "timeline/reel_check.h"
#include "timeline/reel_composition.h"
#include "timeline/segment_settings.h"

namespace tandrel {
namespace {

using testing::renderMedia;
using testing::TempDir;

// Every WARNING and FINE record of "RenderService" while it lives.
class RenderLog {
 public:
  // The old level is saved before the root level changes, because the destructor puts it back for
  // the tests that follow. Without the change to kFine, the FINE records could be dropped before
  // they reach the listener.
  RenderLog() {
    previousLevel_ = rootLogLevel();
    setRootLogLevel(log_level::kFine);
    id_ = addLogListener([this](const LogRecord& record) {
      if (record.loggerName != "RenderService") return;
      const std::lock_guard lock(mutex_);
      lines_.push_back(record.message);
    });
  }
  // The listener holds a pointer to this object, so it has to be removed before the mutex and the
  // lines go away.
  ~RenderLog() {
    removeLogListener(id_);
    setRootLogLevel(previousLevel_);
  }
  // Returns a copy taken under the lock, so a caller can keep it or count it while later records
  // still arrive.
  std::vector<std::string> lines() {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  int id_ = 0;
  int previousLevel_ = log_level::kInfo;
};

// A project with one 2 s source, the reel "r1" over its first second, and a
// render service over the fake ffmpeg (real ffprobe).
struct RenderFixture {
  // Declared first because the paths and the repositories below are initialised from it; members
  // are built in this order and destroyed in reverse, so the database outlives its users.
  testing::TestDatabase t;
  std::filesystem::path root = t.dir / "project";
  std::filesystem::path ffmpegLog = t.dir / "ffmpeg.log";
  // Holds the variable for the fixture's lifetime. The log lies in this fixture's own folder,
  // which keeps the runs of one table case out of the next.
  testing::ScopedEnv logEnv{"FAKE_FFMPEG_LOG", ffmpegLog.string()};
  std::shared_ptr<ProjectRepository> projects = std::make_shared<ProjectRepository>(t.db);
  std::shared_ptr<ReelRepository> reels = std::make_shared<ReelRepository>(t.db);
  Reel reel;

  // The reel lives in memory, so a test can change its project, segments or reframe mode before a
  // render without writing to the database. Its project and asset ids have to match the rows
  // inserted here.
  RenderFixture() {
    t.db->run([this](DbSession& s) { testing::insertRenderProject(s, root, renderMedia().clip); });
    reel.id = "r1";
    reel.projectId = "p1";
    reel.title = "Trip";
    reel =
        reel.withSegments({ReelSegment{.id = "s0", .assetId = "a1", .startMs = 0, .endMs = 1000}});
  }

  // Returns a fresh setup for the test to adjust before it builds the service. The project and
  // reel repositories are shared with the fixture, so reelRow() sees what the service stores; the
  // ffmpeg service and the transcript repository are new on each call.
  RenderServiceSetup setup(bool fakeFfmpeg = true) {
    const ToolLocator tools = fakeFfmpeg ? testing::fakeFfmpegTools() : testing::systemTools();
    RenderServiceSetup s;
    s.priority = ProcessPriority::normal;
    s.processors = 8;
    s.projects = projects;
    s.reels = reels;
    s.transcripts = std::make_shared<TranscriptRepository>(t.db);
    s.ffmpeg = std::make_shared<FfmpegService>(tools);
    s.tools = {{VideoEncoder::x264}, 5};
    // No value means the free space is unknown, which a render accepts, so the result does not
    // depend on the disk of the machine running the tests.
    s.freeSpace = [](const std::string&) { return std::optional<int64_t>(); };
    // A fixed clock gives two renders of one reel the same time stamp in their file names, which
    // makes the name clash in the render status test certain.
    s.now = [] { return std::chrono::system_clock::from_time_t(1'780'000'000); };
    return s;
  }

  // The arguments of each fake ffmpeg run so far.
  std::vector<std::vector<std::string>> runs() const {
    // The log holds one JSON array of strings per run, one to a line. A log that was never created
    // reads as no lines, so an empty result means that ffmpeg was not started.
    std::vector<std::vector<std::string>> out;
    std::ifstream in(ffmpegLog);
    for (std::string line; std::getline(in, line);) {
      out.push_back(nlohmann::json::parse(line).get<std::vector<std::string>>());
    }
    return out;
  }

  // Reads the stored row anew on each call, so a test sees what the service saved and not the
  // fixture's reel in memory.
  ReelRow reelRow() const { return reels->loadReelRow("r1").get().value(); }

  // With the error code, a missing folder gives an empty iterator instead of an exception, so "no
  // folder" and "empty folder" both return an empty list. The names are sorted because directory
  // order is unspecified.
  std::vector<std::string> rendersFolder() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root / "renders", error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

std::string codecOf(const std::vector<std::string>& args) {
  auto it = std::find(args.begin(), args.end(), "-c:v");
  return it == args.end() ? "" : *(it + 1);
}

// The "-hwaccel" value before each "-i" of a video file ("" when none).
std::vector<std::string> hwaccelPerVideoInput(const std::vector<std::string>& args) {
  // ffmpeg applies an input option to the next "-i" only, so the pending value is cleared at each
  // input, video or not. For example "-hwaccel cuda -i a.mp4 -i b.mp4" gives {"cuda", ""}, while
  // an input that is not an .mp4 adds no entry.
  std::vector<std::string> out;
  std::string pending;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-hwaccel") pending = args[i + 1];
    if (args[i] == "-i") {
      if (args[i + 1].ends_with(".mp4")) out.push_back(pending);
      pending.clear();
    }
  }
  return out;
}

// Collects the progress reports of one render. The callback keeps a pointer to this object, which
// therefore has to outlive the render it is passed to.
struct Reported {
  std::mutex mutex;
  std::vector<std::pair<double, std::string>> values;
  RenderProgress callback() {
    return [this](double fraction, const std::string& status) {
      const std::lock_guard lock(mutex);
      values.emplace_back(fraction, status);
    };
  }
  // Folds runs of the same status into one, since a status repeats while the fraction moves: A, A,
  // B, A becomes A, B, A. It reads without the lock and is meant for use once renderReel has
  // returned.
  std::vector<std::string> statuses() {
    std::vector<std::string> out;
    for (const auto& [f, s] : values) {
      if (out.empty() || out.back() != s) out.push_back(s);
    }
    return out;
  }
};

// Walks the ladder through a table. With eco on, an encoder first gets a tuned attempt with GPU
// decoding (cuda for NVENC, vaapi for x264) and then a plain one; with eco off there are only
// plain attempts. In the second case the fake rejects "-hwaccel", so NVENC runs twice, one warning
// is logged and the service remembers the failure.
TEST(RenderService, LadderTriesEncodersAndTunedAttemptsInOrder) {
  struct Case {
    const char* name;
    bool eco;
    // Makes an earlier render on the same service fail its tuned attempt, so that the measured one
    // has to go straight to plain.
    bool tunedFailedBefore;
    std::vector<VideoEncoder> encoders;
    // Comma-separated codec names that the fake ffmpeg refuses, which pushes the ladder on to the
    // next encoder.
    std::string failCodecs;
    bool failHwaccel;
    // codec and hwaccel (per video input) of each attempt
    std::vector<std::pair<std::string, std::string>> attempts;
    // The expected statuses without the closing "done" text, which is checked on its own.
    std::vector<std::string> statuses;
    std::vector<std::string> warnings;
    bool tunedFailedAfter;
  } cases[] = {
      {"eco off: plain only",
       false,
       false,
       {VideoEncoder::nvenc},
       "",
       false,
       {{"h264_nvenc", ""}},
       {"Encoding (NVIDIA NVENC)…"},
       {},
       false},
      {"eco on, nvenc: cuda then plain",
       true,
       false,
       {VideoEncoder::nvenc},
       "",
       true,
       {{"h264_nvenc", "cuda"}, {"h264_nvenc", ""}},
       {"Encoding (NVIDIA NVENC, GPU decode)…", "Encoding (NVIDIA NVENC)…"},
       {"tuned render (cuda decode, light preset) failed, retrying plain"},
       true},
      {"eco on, x264: vaapi succeeds",
       true,
       false,
       {VideoEncoder::x264},
       "",
       false,
       {{"libx264", "vaapi"}},
       {"Encoding (x264 (software), GPU decode)…"},
       {},
       false},
      {"eco on, tuned failed before: plain",
       true,
       true,
       {VideoEncoder::nvenc},
       "",
       true,
       {{"h264_nvenc", ""}},
       {"Encoding (NVIDIA NVENC)…"},
       {},
       true},
      {"eco off, two of three fail",
       false,
       false,
       {VideoEncoder::nvenc, VideoEncoder::qsv, VideoEncoder::x264},
       "h264_nvenc,h264_qsv",
       false,
       {{"h264_nvenc", ""}, {"h264_qsv", ""}, {"libx264", ""}},
       {"Encoding (NVIDIA NVENC)…", "Encoding (Intel Quick Sync)…", "Encoding (x264 (software))…"},
       {"encoder h264_nvenc failed", "encoder h264_qsv failed"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderFixture f;
    testing::ScopedEnv codecs("FAKE_FFMPEG_FAIL_CODECS", c.failCodecs);
    testing::ScopedEnv hwaccel("FAKE_FFMPEG_FAIL_HWACCEL",
                               c.failHwaccel ? std::optional<std::string>("1") : std::nullopt);
    auto setup = f.setup();
    setup.eco = c.eco;
    setup.tools.encoders = c.encoders;
    RenderService service(setup);
    RenderLog log;
    // The flag lives in the service, so both renders must use the same one. The case also keeps
    // hardware decoding failing afterwards, so a tuned attempt made by mistake would show up as an
    // extra run.
    if (c.tunedFailedBefore) {
      // A first render whose tuned attempt fails sets the flag.
      testing::ScopedEnv failAll("FAKE_FFMPEG_FAIL_HWACCEL", "1");
      const auto first = service.renderReel(f.reel, std::nullopt, nullptr, {});
      ASSERT_TRUE(first);
      // Clears the traces of the first render. A leftover output would add a second name to the
      // renders folder, and a leftover log would add its runs to the count.
      std::filesystem::remove(*first);
      std::filesystem::remove(f.ffmpegLog);
    }
    // The log has been listening since before the first render, so this count marks where the
    // records of the measured render begin.
    const auto lines = log.lines().size();
    Reported reported;
    const auto path = service.renderReel(f.reel, std::nullopt, reported.callback(), {});
    ASSERT_TRUE(path);

    const auto runs = f.runs();
    ASSERT_EQ(runs.size(), c.attempts.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(codecOf(runs[i]), c.attempts[i].first);
      // The reel has one video segment, so exactly one entry is expected: the decoder's name for a
      // tuned attempt and "" for a plain one.
      EXPECT_EQ(hwaccelPerVideoInput(runs[i]), std::vector<std::string>{c.attempts[i].second});
      // Tuned and plain eco attempts both limit the threads to half the processors.
      const bool limited =
          std::find(runs[i].begin(), runs[i].end(), "-filter_complex_threads") != runs[i].end();
      EXPECT_EQ(limited, c.eco);
    }
    auto statuses = reported.statuses();
    ASSERT_FALSE(statuses.empty());
    // In each case the last encoder listed is the one that succeeds, so the closing text must name
    // it. It is then removed, and what remains must equal the attempts' own statuses.
    EXPECT_EQ(statuses.back(), currentTexts().renderDoneWithEncoder(
                                   std::string(videoEncoderLabel(c.encoders.back()))));
    statuses.pop_back();
    EXPECT_EQ(statuses, c.statuses);
    EXPECT_EQ(reported.values.back().first, 1.0);
    const auto all = log.lines();
    // FINE records are captured as well as warnings, so an additional message at either level
    // breaks this comparison.
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(lines), all.end()),
              c.warnings);
    EXPECT_EQ(service.tunedRenderFailed(), c.tunedFailedAfter);
    // The output is the last attempt's file, with no temporary file left.
    EXPECT_EQ(f.rendersFolder(), std::vector<std::string>{fileNameOf(*path)});
    EXPECT_EQ(testing::readFile(*path), "partial");
  }
}

// Cancels while the first encoder is running and checks that the failure surfaces at once, that
// the second encoder is not tried and that neither a file nor a status change remains.
TEST(RenderService, CancelStopsTheLadderAndLeavesNoFile) {
  RenderFixture f;
  // The sleep of 30 lies above the 20 second limit checked below, so the test passes only if the
  // running process is stopped and not waited for.
  testing::ScopedEnv sleep("FAKE_FFMPEG_SLEEP", "30");
  auto setup = f.setup();
  setup.tools.encoders = {VideoEncoder::nvenc, VideoEncoder::x264};
  RenderService service(setup);
  CancelToken cancel;
  // The first report comes before FFmpeg starts, the next from its output.
  std::atomic<int> reports{0};
  // Waiting for the second report puts the cancel in the middle of an ffmpeg run; cancelling at
  // the first would test only a stop before the start.
  std::thread canceller([&] {
    while (reports.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cancel.cancel();
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(
      service.renderReel(f.reel, cancel, [&](double, const std::string&) { ++reports; }, {}),
      CancelledFailure);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  // A thread must be joined before its object is destroyed, or the program terminates.
  canceller.join();
  // One run shows that the cancel ended the ladder: x264, the second encoder, was not started.
  EXPECT_EQ(f.runs().size(), 1u);
  EXPECT_TRUE(f.rendersFolder().empty());
  EXPECT_EQ(f.reelRow().status, "draft");
}

// The failure's message is the general text for the user, while its details keep the output of
// ffmpeg, recognised here by "Conversion failed!".
TEST(RenderService, AllAttemptsFailingKeepsTheLastDetails) {
  RenderFixture f;
  testing::ScopedEnv fail("FAKE_FFMPEG_FAIL_AFTER", "1");
  RenderService service(f.setup());
  try {
    service.renderReel(f.reel, std::nullopt, nullptr, {});
    // FAIL() returns from the test when nothing was thrown, so the checks after the catch block
    // are skipped in that case.
    FAIL() << "no failure";
  } catch (const ProcessFailure& failure) {
    EXPECT_EQ(failure.message(), currentTexts().renderFailedAllEncoders());
    ASSERT_TRUE(failure.details());
    EXPECT_NE(failure.details()->find("Conversion failed!"), std::string::npos);
  }
  EXPECT_TRUE(f.rendersFolder().empty());
}

// The limit is 1024 * 1024 * 1024 = 1073741824 bytes and is itself enough: one byte less fails,
// the exact value passes, and an unknown amount passes too.
TEST(RenderService, FreeSpaceBelowOneGibibyteFails) {
  struct Case {
    std::optional<int64_t> free;
    bool fails;
  } cases[] = {{1073741823, true}, {1073741824, false}, {std::nullopt, false}};
  for (const Case& c : cases) {
    RenderFixture f;
    auto setup = f.setup();
    setup.freeSpace = [&](const std::string& folder) {
      // The space must be asked for the folder that receives the output, since it could lie on
      // another disk than the rest.
      EXPECT_EQ(folder, (f.root / "renders").string());
      return c.free;
    };
    RenderService service(setup);
    if (c.fails) {
      try {
        service.renderReel(f.reel, std::nullopt, nullptr, {});
        FAIL() << "no failure";
      } catch (const ValidationFailure& failure) {
        EXPECT_EQ(failure.message(), currentTexts().diskSpaceLow(formatBytes(*c.free)));
      }
      // The refusal comes before ffmpeg is started, so no run is logged.
      EXPECT_TRUE(f.runs().empty());
    } else {
      EXPECT_TRUE(service.renderReel(f.reel, std::nullopt, nullptr, {}));
    }
  }
}

// Puts a df script first in PATH that prints the header and no row. With no figure to read, the
// free space counts as unknown and the render goes on.
TEST(RenderService, DfPrintingOnlyItsHeaderPasses) {
  RenderFixture f;
  testing::writeFile(
      f.t.dir / "bin/df",
      "#!/bin/sh\necho 'Filesystem 1024-blocks Used Available Capacity Mounted on'\n");
  // The script needs the execute bit, or the search through PATH would pass it over for the
  // system's df.
  std::filesystem::permissions(f.t.dir / "bin/df", std::filesystem::perms::owner_all);
  testing::ScopedEnv path("PATH", (f.t.dir / "bin").string() + ":/usr/bin:/bin");
  auto setup = f.setup();
  setup.freeSpace = {};  // the real df look-up
  RenderService service(setup);
  EXPECT_TRUE(service.renderReel(f.reel, std::nullopt, nullptr, {}));
}

// Each block has its own fixture, so one refusal cannot leave files or rows that affect the next.
TEST(RenderService, RefusalsBeforeAnyRun) {
  {
    SCOPED_TRACE("missing project: none, nothing written");
    RenderFixture f;
    f.reel.projectId = "gone";
    RenderService service(f.setup());
    // A missing project is reported as an empty result, not as an exception, and the project
    // folder is not created on the way.
    EXPECT_EQ(service.renderReel(f.reel, std::nullopt, nullptr, {}), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(f.root));
  }
  {
    SCOPED_TRACE("no encoder after the fetch");
    RenderFixture f;
    auto setup = f.setup();
    // An empty list makes the service call fetchTools. That returns an empty list as well, so the
    // render must fail after one fetch instead of asking again.
    setup.tools.encoders = {};
    int fetched = 0;
    setup.fetchTools = [&](const std::optional<CancelToken>&) {
      ++fetched;
      return RenderTools{};
    };
    RenderService service(setup);
    try {
      service.renderReel(f.reel, std::nullopt, nullptr, {});
      FAIL() << "no failure";
    } catch (const ValidationFailure& failure) {
      EXPECT_EQ(failure.message(), currentTexts().renderNoWorkingH264Encoder());
    }
    EXPECT_EQ(fetched, 1);
  }
  {
    SCOPED_TRACE("a check error fails with its message");
    RenderFixture f;
    f.reel = f.reel.withSegments({});
    RenderService service(f.setup());
    // The expected message comes from running the same check on the same reel, so the test does
    // not repeat its wording. The assertion below protects the front() call.
    const auto issues = checkForPlatform(f.reel, {});
    ASSERT_FALSE(issues.empty());
    try {
      service.renderReel(f.reel, std::nullopt, nullptr, {});
      FAIL() << "no failure";
    } catch (const ValidationFailure& failure) {
      EXPECT_EQ(failure.message(), issues.front().message);
    }
  }
  {
    SCOPED_TRACE("face-following reframe without face tracking");
    RenderFixture f;
    // The fixture's setup supplies no face tracking, so this mode has to be refused before ffmpeg
    // runs.
    f.reel.reframe = ReframeMode::autoFace;
    RenderService service(f.setup());
    try {
      service.renderReel(f.reel, std::nullopt, nullptr, {});
      FAIL() << "no failure";
    } catch (const ValidationFailure& failure) {
      EXPECT_EQ(failure.message(), currentTexts().autoCropFaceUnavailable());
    }
    EXPECT_TRUE(f.runs().empty());
  }
}

TEST(RenderService, FetchesTheEncodersWhenTheListIsEmpty) {
  RenderFixture f;
  auto setup = f.setup();
  setup.tools = {};
  setup.fetchTools = [](const std::optional<CancelToken>&) {
    return RenderTools{{VideoEncoder::qsv}, 5};
  };
  RenderService service(setup);
  ASSERT_TRUE(service.renderReel(f.reel, std::nullopt, nullptr, {}));
  // The setup named no encoder, so the codec in the command can only come from the fetched list.
  EXPECT_EQ(codecOf(f.runs().at(0)), "h264_qsv");
}

// Passing a composition, even a default one, makes the render an export that leaves the reel's row
// alone. The export runs first on purpose: after a normal render the row would already say
// "rendered" and an unwanted update could go unnoticed.
TEST(RenderService, RenderStatusFollowsWhetherACompositionWasPassed) {
  RenderFixture f;
  RenderService service(f.setup());
  const auto exported = service.renderReel(f.reel, std::nullopt, nullptr, {}, ReelComposition{});
  ASSERT_TRUE(exported);
  EXPECT_EQ(f.reelRow().status, "draft");
  EXPECT_EQ(f.reelRow().lastRenderPath, std::nullopt);
  const auto rendered = service.renderReel(f.reel, std::nullopt, nullptr, {});
  ASSERT_TRUE(rendered);
  EXPECT_EQ(f.reelRow().status, "rendered");
  EXPECT_EQ(f.reelRow().lastRenderPath, *rendered);
  // Same reel, same minute: the second render takes a free name.
  EXPECT_NE(*exported, *rendered);
}

TEST(RenderService, LongFilterGraphsGoToAScriptFile) {
  // The limit applies to the value of "-filter_complex" alone: 16000 characters stay on the
  // command line, 16001 move to a file, and a long value of another option does not count.
  EXPECT_FALSE(RenderService::graphNeedsScript({"-filter_complex", std::string(16000, 'x')}));
  EXPECT_TRUE(RenderService::graphNeedsScript({"-filter_complex", std::string(16001, 'x')}));
  EXPECT_FALSE(RenderService::graphNeedsScript({"-i", std::string(20000, 'x')}));

  RenderFixture f;
  std::vector<ReelSegment> segments;
  // Many segments with distinct ids over the same second of the source make a graph past the limit
  // without needing more media.
  for (int i = 0; i < 150; ++i) {
    segments.push_back(
        {.id = "segment" + std::to_string(i), .assetId = "a1", .startMs = 0, .endMs = 1000});
  }
  f.reel = f.reel.withSegments(segments);
  RenderService service(f.setup());
  ASSERT_TRUE(service.renderReel(f.reel, std::nullopt, nullptr, {}));
  const auto args = f.runs().at(0);
  EXPECT_EQ(std::find(args.begin(), args.end(), "-filter_complex"), args.end());
  auto script = std::find(args.begin(), args.end(), "-filter_complex_script");
  ASSERT_NE(script, args.end());
  // The command carries a bare file name while the script is in the cache folder, so it resolves
  // only if ffmpeg runs with that folder as its working directory.
  EXPECT_EQ(*(script + 1), "r1.filtergraph");
  EXPECT_GT(testing::readFile(f.root / "cache/r1.filtergraph").size(), 16000u);
}

// The requested name is already taken by another file. A failed render must not remove that file
// while cleaning up, and a successful one must choose a free name beside it.
TEST(RenderService, AUsersFileAtTheOutputNameSurvives) {
  RenderFixture f;
  std::filesystem::create_directories(f.root / "out");
  const auto mine = f.root / "out/mine.mp4";
  testing::writeFile(mine, "the user's video");
  RenderOptions options;
  options.outputDir = (f.root / "out").string();
  options.fileName = "mine.mp4";
  {
    // The inner scope ends the forced failure, so the second render can succeed.
    testing::ScopedEnv fail("FAKE_FFMPEG_FAIL_AFTER", "1");
    RenderService service(f.setup());
    EXPECT_THROW(service.renderReel(f.reel, std::nullopt, nullptr, options), ProcessFailure);
  }
  EXPECT_EQ(testing::readFile(mine), "the user's video");
  RenderService service(f.setup());
  const auto path = service.renderReel(f.reel, std::nullopt, nullptr, options);
  EXPECT_EQ(path, (f.root / "out/mine (2).mp4").string());
  EXPECT_EQ(testing::readFile(mine), "the user's video");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(f.root / "out")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // Exactly two names also shows that the failed render left no temporary file. The space sorts
  // before the dot, which puts "mine (2).mp4" first.
  EXPECT_EQ(names, (std::vector<std::string>{"mine (2).mp4", "mine.mp4"}));
}

TEST(RenderService, OutputFileNameDropsHashesAndUnsafeCharacters) {
  std::tm time{};
  // std::tm counts years from 1900 and months from 0, so month 2 is March and appears as 03 in the
  // name.
  time.tm_year = 2026 - 1900;
  time.tm_mon = 2;
  time.tm_mday = 7;
  time.tm_hour = 9;
  time.tm_min = 5;
  EXPECT_EQ(outputFileName("#Trip: day 1/2", time), "Trip day 12_20260307-0905.mp4");
  // Once the hashes are dropped only a blank is left, which counts as no title and gives the
  // fallback name.
  EXPECT_EQ(outputFileName("# #", time), "Untitled_20260307-0905.mp4");
}

// Calls prepareRenderAssets directly and needs no ffmpeg run. The subtitle file is wanted for
// captions or a text overlay, the fonts only along with that file, and the noise model only when
// speech enhancement is above 0 and the model is installed. The first case has fonts and a model
// available but no use for them, so nothing is written.
TEST(RenderService, WorkingFilesOnlyWhenWanted) {
  struct Case {
    const char* name;
    bool captions;
    bool text;
    bool fontFamilies;
    double speech;
    bool modelInstalled;
    RenderAssets expected;
  } cases[] = {
      {"nothing", false, false, true, 0, true, {}},
      {"captions on", true, false, false, 0, false, {.assFile = "r1.ass"}},
      {"a text overlay, fonts",
       false,
       true,
       true,
       0,
       false,
       {.assFile = "r1.ass", .fontsDir = "fonts"}},
      {"speech model present", false, false, false, 0.5, true, {.denoiseModel = "speech.rnnn"}},
      {"speech model missing", false, false, false, 0.5, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderFixture f;
    const auto cache = f.root / "cache";
    // Made here because the test bypasses renderReel and passes the folder in itself.
    std::filesystem::create_directories(cache);
    auto setup = f.setup();
    setup.denoiseModelPath = f.t.dir / "models/rnnoise/speech.rnnn";
    if (c.modelInstalled) {
      std::filesystem::create_directories(setup.denoiseModelPath.parent_path());
      testing::writeFile(setup.denoiseModelPath, "model");
    }
    const auto font = f.t.dir / "Inter.ttf";
    testing::writeFile(font, "font");
    if (c.fontFamilies) {
      // The font path is captured by value, so the callback stays valid on its own. When a case
      // has no families, the callback is left unset.
      setup.fontFamilies = [font] {
        return std::map<std::string, std::vector<std::filesystem::path>>{{"Inter", {font}}};
      };
    }
    ReelComposition composition;
    composition.captions.enabled = c.captions;
    if (c.text) {
      composition.texts = SharedList<TextOverlay>(
          std::vector<TextOverlay>{{.id = "t1", .text = "Hello", .start = 0, .end = 500}});
    }
    composition.audioMix.speechEnhance = c.speech;
    RenderService service(setup);
    EXPECT_EQ(service.prepareRenderAssets(f.reel, composition, cache), c.expected);
    // These checks run in both directions: a returned name must have its file on disk, and an
    // absent name must not have left one behind.
    EXPECT_EQ(std::filesystem::exists(cache / "r1.ass"), c.expected.assFile.has_value());
    EXPECT_EQ(std::filesystem::exists(cache / "fonts/Inter.ttf"), c.expected.fontsDir.has_value());
    EXPECT_EQ(std::filesystem::exists(cache / "speech.rnnn"), c.expected.denoiseModel.has_value());
    if (c.text) {
      EXPECT_NE(testing::readFile(cache / "r1.ass").find("Hello"), std::string::npos);
    }
  }
}

TEST(RenderService, CopyFontFilesFollowTheirSources) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir / "user");
  fs::create_directories(dir / "bundled");
  testing::writeFile(dir / "bundled/Inter-400.ttf", "bundled inter");
  testing::writeFile(dir / "user/Inter-400.ttf", "user inter");
  testing::writeFile(dir / "user/b.otf", "b");
  // Two families hold different files with the same name. The map iterates in key order, so
  // "Inter" takes Inter-400.ttf and the file of "Mine" becomes Inter-400-2.ttf. The source
  // gone.ttf does not exist and must be skipped without stopping the copies after it.
  const std::map<std::string, std::vector<fs::path>> families = {
      {"Inter", {dir / "bundled/Inter-400.ttf"}},
      {"Mine", {dir / "user/Inter-400.ttf", dir / "user/gone.ttf", dir / "user/b.otf"}}};
  const fs::path fonts = dir / "fonts";
  copyFontFiles(families, fonts);
  EXPECT_EQ(testing::readFile(fonts / "Inter-400.ttf"), "bundled inter");
  EXPECT_EQ(testing::readFile(fonts / "Inter-400-2.ttf"), "user inter");
  EXPECT_EQ(testing::readFile(fonts / "b.otf"), "b");
  EXPECT_FALSE(fs::exists(fonts / "gone.ttf"));

  // An unchanged source is not copied again (the copy's text here differs
  // at the same length and time, to show it was left alone); a source of
  // another length or time replaces its copy.
  const auto kept = fs::last_write_time(fonts / "b.otf");
  testing::writeFile(fonts / "b.otf", "x");
  fs::last_write_time(fonts / "b.otf", kept);
  testing::writeFile(dir / "user/Inter-400.ttf", "user inter, re-imported");
  // The new text has the same 13 characters as the old, so only the time can reveal the change. It
  // is set an hour back to show that an older source also replaces its copy, not just a newer one.
  testing::writeFile(dir / "bundled/Inter-400.ttf", "BUNDLED INTER");
  fs::last_write_time(dir / "bundled/Inter-400.ttf", kept - std::chrono::hours(1));
  copyFontFiles(families, fonts);
  EXPECT_EQ(testing::readFile(fonts / "b.otf"), "x");
  EXPECT_EQ(testing::readFile(fonts / "Inter-400-2.ttf"), "user inter, re-imported");
  EXPECT_EQ(testing::readFile(fonts / "Inter-400.ttf"), "BUNDLED INTER");
}

TEST(RenderService, HdrProbeFailureCountsAsNotHdr) {
  RenderFixture f;
  RenderService service(f.setup());
  // Runs before the log starts listening, so only the failing probe below can add a line.
  EXPECT_FALSE(service.isHdrSource(renderMedia().clip));
  RenderLog log;
  // A file that cannot be probed yields false and one log record, not an exception, so a failed
  // probe does not stop the caller.
  EXPECT_FALSE(service.isHdrSource((f.t.dir / "missing.mp4").string()));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "cannot probe " + (f.t.dir / "missing.mp4").string() + " for HDR");
}

// The clip graded [primary, qualifier-masked HSL, glow] under a timeline
// LUT read from lutPath.
ReelComposition gradedComposition(const std::string& lutPath) {
  using testing::gradeNode;
  GradeNode hsl = gradeNode("n2", HslGrade{HslShifts({{HueRange::red, {10, 0.2, 0}}})});
  // The qualifier gives this node a matte of its own, which is why the node needs two baked files,
  // one for the colour and one for the matte.
  hsl.mask = NodeMask{.qualifier = ColorQualifier{}};
  SegmentSettings settings;
  settings.gradeGraph =
      GradeGraph{{gradeNode("n1", testing::brighterPrimary()), hsl, gradeNode("n3", GlowEffect{})}};
  ReelComposition composition;
  composition.gradeGraph = GradeGraph{{gradeNode("n1", testing::lutAt(lutPath))}};
  return composition.withSegmentSettings("s0", settings);
}

const char* const kWarmCube =
    "LUT_3D_SIZE 2\n0.1 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 0.9\n";

TEST(RenderService, GradedReelsRenderFromBakedLutFiles) {
  RenderFixture f;
  const std::filesystem::path cube = f.t.dir / "warm.cube";
  std::ofstream(cube) << kWarmCube;
  // Uses the system ffmpeg, which has to load the baked files by itself; the fake would accept a
  // command with a broken LUT.
  RenderService service(f.setup(false));
  // The smallest output: the baked files do not depend on it.
  RenderOptions options;
  options.resolution = OutputResolution::r720;
  const auto path =
      service.renderReel(f.reel, std::nullopt, nullptr, options, gradedComposition(cube.string()));
  ASSERT_TRUE(path);
  const MediaProbe probe = service.setup().ffmpeg->probe(*path);
  EXPECT_NEAR(probe.durationMs, 1000, 100);
  // One file per transform: the timeline LUT pass, the primary's pass, the
  // masked HSL node and its qualifier matte (the glow needs none).
  for (const char* key : {"tl_0", "c0_0", "c0_1", "c0_q1"}) {
    // The keys read as scope and node index: "tl" is the timeline, "c0" the first segment, and
    // "q1" the matte of node 1. The glow is node 2, so r1_c0_2.cube must not exist.
    const auto file = f.root / "cache" / (std::string("r1_") + key + ".cube");
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << key;
    EXPECT_NO_THROW(Lut3D::parseCube(testing::readFile(file))) << key;
  }
  EXPECT_FALSE(std::filesystem::exists(f.root / "cache/r1_c0_2.cube"));
}

// A LUT path that exists but is a folder raises an error, unlike a missing file, which is left out
// of the grade. In both halves of the test the render ends before ffmpeg starts.
TEST(RenderService, LutFailuresAndCancelsStopBeforeFfmpeg) {
  RenderFixture f;
  const std::filesystem::path folder = f.t.dir / "not-a-file.cube";
  std::filesystem::create_directories(folder);
  RenderService service(f.setup());
  EXPECT_THROW(
      service.renderReel(f.reel, std::nullopt, nullptr, {}, gradedComposition(folder.string())),
      std::filesystem::filesystem_error);
  CancelToken cancel;
  // The token is cancelled before the render begins, and the LUT is valid this time, so the cancel
  // is the only reason left to stop.
  cancel.cancel();
  const std::filesystem::path cube = f.t.dir / "warm.cube";
  std::ofstream(cube) << kWarmCube;
  EXPECT_THROW(service.renderReel(f.reel, cancel, nullptr, {}, gradedComposition(cube.string())),
               CancelledFailure);
  EXPECT_TRUE(f.runs().empty());
  EXPECT_TRUE(f.rendersFolder().empty());
}

// A reversed segment whose frames exceed the limit (lowered here to keep
// the render small) plays from a reversed copy the render makes first in
// the project's cache through a part file; a second render reuses it.
TEST(RenderService, LongReversalsRenderFromAReversedCopyMadeOnceThenReused) {
  RenderFixture f;
  RenderServiceSetup setup = f.setup(false);
  // 4 << 20 is 4194304 bytes, low enough for the uncompressed frames of a one second segment to
  // exceed it.
  setup.maxReverseBytes = 4LL << 20;
  RenderService service(setup);
  SegmentSettings reversed;
  reversed.reversed = true;
  const ReelComposition composition = ReelComposition().withSegmentSettings("s0", reversed);
  RenderOptions options;
  options.resolution = OutputResolution::r720;
  options.quality = RenderQuality::draft;
  // Lists the reversed copies in the cache and, at each call, also checks that no part file was
  // left there.
  const auto copies = [&] {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(f.root / "cache")) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(".part"), std::string::npos) << name;
      if (name.starts_with("reversed_")) found.push_back(entry.path());
    }
    return found;
  };
  // The status shown while the copy is being made: it must open the first render's reports and be
  // missing from the second's.
  const std::string reversing = currentTexts().reverseNamed("a1");

  Reported first;
  const auto rendered =
      service.renderReel(f.reel, std::nullopt, first.callback(), options, composition);
  ASSERT_TRUE(rendered);
  const auto made = copies();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_NEAR(service.setup().ffmpeg->probe(made[0].string()).durationMs, 1000, 100);
  EXPECT_NEAR(service.setup().ffmpeg->probe(*rendered).durationMs, 1000, 100);
  const auto statuses = first.statuses();
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), reversing);
  // If the second render made the copy again under the same name, the list of files would still
  // match; only the changed time would show it.
  const auto madeAt = std::filesystem::last_write_time(made[0]);

  Reported second;
  ASSERT_TRUE(service.renderReel(f.reel, std::nullopt, second.callback(), options, composition));
  EXPECT_EQ(copies(), made);
  EXPECT_EQ(std::filesystem::last_write_time(made[0]), madeAt);
  const auto again = second.statuses();
  EXPECT_EQ(std::find(again.begin(), again.end(), reversing), again.end());
}

// RGB of one pixel of the frame at the time, its YUV read with the matrix
// it was written with.
std::vector<int> pixelRead(const std::filesystem::path& file, double seconds, int x, int y,
                           const std::string& matrix) {
  // Crops a 2 by 2 block, the area that shares one colour sample in yuv420p, and returns its top
  // left pixel. The matrix must match how the video was written: reading BT.709 values as BT.601
  // would shift the colours.
  const auto raw = file.parent_path() / "pixel.rgb";
  testing::runTestFfmpeg({"-ss", std::to_string(seconds), "-i", file.string(), "-frames:v", "1",
                          "-vf",
                          "crop=2:2:" + std::to_string(x) + ":" + std::to_string(y) +
                              ",scale=in_color_matrix=" + matrix + ":in_range=tv,format=rgb24",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string()});
  const std::string bytes = testing::readFile(raw);
  // A seek past the end gives no frame and so no bytes. The empty result makes the callers' size
  // check fail cleanly.
  if (bytes.size() < 3) return {};
  // char may be signed, in which case a level of 200 would come out as -56 without the cast.
  return {static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]),
          static_cast<unsigned char>(bytes[2])};
}

// A 1 s reel of two halves of one flat grey-brown source, the timeline
// graded by a LUT file and segment 1 alone by a brighter primary: every
// pixel is the baked LUTs' lookup of the source colour.
TEST(RenderService, GradedPixelsAreTheBakedLookups) {
  RenderFixture f;
  const std::filesystem::path flat = f.t.dir / "flat.mp4";
  testing::makeMedia({"-f", "lavfi", "-i", "color=c=0x7a6a5a:s=320x240:r=30:d=2", "-c:v", "libx264",
                      "-pix_fmt", "yuv420p"},
                     flat);
  f.t.db->run([&flat](DbSession& s) {
    // The row has to describe the file made above: 320 by 240, 2 seconds and no sound, since the
    // colour source produces video only.
    MediaAsset asset = testing::sampleAsset("flat", "p1");
    asset.localPath = flat.string();
    asset.durationMs = 2000;
    asset.width = 320;
    asset.height = 240;
    asset.hasAudio = false;
    s.insert(asset);
  });
  // The segments split one second at 500 ms, so a frame at 0.25 s shows only the timeline grade
  // and one at 0.75 s shows both. The reel keeps its id, and with it the "r1_" prefix of the baked
  // files.
  const Reel reel = f.reel.withSegments(
      {ReelSegment{.id = "s0", .assetId = "flat", .startMs = 0, .endMs = 500},
       ReelSegment{.id = "s1", .assetId = "flat", .startMs = 500, .endMs = 1000}});
  const std::filesystem::path cube = f.t.dir / "warm.cube";
  std::ofstream(cube) << kWarmCube;
  const auto gradedWith = [](const std::string& lutPath) {
    SegmentSettings settings;
    settings.gradeGraph = GradeGraph{{testing::gradeNode("n1", testing::brighterPrimary())}};
    ReelComposition composition;
    composition.gradeGraph = GradeGraph{{testing::gradeNode("n1", testing::lutAt(lutPath))}};
    return composition.withSegmentSettings("s1", settings);
  };
  // The graph reads the untagged source as BT.601 and writes BT.709.
  const std::vector<int> source = pixelRead(flat, 0.5, 160, 120, "bt601");
  ASSERT_EQ(source.size(), 3u);
  const Rgb colour{source[0] / 255.0, source[1] / 255.0, source[2] / 255.0};
  const std::filesystem::path cache = f.root / "cache";
  const auto lutOf = [&cache](const char* key) {
    return Lut3D::parseCube(testing::readFile(cache / (std::string("r1_") + key + ".cube")));
  };
  // The grade runs on RGB between two 8-bit YUV conversions, which move a
  // colour by up to 4 levels whatever the grade.
  const auto expectPixel = [](const std::vector<int>& pixel, const Rgb& expected) {
    ASSERT_EQ(pixel.size(), 3u);
    // Turns a value from 0 to 1 into an 8-bit level, so 0.478 becomes 122. The clamp covers grades
    // that push a channel outside the range.
    const auto level = [](double v) { return std::clamp(int(std::lround(v * 255)), 0, 255); };
    const int levels[3] = {level(expected.r), level(expected.g), level(expected.b)};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pixel[i], levels[i], 4) << "channel " << i;
  };
  RenderOptions options;
  options.resolution = OutputResolution::r720;
  RenderService service(f.setup(false));

  struct Case {
    const char* what;
    std::string lutPath;
  } cases[] = {
      {"a LUT file", cube.string()},
      // A LUT file that is gone is left out of the grade, as when it is
      // read anywhere else.
      {"a missing LUT file", (f.t.dir / "gone.cube").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Separate names keep the outputs apart, but both cases write their LUTs under the same cache
    // names, so the files must be read before the next render replaces them.
    options.fileName = std::string(c.what) + ".mp4";
    const auto path =
        service.renderReel(reel, std::nullopt, nullptr, options, gradedWith(c.lutPath));
    ASSERT_TRUE(path);
    const Lut3D timeline = lutOf("tl_0");
    const Lut3D clip = lutOf("c1_0");
    // Segment 0 has no grade of its own, so no file may be baked for it.
    EXPECT_FALSE(std::filesystem::exists(cache / "r1_c0_0.cube"));
    expectPixel(pixelRead(*path, 0.25, 360, 640, "bt709"), timeline.lookup(colour));
    // The order matters: the clip's grade is applied first and the timeline's to its result.
    // Swapping the two lookups would generally give another colour.
    expectPixel(pixelRead(*path, 0.75, 360, 640, "bt709"), timeline.lookup(clip.lookup(colour)));
  }
  // The cache now holds the files of the last case, the one with the missing LUT, so this check
  // relies on that case staying last. Its timeline file must leave the colour's channel sum
  // unchanged to within 0.001.
  const Rgb kept = lutOf("tl_0").lookup(colour);
  EXPECT_NEAR(kept.r + kept.g + kept.b, colour.r + colour.g + colour.b, 1e-3)
      << "the missing LUT leaves the colour";
}

}  // namespace
}  // namespace tandrel
