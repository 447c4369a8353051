/*
 * Runs the "delete" and "reanalyze" entries of the source menu against a database, job queue and
 * import service that do real work on files in a temporary folder. The fixture inserts the
 * project, insertSource() adds the media rows, and onSourceMenuSelected() starts the action. Its
 * effects arrive later through the main loop, so the tests pump the loop until the row, the file
 * or the job has reached the expected state.
 */
#include "app/ui/source_menu.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "controls/ui/confirm_dialog.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/delete_retry.h"
#include "core/ffmpeg_service.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/transcript_repository.h"
#include "dialog_context_test.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Confirm dialogs are windows of their own, so they are picked out of the toplevel windows by
// type. Those no longer visible are left out, which lets a test answer one dialog and then look
// for the next.
std::vector<ConfirmDialog*> shownConfirmDialogs() {
  std::vector<ConfirmDialog*> dialogs;
  for (auto* window : testing::toplevelWindows()) {
    if (auto* dialog = dynamic_cast<ConfirmDialog*>(window); dialog && dialog->get_visible()) {
      dialogs.push_back(dialog);
    }
  }
  return dialogs;
}

// The whole text of a label has to match; a part of it is not enough.
bool showsText(Gtk::Widget& root, const std::string& text) {
  for (auto* label : testing::findWidgets<Gtk::Label>(root)) {
    if (label->get_text() == text) return true;
  }
  return false;
}

// A project with real files, a real database, job queue and import service.
class SourceMenuTest : public testing::DialogContextTest {
 protected:
  void SetUp() override {
    // Has to come first, as the base class prepares the dialog context that the tests use.
    DialogContextTest::SetUp();
    Project project;
    project.id = "p1";
    project.name = "Trip";
    project.rootPath = (dir_ / "Trip").string();
    project.storageTarget = "local";
    db_->run([&](DbSession& s) { s.insert(project); });
    ToolLocator locator;
    // A fixed PATH replaces the one of the calling shell, so the lookup does not depend on who
    // runs the tests.
    locator.environment = {{"PATH", "/usr/bin:/bin"}};
    locator.executablePath = "/nonexistent/tandrel";
    MediaAnalysisContext context;
    context.projects = projects_;
    context.transcripts = std::make_shared<TranscriptRepository>(db_);
    context.ffmpeg = std::make_shared<FfmpegService>(locator);
    context.encoders = {VideoEncoder::x264};
    context.autoProxy = false;
    // Notes each asset handed over for transcription, so that a test can show that none was.
    context.autoTranscribe = [this](const MediaAsset& asset) { transcribed_.push_back(asset.id); };
    // The context is moved into the service and cannot be used afterwards. The service shares
    // queue_ with the fixture, which is how a test sees the jobs it adds.
    auto service = std::make_shared<MediaImportService>(
        std::move(context), YtDlpDownloader(locator, ProcessRunner()), queue_);
    container_ = std::make_unique<Container>(
        std::vector<ProviderOverride>{projectRepositoryProvider.overrideWithValue(projects_),
                                      deleteRetriesProvider.overrideWithValue(retries_),
                                      mediaImportServiceProvider.overrideWithValue(service)});
  }
  // Dialogs still open, for example after a failed assertion, are answered with no while the
  // container they may refer to is alive; only then is it dropped.
  void TearDown() override {
    for (auto* dialog : shownConfirmDialogs()) dialog->popWithFalse();
    container_.reset();
  }

  // Adds the database row only; the caller has to create the file. With linked set, the path
  // stands for the user's own file and not for a copy inside the project.
  MediaAsset insertSource(const std::string& id, const fs::path& file, bool linked) {
    MediaAsset asset;
    asset.id = id;
    asset.projectId = "p1";
    asset.sourceType = "local";
    asset.sourceRef = asset.localPath = file.string();
    asset.title = id;
    asset.linked = linked;
    db_->run([&](DbSession& s) { s.insert(asset); });
    return asset;
  }
  bool exists(const std::string& id) { return projects_->findAsset(id).get().has_value(); }

  testing::TempDir dir_;
  // These initializers run in the order of declaration: the database needs dir_, and the
  // repository needs the database.
  std::shared_ptr<AppDatabase> db_ = AppDatabase::open(dir_ / "tandrel.sqlite");
  std::shared_ptr<ProjectRepository> projects_ = std::make_shared<ProjectRepository>(db_);
  // The scheduler given here drops its callback, so a retry never runs and a file has to be
  // deleted without one.
  std::shared_ptr<DeleteRetries> retries_ =
      DeleteRetries::create([](std::chrono::milliseconds, std::function<void()>) {});
  std::shared_ptr<JobQueue> queue_ = std::make_shared<JobQueue>();
  std::vector<std::string> transcribed_;
  std::unique_ptr<Container> container_;
};

TEST_F(SourceMenuTest, DeleteAsksWithTheLinkedOrCopiedMessageFirst) {
  // One file lies outside the project folder and one inside it, matching the linked and the copied
  // case.
  const auto userFile = dir_ / "home" / "holiday.mp4";
  const auto copy = dir_ / "Trip" / "source" / "clip.mp4";
  testing::writeFile(userFile, "user");
  testing::writeFile(copy, "copy");
  struct Case {
    MediaAsset asset;
    const char* message;
    fs::path file;
    bool fileStays;
  };
  const std::vector<Case> cases{
      {insertSource("linked", userFile, true),
       "The media is removed from the project. The original file is not touched.", userFile, true},
      {insertSource("copied", copy, false),
       "The media and its copy in the project folder will be deleted. Reel segments that use it "
       "are deleted too.",
       copy, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asset.id);
    onSourceMenuSelected(*context_, *container_, "delete", c.asset);
    auto dialogs = shownConfirmDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(showsText(*dialogs[0], "Delete media?"));
    EXPECT_TRUE(showsText(*dialogs[0], c.message));
    EXPECT_EQ(dialogs[0]->confirmButton().get_label(), "Delete");
    EXPECT_TRUE(dialogs[0]->confirmButton().get_style_context()->has_class("destructive-action"));
    // First round: the answer is no. The short pumping afterwards gives a wrong deletion time to
    // show before the row is checked.
    dialogs[0]->popWithFalse();
    testing::pumpFor(20);
    EXPECT_TRUE(exists(c.asset.id));

    // Second round: the answer is yes. The row goes in both cases, but the linked file has to stay
    // on disk while the copy has to disappear.
    onSourceMenuSelected(*context_, *container_, "delete", c.asset);
    shownConfirmDialogs().at(0)->popWithTrue();
    // The files go on the main loop once the row is gone.
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return !exists(c.asset.id) && fs::exists(c.file) == c.fileStays; }, 5000));
  }
}

TEST_F(SourceMenuTest, ReanalyzeQueuesAnAnalysisWithoutTranscription) {
  const auto clip = testing::makeTestClip(dir_.path());
  const auto asset = insertSource("clip", clip, true);
  onSourceMenuSelected(*context_, *container_, "reanalyze", asset);
  ASSERT_EQ(queue_->jobsOf("p1").size(), 1u);
  // The analysis runs on a real clip, hence the generous limit of a minute.
  ASSERT_TRUE(runMainLoopUntil([&] { return !isJobActive(queue_->jobsOf("p1").front()); }, 60000));
  // insertSource() sets no duration, so a value above 0 comes from the analysis.
  EXPECT_GT(projects_->findAsset("clip").get()->durationMs, 0);
  EXPECT_TRUE(transcribed_.empty());
}

}  // namespace
}  // namespace tandrel
