/*
 * Drives the whole tool set-up screen against a real container, with model and release downloads
 * served by a local fake server. A test first puts files or server replies in place, then calls
 * start or startWith, and then build or show, since the screen takes the container in its
 * constructor. Building and showing are separate steps because automatic downloads begin with the
 * first frame. Jobs and settings are read back through the same container, and most changes arrive
 * later, so the tests wait for them. Some tests use the FFmpeg installed on the machine, which
 * needs much longer waits.
 */
#include "media/ui/tool_setup_screen.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "download_hosts.h"

#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/http_client.h"
#include "core/job_queue.h"
#include "core/method_channel.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/tool_probes.h"
#include "media/download_jobs.h"
#include "media/download_providers.h"
#include "media/yt_dlp_updater.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::FakeHttpServer;

// A container over a temporary data folder: the model and release hosts are
// a fake, and the tool locator sees that folder and the programs the test
// names (the real FFmpeg, the fake whisper-cli).
class ToolSetupScreenTest : public ::testing::Test {
 protected:
  Container& start(std::map<Tool, std::string> programs, std::vector<ProviderOverride> more = {}) {
    ToolLocator locator;
    locator.binDir = (dir_ / "bin").string();
    locator.overrides = programs;
    // Holds its own copies of the root and the program map, as the locator outlives this call. A
    // named program must match its path exactly, anything else must lie under the temporary
    // folder, and in both cases the file must be executable.
    locator.isExecutable = [root = dir_.path().string(), programs](const std::string& path) {
      bool named = false;
      for (const auto& [tool, program] : programs) named = named || program == path;
      return (named || path.starts_with(root)) && isExecutableFile(path);
    };
    return startWith(locator, std::move(more));
  }
  // Takes a ready-made locator, for the test that needs real file checks in place of the
  // restricted ones from start. It must run before build, which dereferences container_.
  Container& startWith(const ToolLocator& locator, std::vector<ProviderOverride> more = {}) {
    auto client = std::make_shared<const HttpClient>();
    AppPaths paths(dir_.path(), dir_ / "work");
    more.push_back(appPathsProvider.overrideWithValue(paths));
    more.push_back(databaseProvider.overrideWithValue(AppDatabase::open(dir_ / "t.sqlite")));
    more.push_back(toolLocatorProvider.overrideWithValue(locator));
    more.push_back(webClientProvider.overrideWithValue(client));
    // Given the fake server's address in place of the real model host, and sharing one HTTP client
    // with the updater below.
    more.push_back(
        whisperModelStoreProvider.overrideWithValue(std::make_shared<const WhisperModelStore>(
            client, paths.modelsDir(), server_.url("/repo"))));
    more.push_back(ytDlpUpdaterProvider.overrideWithValue(
        std::make_shared<const YtDlpUpdater>(client, paths.binDir(), "linux", server_.url())));
    container_.emplace(std::move(more));
    return *container_;
  }

  // The screen, not yet shown.
  ToolSetupScreen& build() {
    // The screen is a managed widget, so the window owns it once it has been shown and screen_ is
    // a plain pointer to it. The free-space callback returns a fixed 1 GiB, which keeps the result
    // independent of the machine's disk.
    screen_ = Gtk::manage(new ToolSetupScreen(
        *container_, messenger_, [this] { ++done_; },
        [](const std::string&) { return std::optional<int64_t>(1 << 30); }));
    return *screen_;
  }
  ToolSetupScreen& show() {
    // Builds the screen if the test has not done so, so a test can look at it before the first
    // frame and then show that same screen.
    if (!screen_) build();
    window_.show(*screen_);
    return *screen_;
  }

  // Makes a file that counts as installed by its size alone, one byte over the limit. It has no
  // model data, so it cannot be used to transcribe.
  void installModel(const std::string& file) {
    auto path = dir_ / "models" / file;
    testing::writeFile(path, "");
    std::filesystem::resize_file(path, WhisperModelStore::kIncompleteModelBytes + 1);
  }

  std::vector<Job> jobsOf(const std::string& owner) {
    return container_->read(jobQueueProvider)->jobsOf(owner);
  }
  SettingsNotifier& settings() { return container_->notifier(settingsProvider)->settings(); }

