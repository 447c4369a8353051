/*
 * Runs the project screen and its parts as real GTK widgets over a temporary folder, a real
 * database and a real job queue. The ProjectScreens fixture collects provider overrides and builds
 * its container on first use; tests then add rows, show a screen or panel in a test window, and
 * wait for changes to arrive through the main loop. Navigation is recorded as route strings in
 * routes_ instead of being carried out, and dialogs are found among GTK's open windows. Overrides
 * have to be added before the container is first used.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "../core/db_test_support.h"
#include "account/ui/schedule_post_dialog.h"
#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/ui/ai_media_panel.h"
#include "ai/ui/ai_video_page.h"
#include "app/ui/asset_transcription_status.h"
#include "app/ui/cut_mode_dialog.h"
#include "app/ui/project_reels_tab.h"
#include "app/ui/project_screen.h"
#include "app/ui/project_source_card.h"
#include "app/ui/reel_card_menu.h"
#include "app/ui/reel_start_dialogs.h"
#include "app/ui/route_pages.h"
#include "app/ui/schedule_seams.h"
#include "app/ui/sources_panel.h"
#include "app/ui/start_from_source.h"
#include "clipper/ui/ai_clipping_page.h"
#include "controls/ui/confirm_dialog.h"
#include "controls/ui/count_badge_label.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/text_input_dialog.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/http_client.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/reel_repository.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/transcript_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/ui/texts_scope.h"
#include "media/media_import_service.h"
#include "media/media_providers.h"
#include "media/project_providers.h"
#include "render/ui/export_dialog.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "timeline/reel.h"
#include "timeline/reel_records.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Searches GTK's list of top-level windows, so a test can find a dialog that the code under test
// created and never handed back. Hidden windows are skipped, so a dialog that has been closed but
// not yet destroyed does not count.
template <class D>
std::vector<D*> openDialogs() {
  std::vector<D*> found;
  for (auto* window : Gtk::Window::list_toplevels()) {
    if (auto* dialog = dynamic_cast<D*>(window); dialog && dialog->get_visible()) {
      found.push_back(dialog);
    }
  }
  return found;
}

template <class D>
void closeDialogs() {
  // openDialogs returns its own vector, so dismissing dialogs does not disturb the list being
  // walked. The short pump afterwards lets the main loop finish closing them.
  for (auto* dialog : openDialogs<D>()) dialog->dismiss();
  testing::pumpFor(20);
}

// A container over a temporary data folder with project p1 (its folder
// inside the temporary folder), the real database and job queue, and
// sources made from a tiny ffmpeg clip.
class ProjectScreens : public ::testing::Test {
 protected:
  ProjectScreens() {
    testing::ensureThemedGtk();
    // The window is an optional because GTK has to be set up before any widget is made, which the
    // line above does; a plain member would be built too early.
    window_.emplace(900, 700);
    setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
    clip_ = testing::makeTestClip(dir_.path());
    AppPaths paths(dir_.path(), dir_ / "work");
    db_ = AppDatabase::open(dir_ / "t.sqlite");
    ToolLocator locator;
    // A fixed search path keeps the lookup of tools independent of the PATH the tests were started
    // with.
    locator.environment = {{"PATH", "/usr/bin:/bin"}};
    auto client = std::make_shared<const HttpClient>();
    overrides_.push_back(appPathsProvider.overrideWithValue(paths));
    overrides_.push_back(databaseProvider.overrideWithValue(db_));
    overrides_.push_back(messengerProvider.overrideWithValue(&messenger_));
    overrides_.push_back(toolLocatorProvider.overrideWithValue(locator));
    // The store's download address is on the loopback interface, so a test that starts a model
    // download cannot fetch one from an outside host.
    overrides_.push_back(
        whisperModelStoreProvider.overrideWithValue(std::make_shared<const WhisperModelStore>(
            client, paths.modelsDir(), "https://127.0.0.1:9/r")));
    project_ = testing::sampleProject("p1");
    project_.rootPath = (dir_ / "proj").string();
    fs::create_directories(project_.rootPath);
    // Sources and reels added later refer to p1, so its row goes in first.
    db_->run([&](DbSession& s) { s.insert(project_); });
  }

  ~ProjectScreens() override {
    // Open dialogs are dismissed while the container and the window still exist. The queue is
    // disposed of only if a test built the container; otherwise container_ is empty and must not
    // be dereferenced.
    closeDialogs<SharedDialog>();
    if (container_) container_->read(jobQueueProvider)->dispose();
  }

  Container& container() {
    // The overrides are moved into the container at the first call. Anything pushed to overrides_
    // after that has no effect, so tests push theirs before calling showScreen, transcribe or
    // another helper that reads a provider.
    if (!container_) container_.emplace(std::move(overrides_));
    return *container_;
  }

  // Inserts a source whose media file is the shared clip and returns a copy of the row, which
  // tests change and upsert to build special cases. A duration of 0 stands for a source that is
  // not analysed yet. The optional file paths are cleared so that a card does not depend on files
  // this fixture never made.
  MediaAsset addSource(const std::string& id, int64_t createdSeconds, int64_t durationMs = 600) {
    auto asset = testing::sampleAsset(id, "p1", createdSeconds);
    asset.title = "Source " + id;
    asset.localPath = clip_.string();
    asset.durationMs = durationMs;
    asset.thumbnailPath.reset();
    asset.proxyPath.reset();
    asset.subtitlePath.reset();
    db_->run([&](DbSession& s) { s.insert(asset); });
    return asset;
  }

  // Inserts a reel with its segments in one run. All segments refer to source a1 whatever the
  // reel, so tests that ask for segments add a1 first. A render path also sets the status to
  // rendered, without checking that the file exists; the badge test relies on that.
  void addReel(const std::string& id, const std::string& kind = "reel",
               std::optional<std::string> renderPath = std::nullopt, int segments = 1) {
    auto reel = testing::sampleReel(id, "p1");
    reel.title = "Reel " + id;
    reel.kind = kind;
    if (renderPath) {
      reel.status = "rendered";
      reel.lastRenderPath = renderPath;
    }
    db_->run([&](DbSession& s) {
      s.insert(reel);
      for (int i = 0; i < segments; ++i) {
        s.insert(testing::sampleSegment(id + "-s" + std::to_string(i), id, "a1", i, 0, 500));
      }
    });
  }

  void transcribe(const std::string& assetId) {
    Transcript transcript;
    transcript.segments = {TranscriptSegment::fromText(0, 500, "hello there")};
    // Saves through the container's repository instead of by SQL, the way the app would. This
    // builds the container if it does not exist yet, which closes the time for adding overrides.
    saveTranscript(*container().read(transcriptRepositoryProvider), assetId, transcript).get();
  }

  template <class W>
  W& showInWindow(W* widget) {
    // The host catches the messages that shownMessage reads. GTK owns it through the window, so
    // host_ is a plain pointer to the latest one and is valid only while that window shows it.
    host_ = Gtk::make_managed<MessageBarHost>();
    host_->add(*widget);
    window_->show(*host_);
    return *widget;
  }

  ProjectScreen& showScreen() {
    auto& screen = showInWindow(Gtk::make_managed<ProjectScreen>(
        container(), "p1", [this](const std::string& to) { routes_.push_back(to); }));
    // The project loads after the widget is made, and currentTab stays negative until then, so the
    // helper waits for a tab or for the not-found state. It uses EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    EXPECT_TRUE(
        testing::waitUntil([&] { return screen.currentTab() >= 0 || screen.notFoundShown(); }));
    return screen;
  }

  std::optional<std::string> shownMessage() {
    // Needs an earlier showInWindow or showScreen, since host_ is null before that.
    const auto& message = host_->shownMessage();
    return message ? std::optional(message->text) : std::nullopt;
  }

  int analyzeJobs() {
    int count = 0;
    // Counts analysis jobs whatever their status, finished and failed ones included. The number
    // therefore adds up over a test: two rounds over two sources give 4.
    for (const auto& job : container().read(jobQueueProvider)->jobsOf("p1")) {
      if (job.kind == JobKind::analyze) ++count;
    }
    return count;
  }

  // A primary click through the window's event handling near the card's
  // top-left corner, on its own surface.
  void clickCardSurface(Gtk::Widget& card) {
    // A widget has no surface to click before it is mapped. A failed ASSERT leaves just this
    // helper, and the test that called it goes on.
    ASSERT_TRUE(testing::waitUntil([&] { return card.get_mapped(); }));
    testing::settle();
    // The corner keeps clear of the buttons within the card, so the click belongs to the card
    // itself.
    testing::PointerEvents(card).click(4, 4, testing::serverTime(card));
  }

  void clickCentre(Gtk::Widget& widget) {
    ASSERT_TRUE(testing::waitUntil([&] { return widget.get_mapped(); }));
    testing::settle();
    // Half the allocated size is the middle of the widget, so layout has to be settled before the
    // size is read.
    testing::PointerEvents(widget).click(widget.get_allocated_width() / 2.0,
                                         widget.get_allocated_height() / 2.0,
                                         testing::serverTime(widget));
  }

  // Opens the card's menu with a click on its menu button: the menu shows,
  // the screen stays, Escape closes the menu, and the card still opens on a
  // click of its own.
  void checkCardMenu(Gtk::Widget& card, const std::string& openedRoute) {
    auto buttons = testing::findWidgets<Gtk::MenuButton>(card);
    ASSERT_EQ(buttons.size(), 1u);
    Gtk::Menu* menu = buttons[0]->get_popup();
    clickCentre(*buttons[0]);
    EXPECT_TRUE(testing::waitUntil([&] { return menu->get_visible(); }));
    testing::pumpFor(50);
    // The message after << is evaluated only when the check fails, that is when routes_ has an
    // entry, so front() is never called on an empty vector.
    EXPECT_TRUE(routes_.empty()) << routes_.front();
    testing::tapKey(window_->window(), GDK_KEY_Escape);
    EXPECT_TRUE(testing::waitUntil([&] { return !menu->get_visible(); }));
    clickCardSurface(card);
    EXPECT_EQ(routes_, std::vector<std::string>{openedRoute});
    // Cleared so that the helper can run again in the same test and later checks start from no
    // routes.
    routes_.clear();
  }

  // The order of these members matters, as they are destroyed from last to first. The window and
  // its widgets go before the container they use, the container before the database and the
  // messenger it was given, and the temporary folder last.
  testing::TempDir dir_;
  fs::path clip_;
  std::shared_ptr<AppDatabase> db_;
  Messenger messenger_;
  std::vector<ProviderOverride> overrides_;
  std::optional<Container> container_;
  Project project_;
  std::optional<testing::TestWindow> window_;
  MessageBarHost* host_ = nullptr;
  std::vector<std::string> routes_;
};

TEST_F(ProjectScreens, OpensOnTheReelsTabOnlyWhenThereAreReelsAndCountsBoth) {
  addSource("a1", 1);
  addSource("a2", 2);
  {
    auto& screen = showScreen();
    EXPECT_EQ(screen.currentTab(), 0);
    EXPECT_EQ(screen.tabBadge(0), "2");
    EXPECT_EQ(screen.tabBadge(1), "");  // no pill for 0
    EXPECT_TRUE(screen.headerActionsShown());
    // With no reels there is nothing to export, so the button is off until the first one appears.
    EXPECT_FALSE(screen.reelsTab()->exportAllButton().get_sensitive());
    // Written straight to the database while the screen is open: the badge and the button have to
    // follow without a reload.
    addReel("r1");
    ASSERT_TRUE(testing::waitUntil([&] { return screen.tabBadge(1) == "1"; }));
    EXPECT_TRUE(screen.reelsTab()->exportAllButton().get_sensitive());
    EXPECT_EQ(screen.currentTab(), 0);  // the tab stays where the user is
    window_->screenshot("project_screen_sources");
  }
  // Replacing the window destroys the first screen, which is why its reference lives in the inner
  // block. The texts are set per window and so have to be set again. The new screen finds a reel
  // at the start and opens on tab 1.
  window_.emplace(900, 700);
  setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
  auto& screen = showScreen();
  EXPECT_EQ(screen.currentTab(), 1);
}

TEST_F(ProjectScreens, TheThirdTabIsTheAiStudioPanel) {
  overrides_.push_back(
      aiStudioPanelProvider.overrideWithValue(AiStudioPanelBuilder(buildAiStudioPanel)));
  auto& screen = showScreen();
  auto* panel = dynamic_cast<AiMediaPanel*>(screen.tabPage(2));
  ASSERT_NE(panel, nullptr);
  // The panel's own tabs are awaited after its page is selected, since they may not exist before
  // that.
  screen.selectTab(2);
  ASSERT_TRUE(testing::waitUntil([&] { return panel->tabs() != nullptr; }));
  EXPECT_EQ(panel->tabs()->get_n_pages(), 4);
  EXPECT_NE(dynamic_cast<VideoGenerationPage*>(panel->tabs()->get_nth_page(2)), nullptr);
}

TEST_F(ProjectScreens, AnUnknownProjectShowsNotFoundWithoutHeaderActions) {
  // Made by hand because showScreen is tied to p1. The screen gets no navigation callback, as
  // nothing here navigates.
  auto& screen = showInWindow(Gtk::make_managed<ProjectScreen>(container(), "nope", nullptr));
  ASSERT_TRUE(testing::waitUntil([&] { return screen.notFoundShown(); }));
  EXPECT_FALSE(screen.headerActionsShown());
  EXPECT_EQ(screen.currentTab(), -1);
}

TEST_F(ProjectScreens, ExportAllLeavesOutReelsWithoutSegments) {
  addSource("a1", 1);
  addReel("full", "reel", std::nullopt, 2);
  // This reel has a row but no segments, so there is nothing in it to render.
  addReel("empty", "reel", std::nullopt, 0);
  auto& screen = showScreen();
  screen.reelsTab()->exportAll();
  ASSERT_TRUE(testing::waitUntil([&] { return !openDialogs<ExportDialog>().empty(); }));
  // The dialog names the one reel that is left, which shows that the empty one was taken out
  // before it opened.
  EXPECT_EQ(openDialogs<ExportDialog>()[0]->get_title(), "Export \"Reel full\"");
}

TEST_F(ProjectScreens, RenderedBadgeOnlyWhileTheRenderFileExistsAndRowsOpenByKind) {
  addSource("a1", 1);
  const auto render = dir_ / "r1.mp4";
  testing::writeFile(render, "x");
  addReel("r1", "reel", render.string());
  // The row says rendered, but no file is ever written at this path.
  addReel("v1", "video", (dir_ / "deleted.mp4").string());
  auto& screen = showScreen();
  auto& tab = *screen.reelsTab();
  ASSERT_TRUE(testing::waitUntil([&] {
    auto rows = tab.rows();
    // renderedShown has no value until the file check has answered, so this waits for an answer of
    // either kind on both rows. Waiting for true would never end for v1.
    return rows.size() == 2 && rows[0]->renderedShown() && rows[1]->renderedShown();
  }));
  for (auto* row : tab.rows()) {
    const bool exists = row->summary().id == "r1";
    EXPECT_EQ(*row->renderedShown(), exists) << row->summary().id;
    EXPECT_EQ(row->revealButton() != nullptr, exists) << row->summary().id;
  }
  // The kind decides the target: a reel opens its page and a video goes straight to the editor.
  for (auto* row : tab.rows()) clickCardSurface(*row);
  // Sorted because the order of the rows is not what this test is about.
  std::sort(routes_.begin(), routes_.end());
  EXPECT_EQ(routes_,
            (std::vector<std::string>{"/projects/p1/reels/r1", "/projects/p1/reels/v1/edit"}));
}

TEST_F(ProjectScreens, TheFirstTranscriptOpensTheStartDialogOnce) {
  addSource("a1", 1);
  addSource("a2", 2);
  showScreen();
  transcribe("a2");
  ASSERT_TRUE(testing::waitUntil([&] { return openDialogs<CutModeDialog>().size() == 1; }));
  // A second transcript arrives while the dialog is open and must not add another one.
  transcribe("a1");
  // There is no event to wait for when nothing should happen, so the loop runs for a fixed time
  // before the check.
  testing::pumpFor(300);
  EXPECT_EQ(openDialogs<CutModeDialog>().size(), 1u);
  closeDialogs<CutModeDialog>();
  addReel("r1");
  // Gives the new reel time to reach the screen. If the next transcript came first, the screen
  // could still count no reels and open the dialog.
  testing::pumpFor(200);
  addSource("a3", 3);
  transcribe("a3");
  testing::pumpFor(300);
  EXPECT_TRUE(openDialogs<CutModeDialog>().empty());
}

TEST_F(ProjectScreens, ClearCacheAsksThenAnalysesEverySourceAndReportsFreedBytes) {
  addSource("a1", 1);
  addSource("a2", 2);
  auto& screen = showScreen();
  // Cancelled: nothing happens.
  screen.clearCacheAndAnalyse();
  ASSERT_EQ(openDialogs<ConfirmDialog>().size(), 1u);
  openDialogs<ConfirmDialog>()[0]->popWithFalse();
  // The cancelled run has to show that no job comes even later, hence the pump before the count.
  testing::pumpFor(100);
  EXPECT_EQ(analyzeJobs(), 0);
  // Confirmed without a cache folder: one analysis per source.
  screen.clearCacheAndAnalyse();
  openDialogs<ConfirmDialog>()[0]->popWithTrue();
  ASSERT_TRUE(testing::waitUntil([&] { return analyzeJobs() == 2; }));
  EXPECT_EQ(shownMessage(), "0 B cleared, rebuilding the cache…");
  // With cache files the freed bytes are reported.
  testing::writeFile(fs::path(project_.rootPath) / "cache" / "a1_thumb.jpg",
                     std::string(2048, 'x'));
  screen.clearCacheAndAnalyse();
  openDialogs<ConfirmDialog>()[0]->popWithTrue();
  // The wait is for the job count, not for a message, because the message of the first round is
  // still shown. Two earlier jobs and two new ones make 4.
  ASSERT_TRUE(testing::waitUntil([&] { return analyzeJobs() == 4; }));
  EXPECT_EQ(shownMessage(), "2.0 KB cleared, rebuilding the cache…");
}

TEST_F(ProjectScreens, ClearCacheErrorsQueueNothing) {
  addSource("a1", 1);
  auto& screen = showScreen();
  // The trigger makes updates of media_assets fail while inserts and reads still work. It is
  // created after the source is in place, so just the clearing of the cache runs into it.
  db_->run([](DbSession& s) {
    s.customStatement(
        "CREATE TRIGGER refuse BEFORE UPDATE ON media_assets BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END");
  });
  screen.clearCacheAndAnalyse();
  openDialogs<ConfirmDialog>()[0]->popWithTrue();
  // Any message will do: the point is that the failure is reported and that no analysis is queued
  // after it.
  ASSERT_TRUE(testing::waitUntil([&] { return shownMessage().has_value(); }));
  testing::pumpFor(100);
  EXPECT_EQ(analyzeJobs(), 0);
}

TEST_F(ProjectScreens, ReelMenuRenameResetsToDraftAndDeleteNeedsConfirmation) {
  addSource("a1", 1);
  const auto render = dir_ / "r1.mp4";
  testing::writeFile(render, "x");
  addReel("r1", "reel", render.string());
  // A schedule for the reel is added by SQL, so that the delete further down can be seen to remove
  // rows that depend on the reel.
  db_->run([](DbSession& s) {
    s.customStatement(
        "INSERT INTO schedules (id, reel_id, platform, scheduled_at, status, created_at) "
        "VALUES ('s1', 'r1', 'tiktok', 0, 'scheduled', 0)");
  });
  auto& screen = showScreen();
  ASSERT_TRUE(testing::waitUntil([&] { return screen.reelsTab()->rows().size() == 1; }));
  auto* row = screen.reelsTab()->rows()[0];
  // A copy, so the three menu actions work on the same values even when the list changes after the
  // rename.
  const ReelSummary summary = row->summary();
  auto repository = container().read(reelRepositoryProvider);

  bool renamed = false;
  handleReelMenuAction(summary, *row, container(), "rename", [&](Result<void>) { renamed = true; });
  ASSERT_EQ(openDialogs<TextInputDialog>().size(), 1u);
  // The title is accepted unchanged, and still the status falls from rendered to draft.
  openDialogs<TextInputDialog>()[0]->accept();
  ASSERT_TRUE(testing::waitUntil([&] { return renamed; }));
  EXPECT_EQ(repository->loadReelRow("r1").get()->status, "draft");

  bool answered = false;
  handleReelMenuAction(summary, *row, container(), "delete",
                       [&](Result<void>) { answered = true; });
  // The callback also runs when the user declines, so answered says that the action is over and
  // not that something was deleted.
  openDialogs<ConfirmDialog>()[0]->popWithFalse();
  ASSERT_TRUE(testing::waitUntil([&] { return answered; }));
  EXPECT_TRUE(repository->loadReelRow("r1").get());

  // Reset before the second try, or the wait below would end at once on the earlier answer.
  answered = false;
  handleReelMenuAction(summary, *row, container(), "delete",
                       [&](Result<void>) { answered = true; });
  openDialogs<ConfirmDialog>()[0]->popWithTrue();
  ASSERT_TRUE(testing::waitUntil([&] { return answered; }));
  EXPECT_FALSE(repository->loadReelRow("r1").get());
  db_->run([](DbSession& s) {
    // The segments and the schedule go with the reel; rows left behind would refer to one that no
    // longer exists.
    EXPECT_TRUE(s.select("SELECT id FROM reel_segments WHERE reel_id = 'r1'").empty());
    EXPECT_TRUE(s.select("SELECT id FROM schedules WHERE reel_id = 'r1'").empty());
  });
}

TEST_F(ProjectScreens, ReelMenuSchedulesThroughThePostDialog) {
  addSource("a1", 1);
  addReel("r1");
  for (auto& seam : scheduleSeamOverrides()) overrides_.push_back(std::move(seam));
  auto& screen = showScreen();
  ASSERT_TRUE(testing::waitUntil([&] { return screen.reelsTab()->rows().size() == 1; }));
  auto* row = screen.reelsTab()->rows()[0];
  const auto items = reelCardMenuItems(*row, container());
  // The position is checked first so that the enabled flag below is read from the schedule entry.
  ASSERT_EQ(items[1].action, "schedule");
  EXPECT_TRUE(items[1].enabled);
  bool done = false;
  handleReelMenuAction(row->summary(), *row, container(), "schedule",
                       [&](Result<void>) { done = true; });
  // The callback comes while the dialog is still open, so it marks the dialog as opened and not
  // the post as scheduled.
  ASSERT_TRUE(testing::waitUntil([&] { return done; }));
  const auto dialogs = openDialogs<ScheduleReelDialog>();
  ASSERT_EQ(dialogs.size(), 1u);
  dialogs[0]->dismiss();
}

TEST_F(ProjectScreens, StartFromSourceManualAndWhole) {
  const auto asset = addSource("a1", 1, 4321);
  for (const char* id : {"r1", "r2", "r3"}) addReel(id);
  auto& screen = showScreen();
  // The transcript is added only once the screen lists the reels. With a reel count of 0, the
  // first transcript would open a start dialog by itself and the count of one dialog below would
  // fail.
  ASSERT_TRUE(testing::waitUntil([&] { return screen.reelsTab()->rows().size() == 3; }));
  transcribe("a1");
  testing::pumpFor(100);
  auto navigate = [this](const std::string& to) { routes_.push_back(to); };

  startFromSource(screen, container(), asset, navigate);
  ASSERT_EQ(openDialogs<CutModeDialog>().size(), 1u);
  auto* dialog = openDialogs<CutModeDialog>()[0];
  // The manual option needs the transcript, which the dialog may receive after it has opened.
  ASSERT_TRUE(
      testing::waitUntil([&] { return dialog->optionButton(CutMode::manual).get_sensitive(); }));
  dialog->choose(CutMode::manual);
  ASSERT_TRUE(testing::waitUntil([&] { return routes_.size() == 1; }));
  // The new reel's route carries the source it was started from.
  EXPECT_NE(routes_[0].find("?asset=a1"), std::string::npos);
  auto reels = container().read(reelSummariesProvider("p1"));
  ASSERT_TRUE(testing::waitUntil([&] { return reels->latest()->value().size() == 4; }));
  bool titledFour = false;
  for (const auto& reel : reels->latest()->value()) titledFour |= reel.title == "Reel 4";
  // The default title follows the number of reels: three exist, so the new one is "Reel 4",
  // although the titles in use are "Reel r1" and the like.
  EXPECT_TRUE(titledFour);

  startFromSource(screen, container(), asset, navigate);
  openDialogs<CutModeDialog>()[0]->choose(CutMode::whole);
  ASSERT_TRUE(testing::waitUntil([&] { return routes_.size() == 2; }));
  EXPECT_TRUE(routes_[1].ends_with("/edit"));
  // The whole-video reel is created, then saved with its segment: the list
  // can show it empty in between.
  ASSERT_TRUE(testing::waitUntil([&] {
    const auto& list = reels->latest()->value();
    return list.size() == 5 && std::ranges::any_of(list, [](const ReelSummary& reel) {
             return reel.kind == ReelKind::video && reel.segmentCount == 1;
           });
  }));
  // The video is the one reel of its kind here. It takes the source's title, and its single
  // segment spans the full 4321 ms, an uneven length that a default would hardly match.
  for (const auto& reel : reels->latest()->value()) {
    if (reel.kind != ReelKind::video) continue;
    EXPECT_EQ(reel.title, "Source a1");
    EXPECT_EQ(reel.segmentCount, 1);
    EXPECT_EQ(reel.totalMs, 4321);
  }
}

TEST_F(ProjectScreens, CutModeOptionsFollowTranscriptAndAiAccess) {
  const auto asset = addSource("a1", 1);
  overrides_.push_back(aiClippingOpenerProvider.overrideWithValue(
      AiClippingOpener([](Gtk::Widget&, const std::string&, const std::optional<MediaAsset>&) {})));
  overrides_.push_back(
      aiAccessProvider.overrideWithValue(AiAccess{.ok = false, .message = "AI is off"}));
  auto& screen = showScreen();
  // Without a navigation callback, because no option is chosen in this test.
  startFromSource(screen, container(), asset, nullptr);
  auto* dialog = openDialogs<CutModeDialog>()[0];
  testing::pumpFor(100);
  // Without a transcript only the whole video is offered.
  EXPECT_FALSE(dialog->optionButton(CutMode::ai).get_sensitive());
  EXPECT_FALSE(dialog->optionButton(CutMode::manual).get_sensitive());
  EXPECT_TRUE(dialog->optionButton(CutMode::whole).get_sensitive());
  EXPECT_EQ(dialog->optionButton(CutMode::manual).get_tooltip_text(),
            "This video has no transcript yet");
  // The transcript is saved while the dialog is open, so the options have to change in place.
  transcribe("a1");
  ASSERT_TRUE(
      testing::waitUntil([&] { return dialog->optionButton(CutMode::manual).get_sensitive(); }));
  // AI stays off while the access check refuses, and says why.
  EXPECT_FALSE(dialog->optionButton(CutMode::ai).get_sensitive());
  EXPECT_EQ(dialog->optionButton(CutMode::ai).get_tooltip_text(), "AI is off");
}

TEST_F(ProjectScreens, NewReelDialogTrimsTitlesAndHasDefaults) {
  auto& screen = showScreen();
  struct Case {
    std::string typed;
    std::string title;
  };
  // Blank input falls back to the suggested title, and spaces around a real title are cut off.
  for (const auto& c : {Case{"", "Reel 1"}, Case{"   ", "Reel 1"}, Case{"  Intro  ", "Intro"}}) {
    std::optional<NewReelChoice> answer;
    auto* dialog = new NewReelDialog(screen, "Reel 1", [&](auto choice) { answer = choice; });
    dialog->show();
    dialog->titleField().set_text(c.typed);
    // Activating the field is what Enter does, so this covers answering from the keyboard; the
    // second half of the test uses accept instead.
    dialog->titleField().activate();
    ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->title, c.title);
    EXPECT_EQ(answer->kind, ReelKind::reel);
    EXPECT_EQ(answer->aspect, ReelAspect::portrait9x16);
  }
  std::optional<NewReelChoice> answer;
  auto* dialog = new NewReelDialog(screen, "Reel 1", [&](auto choice) { answer = choice; });
  dialog->show();
  dialog->chooseKind(ReelKind::video);
  dialog->chooseAspect(ReelAspect::square1x1);
  dialog->accept();
  ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(answer->kind, ReelKind::video);
  EXPECT_EQ(answer->aspect, ReelAspect::square1x1);
}

TEST_F(ProjectScreens, MulticamConfirmNeedsATickedSource) {
  auto& screen = showScreen();
  auto a = testing::sampleAsset("a", "p1");
  a.width = 1920;
  a.durationMs = 1000;
  auto b = a;
  b.id = "b";
  auto noPicture = a;
  noPicture.id = "c";
  noPicture.width.reset();
  // The source asked for, a, is not offered as its own second angle, and c is left out because it
  // has no width and so no picture.
  const auto offered = angleSourceCandidates({a, b, noPicture}, "a");
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].id, "b");
  std::optional<std::set<std::string>> answer;
  // The dialog gets its list directly, so a can be ticked here although the candidates above leave
  // it out.
  auto* dialog = new MulticamAngleSourcesDialog(screen, {a, b}, [&](auto ids) { answer = ids; });
  dialog->show();
  EXPECT_FALSE(dialog->confirmButton().get_sensitive());
  dialog->row("b")->set_active(true);
  EXPECT_TRUE(dialog->confirmButton().get_sensitive());
  // Unticking the last row must turn the button off again, not just leave it as the first tick set
  // it.
  dialog->row("b")->set_active(false);
  EXPECT_FALSE(dialog->confirmButton().get_sensitive());
  dialog->row("a")->set_active(true);
  dialog->accept();
  ASSERT_TRUE(testing::waitUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, std::set<std::string>{"a"});
}

TEST_F(ProjectScreens, DroppedFilesAreImportedAndTheRestCountedAsSkipped) {
  auto& panel = showInWindow(Gtk::make_managed<SourcesPanel>(container(), "p1", nullptr));
  // The panel has to show its empty state first, so that the two cards below can come only from
  // the drop.
  ASSERT_TRUE(
      testing::waitUntil([&] { return testing::findWidgetByName(panel, "sources-empty"); }));
  testing::pumpFor(100);
  const auto second = dir_ / "second clip.mp4";
  fs::copy_file(clip_, second);
  const auto text = dir_ / "notes.txt";
  testing::writeFile(text, "x");
  panel.setDragging(true);
  // Two of the four entries are media files. The text file has the wrong extension and the web
  // address is not a local file, which makes 2 skipped. The second clip's URI has its space
  // escaped and has to be decoded to be found.
  panel.dropUris({"file://" + clip_.string(), "file://" + (dir_ / "second%20clip.mp4").string(),
                  "file://" + text.string(), "https://example.com/a.mp4"});
  EXPECT_FALSE(panel.dragging());
  ASSERT_TRUE(testing::waitUntil([&] { return shownMessage().has_value(); }));
  EXPECT_EQ(shownMessage(), "2 files imported, 2 skipped (format not supported)");
  ASSERT_TRUE(
      testing::waitUntil([&] { return panel.grid() && panel.grid()->builtCardCount() == 2; }));

  panel.dropUris({"file://" + text.string()});
  // The message of the first drop may still be shown, so this waits for the exact text and not for
  // any message.
  EXPECT_TRUE(testing::waitUntil(
      [&] { return shownMessage() == "Some files have an unsupported format"; }));
}

TEST_F(ProjectScreens, SourceCardStates) {
  // Four sources, one state each: a1 has no duration yet, a2 is an image and needs none, a3 points
  // at a file that does not exist, and a4 has its media but has lost its thumbnail.
  auto analysing = addSource("a1", 1, 0);
  auto image = addSource("a2", 2, 0);
  image.localPath = (dir_ / "pic.png").string();
  testing::writeFile(image.localPath, "x");
  auto missing = addSource("a3", 3, 600);
  missing.localPath = (dir_ / "gone.mp4").string();
  auto thumbless = addSource("a4", 4, 600);
  thumbless.thumbnailPath = (dir_ / "deleted_thumb.jpg").string();
  // addSource has already stored these rows with the clip's path, so the changed copies replace
  // them.
  db_->run([&](DbSession& s) {
    s.upsert(image);
    s.upsert(missing);
    s.upsert(thumbless);
  });
  auto& panel = showInWindow(Gtk::make_managed<SourcesPanel>(
      container(), "p1", [this](const std::string& to) { routes_.push_back(to); }));
  auto card = [&](const std::string& id) {
    return panel.grid() ? panel.grid()->cardOf(id) : nullptr;
  };
  ASSERT_TRUE(testing::waitUntil([&] {
    for (const char* id : {"a1", "a2", "a3", "a4"}) {
      // && binds tighter than ||: each card must exist, and a1 and a4 must have a footer as well.
      // a2 and a3 are exempt because they never get one, and waiting for it would time out.
      if (!card(id) || !card(id)->footer() && std::string(id) != "a2" && std::string(id) != "a3")
        return false;
    }
    return true;
  }));
  window_->screenshot("sources_panel_cards");
  EXPECT_TRUE(card("a1")->showsProgress());
  EXPECT_FALSE(card("a1")->clickable());
  EXPECT_FALSE(card("a2")->showsProgress());
  EXPECT_EQ(card("a2")->badgeTexts().front(), "Image");
  EXPECT_EQ(card("a2")->footer(), nullptr);
  EXPECT_EQ(card("a3")->badgeTexts().back(), "File missing");
  EXPECT_EQ(card("a3")->footer(), nullptr);
  EXPECT_FALSE(card("a3")->clickable());
  EXPECT_FALSE(card("a4")->showsThumbnail());
  EXPECT_TRUE(card("a4")->clickable());
  // Three cards are clicked but just one route may follow: a1 is still being analysed and a3 has
  // no file. a4 opens, since a lost thumbnail does not keep a source from being used.
  for (const char* id : {"a1", "a3", "a4"}) clickCardSurface(*card(id));
  EXPECT_EQ(routes_, std::vector<std::string>{"/projects/p1/assets/a4"});
}

TEST_F(ProjectScreens, TheSourceMenuReachesTheSourceActions) {
  addSource("a1", 1);
  auto& panel = showInWindow(Gtk::make_managed<SourcesPanel>(container(), "p1", nullptr));
  ASSERT_TRUE(testing::waitUntil([&] { return panel.grid() && panel.grid()->cardOf("a1"); }));
  Gtk::MenuItem* reanalyze = nullptr;
  // Goes through the card's menu buttons and reads their menus without opening them, so the entry
  // is found by its label wherever it stands.
  for (auto* menu : testing::allWidgets(*panel.grid()->cardOf("a1"))) {
    auto* button = dynamic_cast<Gtk::MenuButton*>(menu);
    if (button == nullptr) continue;
    for (auto* item : button->get_popup()->get_children()) {
      auto* entry = dynamic_cast<Gtk::MenuItem*>(item);
      if (entry && entry->get_label() == "Analyze again") reanalyze = entry;
    }
  }
  ASSERT_NE(reanalyze, nullptr);
  reanalyze->activate();
  // Adding the source by SQL queued no analysis, so the one job comes from the menu entry.
  EXPECT_TRUE(testing::waitUntil([&] { return analyzeJobs() == 1; }));
}

TEST_F(ProjectScreens, MenusAndButtonsInsideCardsKeepTheScreen) {
  addSource("a1", 1);
  // The transcript and the reel exist before the screen opens, so no start dialog appears by
  // itself and gets in the way of the clicks.
  transcribe("a1");
  addReel("r1");
  auto& screen = showScreen();
  ASSERT_TRUE(testing::waitUntil([&] { return screen.reelsTab()->rows().size() == 1; }));
  checkCardMenu(*screen.reelsTab()->rows()[0], "/projects/p1/reels/r1");

  // With a reel in the project the screen opens on the reels tab, and a card on a hidden page is
  // not mapped and cannot be clicked.
  screen.selectTab(0);
  // The card is looked up at each use, because the grid may be null at first and may replace cards
  // when its data changes.
  auto card = [&] {
    auto* grid = screen.sourcesPanel()->grid();
    return grid ? grid->cardOf("a1") : nullptr;
  };
  ASSERT_TRUE(testing::waitUntil([&] { return card() && card()->footer(); }));
  checkCardMenu(*card(), "/projects/p1/assets/a1");

  // The footer's start-cutting button opens its dialog and nothing else.
  ASSERT_TRUE(testing::waitUntil([&] { return card()->footer()->button() != nullptr; }));
  clickCentre(*card()->footer()->button());
  EXPECT_TRUE(testing::waitUntil([] { return !openDialogs<SharedDialog>().empty(); }));
  testing::pumpFor(50);
  EXPECT_TRUE(routes_.empty());
}

// Six sources with thumbnails on disk (one portrait) shown by a grid made
// anew, as after a restart: at 1100 and 1920 pixels every card has the
// grid's one width, lies inside the grid, overlaps no other, and shows its
// thumbnail fitted inside the picture box.
TEST_F(ProjectScreens, TheSourceGridPlacesEveryCardAndDrawsItsThumbnail) {
  for (int i = 0; i < 6; ++i) {
    const bool portrait = i == 2;
    const auto thumb = dir_ / ("thumb" + std::to_string(i) + ".jpg");
    // One picture is 360 by 640 and the others 640 by 360, so fitting is tried in both directions.
    auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, portrait ? 360 : 640,
                                       portrait ? 640 : 360);
    // The fill is opaque red. JPEG does not keep colours exactly, so the checks below use
    // thresholds instead of equal values.
    picture->fill(0xff0000ff);
    picture->save(thumb.string(), "jpeg");
    auto asset = addSource("a" + std::to_string(i), i + 1);
    asset.thumbnailPath = thumb.string();
    db_->run([&](DbSession& s) { s.upsert(asset); });
  }
  for (const int width : {1100, 1920}) {
    SCOPED_TRACE(width);
    window_.emplace(width, 800);
    setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
    auto& panel = *Gtk::make_managed<SourcesPanel>(container(), "p1", nullptr);
    showInWindow(&panel);
    std::vector<ProjectSourceCard*> cards;
    ASSERT_TRUE(testing::waitUntil([&] {
      // The predicate runs many times, so the vector starts empty on each try. While there is no
      // grid the loop body is skipped and the size stays 0, which keeps the wait going.
      cards.clear();
      for (int i = 0; i < 6 && panel.grid(); ++i) {
        auto* card = panel.grid()->cardOf("a" + std::to_string(i));
        if (card == nullptr || !card->showsThumbnail() || !card->get_mapped()) return false;
        cards.push_back(card);
      }
      return cards.size() == 6;
    }));
    testing::settle();
    window_->screenshot("source_grid_" + std::to_string(width));
    const auto pixels = testing::drawnPixels(window_->window());
    const auto pixelAt = [&](int x, int y) {
      // Rows may be padded, so the offset uses the rowstride: y times the rowstride plus x times
      // the channel count.
      const guint8* p = pixels->get_pixels() +
                        static_cast<std::ptrdiff_t>(y) * pixels->get_rowstride() +
                        static_cast<std::ptrdiff_t>(x) * pixels->get_n_channels();
      return std::array<int, 3>{p[0], p[1], p[2]};
    };
    auto& grid = *panel.grid();
    std::vector<Gdk::Rectangle> boxes;
    for (auto* card : cards) {
      int x = 0;
      int y = 0;
      ASSERT_TRUE(card->translate_coordinates(grid, 0, 0, x, y));
      const Gdk::Rectangle box(x, y, card->get_allocated_width(), card->get_allocated_height());
      EXPECT_EQ(box.get_width(), cards[0]->get_allocated_width()) << card->asset().id;
      EXPECT_LE(box.get_width(), 300) << card->asset().id;
      EXPECT_EQ(box.get_height(), 318) << card->asset().id;
      EXPECT_GE(x, 0);
      EXPECT_LE(x + box.get_width(), grid.get_allocated_width()) << card->asset().id;
      // Each box is compared with the ones before it, which covers every pair once.
      for (const auto& other : boxes) {
        EXPECT_FALSE(box.intersects(other)) << card->asset().id;
      }
      boxes.push_back(box);
      // The picture's centre shows the red thumbnail; the title below the
      // picture box does not.
      int wx = 0;
      int wy = 0;
      // The point lies 84 pixels below the card's top, turned into window coordinates because the
      // pixels were taken from the whole window.
      ASSERT_TRUE(card->translate_coordinates(window_->window(), box.get_width() / 2, 84, wx, wy));
      const auto centre = pixelAt(wx, wy);
      EXPECT_GT(centre[0], 200) << card->asset().id;
      EXPECT_LT(centre[1], 80) << card->asset().id;
      // This point is 84 + 110 = 194 pixels down a card 318 high. It may be bright, as white also
      // has a high red value, but not both strong in red and weak in green.
      const auto title = pixelAt(wx, wy + 110);
      EXPECT_FALSE(title[0] > 200 && title[1] < 80) << card->asset().id;
    }
  }
}

// A source whose analysis failed shows the failure and a retry on its card
// instead of a progress indicator that never ends; the retry analyses it
// again and does not open the source.
TEST_F(ProjectScreens, AFailedAnalysisShowsOnTheCardWithARetry) {
  // The duration of 0 gives the card its progress state, and the file exists, so it counts as
  // broken and not as missing.
  auto broken = addSource("a1", 1, 0);
  broken.localPath = (dir_ / "broken.mp4").string();
  testing::writeFile(broken.localPath, "not a video");
  db_->run([&](DbSession& s) { s.upsert(broken); });
  auto& panel = showInWindow(Gtk::make_managed<SourcesPanel>(
      container(), "p1", [this](const std::string& to) { routes_.push_back(to); }));
  auto card = [&] { return panel.grid() ? panel.grid()->cardOf("a1") : nullptr; };
  // Progress must be seen first, so that the retry button can only be the result of the failed
  // analysis started next.
  ASSERT_TRUE(testing::waitUntil([&] { return card() && card()->showsProgress(); }));
  (void)container().read(mediaImportServiceProvider)->analyzeAsset(broken);
  ASSERT_TRUE(testing::waitUntil([&] { return card()->retryButton() != nullptr; }));
  EXPECT_FALSE(card()->showsProgress());
  ASSERT_TRUE(card()->analysisFailure());
  EXPECT_FALSE(card()->analysisFailure()->empty());
  bool headingShown = false;
  // The heading is compared with the localised text, so rewording it does not break the test.
  for (auto* label : testing::findWidgets<Gtk::Label>(*card())) {
    headingShown |= label->get_text() == AppLocalizations::forLocale("en").sourceAnalysisFailed();
  }
  EXPECT_TRUE(headingShown);
  window_->screenshot("source_card_analysis_failed");
  clickCentre(*card()->retryButton());
  // The failed analysis still counts, so the retry brings the number to 2.
  EXPECT_TRUE(testing::waitUntil([&] { return analyzeJobs() == 2; }));
  testing::pumpFor(50);
  EXPECT_TRUE(routes_.empty());
}

}  // namespace
}  // namespace tandrel

namespace tandrel {
namespace {

TEST_F(ProjectScreens, AiClippingPageListsSourcesAndShowsTheRefusal) {
  addSource("a1", 1, 5000);
  overrides_.push_back(
      aiAccessProvider.overrideWithValue(AiAccess{.ok = false, .message = "AI is off"}));
  auto& screen = showScreen();
  // No source is passed in, so a selection on the page has to come from the page itself.
  auto* page = openAiClipping(screen, container(), "p1", std::nullopt, nullptr, nullptr);
  ASSERT_TRUE(testing::waitUntil(
      [&] { return testing::findWidgetByName(*page, "transcription-source-a1") != nullptr; }));
  auto* row = testing::findWidgetByName(*page, "transcription-source-a1");
  // Finds the label again on each call to get its current text. The cast relies on the widget with
  // this name being a label.
  auto subtitle = [&] {
    return std::string(
        static_cast<Gtk::Label*>(testing::findWidgetByName(*row, "source-subtitle"))->get_text());
  };
  // 5000 ms is shown as 00:05.
  EXPECT_EQ(subtitle(), AppLocalizations::forLocale("en").sourceRowNoTranscript("00:05"));
  transcribe("a1");
  // The one transcribed source is ticked by itself, in the same row.
  ASSERT_TRUE(testing::waitUntil([&] { return page->model().isSelected("a1"); }));
  // Comparing pointers shows that the row was updated in place and not rebuilt, which also keeps
  // the pointer used by subtitle valid.
  EXPECT_EQ(testing::findWidgetByName(*page, "transcription-source-a1"), row);
  EXPECT_EQ(subtitle(), AppLocalizations::forLocale("en").sourceRowTranscriptReady("00:05"));
  // The target length is one segment of a row.
  auto targets = testing::findWidgets<SegmentedChoice<int>>(*page);
  ASSERT_EQ(targets.size(), 1U);
  targets[0]->segmentOf(30)->clicked();
  EXPECT_EQ(page->model().settings().targetSeconds, 30);
  EXPECT_EQ(targets[0]->selected(), 30);
  ASSERT_NE(page->generateButton(), nullptr);
  // The button stays usable although access is refused; the reason appears after the click, as the
  // model's error text.
  EXPECT_TRUE(page->generateButton()->get_sensitive());
  page->generateButton()->clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return page->model().errorText().has_value(); }));
  EXPECT_EQ(page->model().errorText(), "AI is off");
  // A refusal leaves the page on its settings, where the user can try again.
  EXPECT_EQ(page->model().phase(), AiClippingPhase::params);
  // The page is closed through its model, and the loop gets time to finish that before the fixture
  // takes down the window and the container.
  page->model().close();
  testing::pumpFor(50);
}

}  // namespace
}  // namespace tandrel
