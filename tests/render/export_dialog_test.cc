/*
 * Drives the export dialog through its widgets and the GTK main loop, and checks what it shows,
 * the request it builds, the settings it stores and the jobs it queues. open() sets up the
 * providers and the reel and must run before show(), which needs the container. The dialog and the
 * export service work on separate databases, so a reel can pass the dialog's check while its job
 * finds nothing to render. Most results arrive through the main loop, so the tests wait for them
 * instead of reading them at once.
 */
#include "render/ui/export_dialog.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "../core/db_test_support.h"
#include "controls/ui/text_input_dialog.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "core/settings_repository.h"
#include "core/shell_providers.h"
#include "dialog_context_test.h"
#include "render/export_providers.h"
#include "render/render_check.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

template <class D>
D* openDialog() {
  // Only visible windows count, since a closed dialog may stay in the toplevel list for a while.
  // The caller gets a plain pointer and does not own the dialog.
  for (auto* window : Gtk::Window::list_toplevels()) {
    if (auto* dialog = dynamic_cast<D*>(window); dialog && dialog->get_visible()) return dialog;
  }
  return nullptr;
}

template <class D>
D* waitForDialog() {
  D* dialog = nullptr;
  // EXPECT is used because ASSERT cannot return from a function with a result. After a timeout the
  // pointer is null, so callers check it before use.
  EXPECT_TRUE(testing::waitUntil([&] { return (dialog = openDialog<D>()) != nullptr; }));
  return dialog;
}

Glib::ustring findPattern(Gtk::Widget& dialog) {
  // Takes the first text entry, so the name pattern has to stay the first one in the dialog.
  return testing::findWidgets<Gtk::Entry>(dialog).front()->get_text();
}

// Whether a Google account is signed in, as the program's Drive providers
// would tell the dialog.
const Provider<AsyncValue<bool>> exportDialogSignedIn{
    "exportDialogSignedIn", [](ProviderRef&) { return AsyncValue<bool>::data(true); }};
// The container's sources hold pointers to these two providers, so they live at namespace scope
// and outlast each test's container.
const Provider<AsyncValue<bool>> exportDialogSignedOut{
    "exportDialogSignedOut", [](ProviderRef&) { return AsyncValue<bool>::data(false); }};

class ExportDialogTest : public testing::DialogContextTest {
 protected:
  // Only whether an account is given matters here; its text is not used.
  void open(std::optional<std::string> account) {
    ExportServiceSetup setup;
    // The reels below belong to no stored project: their jobs end at once.
    auto db = AppDatabase::open(dir_ / "service.sqlite");
    setup.projects = std::make_shared<ProjectRepository>(db);
    setup.reels = std::make_shared<ReelRepository>(db);
    // The queue is shared with the fixture so that a test can see what the dialog queued.
    setup.jobQueue = queue_;
    // The dialog checks the reel against the program's own database, where
    // its project and source exist.
    auto shown = AppDatabase::open(dir_ / "t.sqlite");
    shown->run([](DbSession& s) {
      s.insert(testing::sampleProject("p1"));
      MediaAsset source = testing::sampleAsset("a1", "p1");
      // The source is longer than the segment used below, which runs from 0 to 3000, so the
      // segment lies within it.
      source.durationMs = 10000;
      s.insert(source);
    });
    container_.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(AppPaths(dir_.path(), dir_ / "work")),
        databaseProvider.overrideWithValue(shown),
        driveExportSourcesProvider.overrideWithValue(
            {.signedIn = account ? &exportDialogSignedIn : &exportDialogSignedOut}),
        exportServiceProvider.overrideWithValue(std::make_shared<ExportService>(setup))});
    reel_.id = "r1";
    reel_.projectId = "p1";
    reel_.title = "Day 1";
    reel_ =
        reel_.withSegments({ReelSegment{.id = "s1", .assetId = "a1", .startMs = 0, .endMs = 3000}});
  }
  ExportDialog* show() {
    showExportDialog(*context_, *container_, {reel_});
    return waitForDialog<ExportDialog>();
  }
  // Waits for the repository's answer, so a test sees the stored text itself and not the copy held
  // by the settings provider.
  std::optional<std::string> stored(const std::string& key) {
    return container_->read(settingsRepositoryProvider)->getValue(key).get();
  }

  // Declared first and so destroyed last, after the container that holds a database opened in this
  // folder.
  testing::TempDir dir_;
  std::shared_ptr<JobQueue> queue_ = std::make_shared<JobQueue>();
  std::optional<Container> container_;
  Reel reel_;
};