  // FFmpeg and ffprobe are the system's own, so the encoder probe really runs them. The other two
  // are scripts from the test fixtures.
  std::map<Tool, std::string> readyPrograms() {
    return {{Tool::ffmpeg, "/usr/bin/ffmpeg"},
            {Tool::ffprobe, "/usr/bin/ffprobe"},
            {Tool::whisper, testing::fixturePath("bin/whisper-cli").string()},
            {Tool::ytDlp, testing::fixturePath("bin/yt-dlp").string()}};
  }

  // GTK first: the test window below needs it.
  bool gtk_ = (testing::ensureThemedGtk(), true);
  testing::TempDir dir_;
  FakeHttpServer server_;
  Messenger messenger_;
  // Declared after the folder and server and before the window. Members are destroyed in reverse,
  // so the window and the screen inside it go first, while the container they refer to is still
  // alive.
  std::optional<Container> container_;
  testing::TestWindow window_{720, 900};
  ToolSetupScreen* screen_ = nullptr;
  int done_ = 0;
};

TEST_F(ToolSetupScreenTest, AFirstStartFetchesTheSmallModelAndYtDlpOnce) {
  // One byte over the limit, so that the finished download is accepted as an installed model and
  // not taken for a partial one.
  testing::serveWhisperModel(server_, dir_, "ggml-small.bin",
                             std::string(WhisperModelStore::kIncompleteModelBytes + 1, 'm'));
  testing::serveYtDlpRelease(server_, dir_);
  start({});
  auto& screen = build();
  EXPECT_EQ(screen.chosenModel(), WhisperModel::small) << "base is replaced by small";
  EXPECT_FALSE(screen.ytDlpRow().found());
  EXPECT_TRUE(screen.downloadAllShown());
  // Gives a download started too early the time to show up as a job before the check.
  testing::pumpFor(50);
  EXPECT_TRUE(jobsOf(kModelDownloadOwner).empty()) << "nothing starts before the first frame";
  show();
  ASSERT_TRUE(testing::waitUntil(
      [&] { return !jobsOf(kModelDownloadOwner).empty() && !jobsOf(kYtDlpUpdateOwner).empty(); }));
  // Called while both downloads are already queued, running or finished, so it must not add a
  // second job for either. The counts of one further down depend on this.
  screen.downloadAll();  // nothing to add while both are under way or done

  ASSERT_TRUE(testing::waitUntil(
      [&] {
        return screen.modelRow(WhisperModel::small).installedShown() && screen.ytDlpRow().found();
      },
      20000));
  ASSERT_EQ(jobsOf(kModelDownloadOwner).size(), 1u);
  EXPECT_EQ(jobsOf(kModelDownloadOwner).front().title, modelDownloadTitle(WhisperModel::small));
  EXPECT_EQ(jobsOf(kYtDlpUpdateOwner).size(), 1u);
  // The choice is written to the settings after the fresh download, unlike in the next test, where
  // nothing is fetched and nothing is stored.
  EXPECT_TRUE(testing::waitUntil([&] { return settings().rawValue("whisper_model") == "small"; }));
  EXPECT_FALSE(screen.modelRow(WhisperModel::base).installedShown());
  EXPECT_TRUE(screen.modelRow(WhisperModel::base).downloadButtonShown());
  EXPECT_FALSE(screen.continueButton().get_sensitive()) << "FFmpeg and whisper.cpp are missing";
  EXPECT_TRUE(screen.notReadyHintShown());
}

