/*
 * Tests how the render service is wired to settings, fonts, the FFmpeg probe and the power source.
 * The fixture builds a container over a temporary database with a fixed probe result, and tests
 * read the service from it before and after a change. A service made before the probe has answered
 * has no encoders yet and can fetch them later from another thread. The power tests use a manual
 * clock and a scripted reader, first on the watch alone and then on the rule that holds running
 * renders while on battery. Much of this arrives through the main loop, so the waits here pump it.
 */
#include "render/render_providers.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "captions/font_library.h"
#include "captions/font_providers.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/job_queue.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/tool_probes.h"
#include "render/power_source_watch.h"
#include "support/manual_clock.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"

namespace tandrel {
namespace {

class RenderWiringTest : public ::testing::Test {
 protected:
  Container& start(std::vector<ProviderOverride> more = {},
                   std::map<std::string, std::string> settings = {}) {
    FfmpegInfo info;
    info.majorVersion = 5;
    info.hardwareEncoders = {VideoEncoder::x264};
    more.push_back(appPathsProvider.overrideWithValue(AppPaths(dir_.path(), dir_ / "work")));
    more.push_back(databaseProvider.overrideWithValue(AppDatabase::open(dir_ / "t.sqlite")));
    more.push_back(ffmpegInfoProvider.overrideWithValue(info));
    more.push_back(initialSettingsProvider.overrideWithValue(std::move(settings)));
    // Replaces any earlier container, so references a test got from a previous start() are no
    // longer valid.
    container_.emplace(std::move(more));
    return *container_;
  }
  void setSetting(const std::string& key, const std::string& value) {
    auto& settings = container_->notifier(settingsProvider)->settings();
    bool written = false;
    settings.setValue(key, value, [&](Result<void> r) {
      // value() throws if the write failed, so written is set only after a success.
      r.value();
      written = true;
    });
    // A failed ASSERT leaves just this helper; the calling test carries on.
    ASSERT_TRUE(testing::waitUntil([&] { return written; }));
  }