TEST_F(ExportDialogTest, SignedOutTheDriveRowIsDisabledAndExportNeedsADestination) {
  open(std::nullopt);
  auto* dialog = show();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->driveRowEnabled());
  EXPECT_EQ(dialog->driveSubtitle(), AppLocalizations::forLocale("en").exportDriveSignInFirst());
  EXPECT_EQ(dialog->presetEntries().front(), "TikTok • 1080p • 30fps • H.264 • standard");
  EXPECT_EQ(dialog->selectedPresetId(), "tiktok");
  EXPECT_TRUE(dialog->folderBoxVisible());
  EXPECT_TRUE(dialog->exportEnabled());
  EXPECT_TRUE(dialog->confirmButton().get_sensitive());
  // Signed out, the upload is no destination, so turning local saving off leaves none and the
  // button goes insensitive.
  dialog->setSaveLocally(false);
  EXPECT_FALSE(dialog->folderBoxVisible());
  EXPECT_FALSE(dialog->exportEnabled());
  EXPECT_FALSE(dialog->confirmButton().get_sensitive());
  dialog->cancelButton().clicked();
}

TEST_F(ExportDialogTest, TurningTheUploadOffHidesAndClearsDeleteAfterUpload) {
  open("me@example.com");
  auto* dialog = show();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->driveRowEnabled());
  EXPECT_EQ(dialog->driveSubtitle(), AppLocalizations::forLocale("en").exportDriveFolder());
  EXPECT_FALSE(dialog->deleteRowVisible());
  dialog->setUploadToDrive(true);
  // The upload alone is enough of a destination, so export stays enabled without a local copy.
  dialog->setSaveLocally(false);
  EXPECT_TRUE(dialog->exportEnabled());
  EXPECT_TRUE(dialog->deleteRowVisible());
  dialog->setDeleteAfterUpload(true);
  EXPECT_TRUE(dialog->request().deleteLocalAfterUpload);
  dialog->setUploadToDrive(false);
  EXPECT_FALSE(dialog->deleteRowVisible());
  dialog->setSaveLocally(true);
  const ExportRequest request = dialog->request();
  EXPECT_FALSE(request.uploadToDrive);
  EXPECT_FALSE(request.deleteLocalAfterUpload);
  // Turning the upload on again must not bring the earlier choice back: it was cleared, not just
  // hidden with its row.
  dialog->setUploadToDrive(true);
  EXPECT_FALSE(dialog->request().deleteLocalAfterUpload);
  dialog->cancelButton().clicked();
}

TEST_F(ExportDialogTest, ABlankPatternExportsWithTheDefaultAndIsStoredEmpty) {
  open(std::nullopt);
  auto* dialog = show();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(std::string(findPattern(*dialog)), "{reel}_{date}");
  // Blanks count as no pattern. The request falls back to the default, while the setting is stored
  // empty, so the next dialog shows an empty field and not the default text.
  dialog->setPattern("   ");
  EXPECT_EQ(dialog->request().namePattern, "{reel}_{date}");
  dialog->confirmButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return !queue_->snapshots().empty(); }));
  EXPECT_EQ(queue_->snapshots().front().title,
            AppLocalizations::forLocale("en").exportJobTitle("Day 1", "TikTok"));
  ASSERT_TRUE(testing::waitUntil([&] { return host_->shownMessage().has_value(); }));
  EXPECT_EQ(host_->shownMessage()->text, AppLocalizations::forLocale("en").exportsQueued(1));
  ASSERT_TRUE(testing::waitUntil([&] { return stored("export_name_pattern") == ""; }));
  // The provider takes up the stored value in its own time, and the next dialog's field depends on
  // it, so both are waited for.
  ASSERT_TRUE(testing::waitUntil(
      [&] { return container_->read(settingsProvider).exportNamePattern.empty(); }));
  // The old dialog must be gone first, or show() could find it again and return it instead of the
  // new one.
  ASSERT_TRUE(testing::waitUntil([&] { return openDialog<ExportDialog>() == nullptr; }));
  auto* next = show();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(std::string(findPattern(*next)), "");
  next->cancelButton().clicked();
}