TEST_F(ToolSetupScreenTest, ContinueWaitsForAWorkingEncoder) {
  // The base model is installed while the screen prefers small. That is enough to continue, but
  // the offer to download the preferred model stays.
  installModel("ggml-base.bin");
  start(readyPrograms());
  auto& screen = build();
  EXPECT_TRUE(screen.encoderRow().checking());
  EXPECT_FALSE(screen.continueButton().get_sensitive()) << "the encoder probe is running";
  show();
  // The real FFmpeg tries its encoders here, which can take long on a slow machine, hence the
  // limit three times that of the download test.
  ASSERT_TRUE(testing::waitUntil([&] { return screen.encoderRow().ready(); }, 60000));
  EXPECT_TRUE(screen.continueButton().get_sensitive());
  EXPECT_FALSE(screen.notReadyHintShown());
  EXPECT_TRUE(screen.ffmpegRow().found());
  EXPECT_TRUE(screen.whisperRow().readyShown());
  testing::pumpFor(100);
  EXPECT_TRUE(jobsOf(kModelDownloadOwner).empty()) << "a stand-in model is installed";
  EXPECT_TRUE(jobsOf(kYtDlpUpdateOwner).empty());

  // Another model than the chosen small: Continue keeps the setting.
  EXPECT_TRUE(screen.downloadAllShown());
  screen.continueSetup();
  EXPECT_EQ(done_, 1);
  // Leaves time for a late write before checking that the setting is still unset.
  testing::pumpFor(100);
  EXPECT_EQ(settings().rawValue("whisper_model"), std::nullopt);

  // Starting the probe again must disable Continue at once, before an answer arrives, so the check
  // follows without a wait.
  container_->refresh(ffmpegInfoProvider);
  EXPECT_FALSE(screen.continueButton().get_sensitive());
}

// Everything else is in place here, so the empty encoder list is the one thing that keeps Continue
// off.
TEST_F(ToolSetupScreenTest, ContinueStaysOffWhenTheProbeFindsNoEncoder) {
  installModel("ggml-small.bin");
  start(readyPrograms(), {ffmpegInfoProvider.overrideWithValue(FfmpegInfo{})});
  auto& screen = show();
  ASSERT_TRUE(testing::waitUntil([&] { return screen.encoderRow().retryShown(); }));
  EXPECT_FALSE(screen.continueButton().get_sensitive());
  // Calls the method directly, past the disabled button, so the method has to check readiness
  // itself.
  screen.continueSetup();
  EXPECT_EQ(done_, 0);
}

TEST_F(ToolSetupScreenTest, TappingAModelStoresItEvenWhenMissing) {
  installModel("ggml-small.bin");
  start(readyPrograms());
  auto& screen = show();
  EXPECT_FALSE(screen.downloadAllShown());
  EXPECT_TRUE(screen.modelRow(WhisperModel::small).selected());

  // The medium model has no file, so choosing it both moves the selection and brings back the
  // offer to download, which was hidden while small was installed.
  auto& medium = screen.modelRow(WhisperModel::medium);
  testing::PointerEvents(medium).click(30, 10, 1000);
  ASSERT_TRUE(testing::waitUntil([&] { return settings().rawValue("whisper_model") == "medium"; }));
  EXPECT_EQ(screen.chosenModel(), WhisperModel::medium);
  EXPECT_TRUE(medium.selected());
  EXPECT_FALSE(screen.modelRow(WhisperModel::small).selected());
  EXPECT_TRUE(screen.downloadAllShown()) << "the chosen model must be fetched";
}

TEST_F(ToolSetupScreenTest, WhisperCliBuiltByTheSetUpIsReadyBesideTheRunner) {
  const auto bundled = std::filesystem::path(TANDREL_BUNDLE_DIR) / "bin" / "whisper-cli";
  // The bundled program exists only if it could be built on this machine, so the test is skipped,
  // not failed, without it.
  if (!isExecutableFile(bundled.string())) {
    GTEST_SKIP() << bundled << " is missing: tools/setup could not build whisper.cpp "
                 << "(see .cache/whisper.cpp/build.log in the source tree)";
  }
  // The locator of a started bundle: its own environment, no overrides, the
  // runner's folder, the real file checks.
  auto locator = ToolLocator::create((dir_ / "bin").string(), {});
  // Makes the locator believe it runs from the bundle, so that it looks in the bin folder beside
  // that program. The test binary itself may lie elsewhere.
  locator.executablePath = (std::filesystem::path(TANDREL_BUNDLE_DIR) / "tandrel").string();
  // A value set on the developer's machine could otherwise lead the locator to another
  // whisper-cli.
  locator.environment.erase("TANDREL_WHISPER");
  // Must hold before the screen is built. Otherwise a copy found elsewhere on the machine could
  // make the row ready and hide a failure to find the bundled one.
  ASSERT_EQ(locator.find(Tool::whisper), bundled.string());
  installModel("ggml-small.bin");
  startWith(locator);
  auto& screen = show();
  EXPECT_TRUE(screen.whisperRow().found());
  EXPECT_TRUE(screen.whisperRow().readyShown());
}

}  // namespace
}  // namespace tandrel