  testing::TempDir dir_;
  std::optional<Container> container_;
};

TEST_F(RenderWiringTest, RenderSettingsGiveANewServiceOthersDoNot) {
  struct Case {
    const char* key;
    const char* value;
    bool newService;
  } cases[] = {
      {"render_priority", "normal", true},
      {"render_eco", "true", true},
      {"render_quality", "high", true},
      {"export_name_pattern", "{reel}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto& container = start();
    // The probe result also changes what the service is built from. Waiting for it first makes
    // sure that a difference seen below comes from the setting.
    ASSERT_TRUE(testing::waitUntil([&] { return container.read(ffmpegInfoProvider).hasValue(); }));
    // Holding the old service keeps its address in use, so a new one cannot land there and look
    // like the same object in the comparison.
    const auto before = container.read(renderServiceProvider);
    setSetting(c.key, c.value);
    const auto after = container.read(renderServiceProvider);
    // The name pattern for exports is the control row: a setting that rendering does not depend on
    // must leave the same service in place.
    EXPECT_EQ(after != before, c.newService);
    EXPECT_FALSE(after->tunedRenderFailed());
    container_.reset();
  }
  auto& container = start({}, {{"render_priority", "normal"}, {"render_eco", "true"}});
  const auto& setup = container.read(renderServiceProvider)->setup();
  EXPECT_EQ(setup.priority, ProcessPriority::normal);
  EXPECT_TRUE(setup.eco);
  EXPECT_EQ(setup.platform, "linux");
  EXPECT_GE(setup.processors, 1);
  EXPECT_EQ(setup.denoiseModelPath, dir_.path() / "models" / "rnnoise" / "speech.rnnn");
  EXPECT_EQ(setup.jobQueue, container.read(jobQueueProvider));
}

TEST_F(RenderWiringTest, FontsComeFromTheLibrary) {
  // The asset folder holds a single font, so the expected family map can be written out in full.
  const auto assets = dir_ / "assets";
  std::filesystem::create_directories(assets);
  std::filesystem::copy_file(
      std::filesystem::path(TANDREL_SOURCE_DIR) / "assets/fonts/Anton-400.ttf",
      assets / "Anton-400.ttf");
  auto library = std::make_shared<FontLibrary>(dir_ / "fonts", assets);
  library->installBundledFonts();
  auto& container = start({fontLibraryProvider.overrideWithValue(library)});
  const auto& setup = container.read(renderServiceProvider)->setup();
  // The service has to point at the installed copy under fonts/bundled, not at the file in the
  // asset folder.
  const auto anton = dir_ / "fonts/bundled/Anton-400.ttf";
  EXPECT_EQ(setup.fontFamilies(),
            (std::map<std::string, std::vector<std::filesystem::path>>{{"Anton", {anton}}}));
  // Weight 700 is asked for, but the library has just one Anton file, so that file is the answer.
  EXPECT_EQ(setup.fontFaces("Anton", 700, false).file, anton);
}

TEST_F(RenderWiringTest, AServiceMadeWhileTheProbeRunsFetchesTheEncoders) {
  auto& container = start({}, {{"video_encoder", "h264_nvenc"}});
  // Read straight after start(), without pumping the loop, so that the probe is still pending; the
  // ASSERT below makes sure of it.
  const auto service = container.read(renderServiceProvider);
  ASSERT_TRUE(service->setup().tools.encoders.empty()) << "the probe has not answered yet";
  // The fetch blocks until the probe answers, so it runs on its own thread. The test thread has to
  // pump the main loop meanwhile; waiting on the future directly could keep the answer from ever
  // arriving.
  auto fetched = std::async(std::launch::async, [&] { return service->setup().fetchTools({}); });
  ASSERT_TRUE(testing::waitUntil(
      [&] { return fetched.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  const RenderTools tools = fetched.get();
  // The probe reported x264 alone. The encoder chosen in the settings is put in front of it, so
  // the list is nvenc first and x264 second.
  EXPECT_EQ(tools.encoders, (std::vector{VideoEncoder::nvenc, VideoEncoder::x264}));
  EXPECT_EQ(tools.ffmpegMajorVersion, 5);
  // A service made afterwards has the list from the start.
  EXPECT_EQ(container.read(renderServiceProvider)->setup().tools.encoders, tools.encoders);
}

TEST_F(RenderWiringTest, AWaitingFetchEndsEmptyWhenCancelledOrTheContainerGoes) {
  auto hub = std::make_shared<RenderToolsHub>();
  CancelToken cancel;
  auto cancelled = std::async(std::launch::async, [&] { return hub->wait(cancel); });
  // The cancel may come before or after the other thread has begun to wait. Both orders have to
  // end with an empty result.
  cancel.cancel();
  EXPECT_TRUE(cancelled.get().encoders.empty());
  // This wait has no cancel token, so closing the hub is the only thing that can end it here.
  auto closed = std::async(std::launch::async, [&] { return hub->wait(std::nullopt); });
  hub->close();
  EXPECT_TRUE(closed.get().encoders.empty());
}

// The sent values of a watch over a scripted reader.
struct WatchRun {
  std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
  // Has to be filled before the first read: the reader uses at(), which throws on an empty list.
  std::vector<std::optional<bool>> answers;
  size_t reads = 0;
  std::vector<bool> sent;

  PowerSourceWatch::Reader reader() {
    return [this]() -> std::optional<bool> {
      // Past the end of the script the last answer is repeated. With three answers, the reads at
      // index 3 and later all give the third.
      const auto answer = answers.at(std::min(reads, answers.size() - 1));
      ++reads;
      return answer;
    };
  }
  // Lets the read started by the last tick come back.
  void settle(size_t expectedReads) {
    // The count rises before the answer is returned, so reaching it does not mean the answer was
    // handled. The 50 ms of pumping after it leaves time for that.
    ASSERT_TRUE(testing::waitUntil([&] { return reads >= expectedReads; }));
    testing::waitUntil([] { return false; }, 50);
  }
};

TEST(PowerSourceWatch, SendsOnlyChangesOfAKnownState) {
  WatchRun run;
  run.answers = {std::nullopt, true, true, false, std::nullopt, false, true};
  {
    PowerSourceWatch watch(run.clock, run.reader(), [&](bool v) { run.sent.push_back(v); });
    // The watch reads once when it is made, before the clock has moved; each 20000 ms step below
    // starts one more read.
    run.settle(1);
    for (size_t i = 2; i <= run.answers.size(); ++i) {
      run.clock->advance(20000);
      run.settle(i);
    }
    // Trace of the seven answers: unknown sends nothing, true is sent, the second true is a
    // repeat, false is sent, unknown is skipped, false still equals the last known state, and the
    // final true is sent.
    EXPECT_EQ(run.sent, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(run.clock->pendingTimers(), 1u);
  }
  EXPECT_EQ(run.clock->pendingTimers(), 0u) << "the timer stops with the watch";
}

TEST(PowerSourceWatch, AFailingReadSendsNothingAndTheNextTickReadsAgain) {
  auto clock = std::make_shared<testing::ManualClock>();
  int reads = 0;
  std::vector<bool> sent;
  PowerSourceWatch watch(
      clock,
      [&]() -> std::optional<bool> {
        // The first read throws. The watch has to survive that and keep its timer, as only the
        // next tick can bring the value.
        if (++reads == 1) throw std::runtime_error("unreadable");
        return true;
      },
      [&](bool v) { sent.push_back(v); });
  ASSERT_TRUE(testing::waitUntil([&] { return reads == 1; }));
  testing::waitUntil([] { return false; }, 50);
  EXPECT_TRUE(sent.empty());
  clock->advance(20000);
  ASSERT_TRUE(testing::waitUntil([&] { return sent.size() == 1; }));
}

class BatteryHoldTest : public RenderWiringTest {
 protected:
  Container& startWith(std::optional<bool> power, bool enabled) {
    // Set before the container starts, since the first read can happen as soon as something
    // listens.
    power_ = power;
    auto& container =
        start({powerSourceReaderProvider.overrideWithValue([this] { return power_.load(); }),
               powerWatchClockProvider.overrideWithValue(clock_)},
              {{"render_pause_on_battery", enabled ? "true" : "false"}});
    // The subscription keeps the hold rule active for the whole test. The callback does nothing
    // because the effect is checked on the jobs.
    hold_ = container.listen(batteryRenderHoldProvider, [] {});
    return container;
  }
  // A running render job that ends when released. Its thread may look at the
  // flag after the test is gone, so the flag is shared with it.
  std::string runningRender(JobQueue& queue) {
    auto job = queue.enqueue(
        [release = release_](JobProgress&) {
          while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        },
        "reel", JobKind::render, "render");
    // Waits until the job is really running, so the tests look at the pause of a running job and
    // not of one still in the queue.
    EXPECT_TRUE(
        testing::waitUntil([&] { return jobOf(queue, job.id).status == JobStatus::running; }));
    return job.id;
  }
  static Job jobOf(JobQueue& queue, const std::string& id) {
    for (const Job& j : queue.snapshots()) {
      if (j.id == id) return j;
    }
    throw std::runtime_error("no job");
  }
  // The flag is set first so that the job's loop can end. Then the subscription is cancelled while
  // the container it belongs to still exists.
  void TearDown() override {
    *release_ = true;
    hold_.cancel();
    container_.reset();
  }

  std::shared_ptr<testing::ManualClock> clock_ = std::make_shared<testing::ManualClock>();
  // Atomic because the power state may be read on another thread while the test changes it.
  std::atomic<std::optional<bool>> power_;
  std::shared_ptr<std::atomic<bool>> release_ = std::make_shared<std::atomic<bool>>(false);
  Subscription hold_;
};

TEST_F(BatteryHoldTest, SwitchingOnWhileOnBatteryHoldsAtOnceAndOffReleases) {
  // On battery but with the setting off, so the job starts without a pause.
  auto& container = startWith(true, false);
  auto queue = container.read(jobQueueProvider);
  const auto id = runningRender(*queue);
  EXPECT_EQ(jobOf(*queue, id).pause, std::nullopt);
  setSetting("render_pause_on_battery", "true");
  ASSERT_TRUE(testing::waitUntil([&] { return jobOf(*queue, id).pause == JobPause::hold; }));
  setSetting("render_pause_on_battery", "false");
  ASSERT_TRUE(testing::waitUntil([&] { return jobOf(*queue, id).pause == std::nullopt; }));
  // With the setting off no timer is left: the power source is watched only while the setting asks
  // for it.
  EXPECT_EQ(clock_->pendingTimers(), 0u);
}

TEST_F(BatteryHoldTest, MainsReleasesTheHoldButNotTheUsersPause) {
  auto& container = startWith(true, true);
  auto queue = container.read(jobQueueProvider);
  const auto held = runningRender(*queue);
  ASSERT_TRUE(testing::waitUntil([&] { return jobOf(*queue, held).pause == JobPause::hold; }));
  // The user pauses a job that is already held, so two reasons to stand still exist together. When
  // mains power returns only the hold may go, and the job has to report the user's pause.
  queue->setPaused(held, true);
  power_ = false;
  clock_->advance(20000);
  ASSERT_TRUE(testing::waitUntil([&] { return jobOf(*queue, held).pause == JobPause::user; }));
  // Runs the loop a little longer so that a late release, which might wrongly clear the user's
  // pause too, would show up in the check below.
  testing::waitUntil([] { return false; }, 100);
  EXPECT_EQ(jobOf(*queue, held).pause, JobPause::user);
}

TEST_F(BatteryHoldTest, AnUnknownPowerStateNeverHolds) {
  auto& container = startWith(std::nullopt, true);
  auto queue = container.read(jobQueueProvider);
  const auto id = runningRender(*queue);
  // Several ticks, each given time to be handled, show that repeated unknown readings do not add
  // up to a hold.
  for (int tick = 0; tick < 3; ++tick) {
    clock_->advance(20000);
    testing::waitUntil([] { return false; }, 50);
    EXPECT_EQ(jobOf(*queue, id).pause, std::nullopt);
  }
}

}  // namespace
}  // namespace tandrel