TEST_F(ExportDialogTest, NewPresetsGetDistinctIdsAndTheNewestIsListedLastAndSelected) {
  open(std::nullopt);
  auto* dialog = show();
  ASSERT_NE(dialog, nullptr);
  std::vector<std::string> ids;
  for (const std::string name : {"Mine", "Mine too"}) {
    dialog->addPreset();
    auto* prompt = waitForDialog<TextInputDialog>();
    ASSERT_NE(prompt, nullptr);
    prompt->field().set_text(name);
    prompt->confirmButton().clicked();
    auto* editor = waitForDialog<PresetEditorDialog>();
    ASSERT_NE(editor, nullptr);
    editor->chooseCodec(VideoCodec::hevc);
    editor->chooseFps(60);
    editor->confirmButton().clicked();
    // Four built-in presets, the one just made and those made in earlier rounds: 5 entries in the
    // first round, 6 in the second.
    ASSERT_TRUE(
        testing::waitUntil([&] { return dialog->presetEntries().size() == 5 + ids.size(); }));
    ids.push_back(dialog->selectedPresetId());
    EXPECT_EQ(dialog->presetEntries().back(),
              std::string(name) + " • 1080p • 60fps • HEVC (H.265) • standard");
  }
  ASSERT_EQ(ids.size(), 2u);
  // Two presets made in quick succession must still get different ids, because the id is what the
  // selection and the request go by.
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_TRUE(ids[0].starts_with("custom_"));
  EXPECT_EQ(dialog->request().preset.id, ids[1]);
  // Reads the presets back from storage, so they are shown to be saved and not only listed.
  const auto custom = parseCustomExportPresets(stored("export_presets"));
  ASSERT_EQ(custom.size(), 2u);
  EXPECT_EQ(custom[1].id, ids[1]);
  dialog->cancelButton().clicked();
}

TEST_F(ExportDialogTest, ExportingAProjectsReelsKeepsTheStoredReelsWithSegments) {
  open(std::nullopt);
  container_->read(databaseProvider)->run([](DbSession& s) {
    ReelRow full = testing::sampleReel("r1", "p1");
    full.title = "Full";
    s.insert(full);
    s.insert(testing::sampleSegment("s1", "r1", "a1", 0, 0, 1000));
    s.insert(testing::sampleReel("r2", "p1"));
  });
  // "gone" has no stored row and r2 has no segments, so only r1 is left. The label shows its
  // stored title, as the summary passed in carries none.
  exportProjectReels(*context_, *container_,
                     {ReelSummary{.id = "gone"}, ReelSummary{.id = "r2"}, ReelSummary{.id = "r1"}});
  auto* dialog = waitForDialog<ExportDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(testing::findWidgets<Gtk::Label>(*dialog).front()->get_text(),
            AppLocalizations::forLocale("en").exportReelTitled("Full"));
  dialog->cancelButton().clicked();
}

// A reel the render would refuse is refused by the dialog with the render
// check's message, and no job is queued.
TEST_F(ExportDialogTest, AReelTheRenderRefusesIsRefusedBeforeQueueing) {
  open(std::nullopt);
  // open() fills reel_, so its segments have to be cleared after that call.
  reel_ = reel_.withSegments({});
  auto* dialog = show();
  ASSERT_NE(dialog, nullptr);
  dialog->confirmButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return host_->shownMessage().has_value(); }));
  // The expected text comes from the render check itself, so a change of its wording does not
  // break the test.
  const auto refusal = renderRefusal(reel_, {}, ReelComposition{});
  ASSERT_TRUE(refusal);
  EXPECT_EQ(host_->shownMessage()->text, *refusal);
  EXPECT_TRUE(host_->shownMessage()->error);
  // Keeps the main loop running for another 100 ms, so a job queued late would be there when the
  // queue is read.
  testing::pumpFor(100);
  EXPECT_TRUE(queue_->snapshots().empty());
}

}  // namespace
}  // namespace tandrel
