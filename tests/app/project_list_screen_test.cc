/*
 * Drives the project list screen in a GTK window: welcome view, search, new projects, imports,
 * Drive restores and card reuse in the grid. The fixture wires a container to a temporary database
 * and work folder, and show() places a new screen in the window and waits until it has loaded.
 * Tests then act through widgets or the screen's methods and run the main loop until the outcome
 * appears. They read outcomes from visited_ for navigation, from the message bar host for messages
 * and from the database for rows.
 */
#include "app/ui/project_list_screen.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/routes.h"
#include "app/ui/project_backup_dialog.h"
#include "app/ui/project_card.h"
#include "app/ui/project_grid.h"
#include "app/ui/schedule_seams.h"
#include "app/ui/source_card.h"
#include "app/ui/welcome_view.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/confirm_dialog.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/text_input_dialog.h"
#include "core/app_failure.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/job_queue.h"
#include "core/method_channel.h"
#include "core/project_document.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "core/schedule_repository.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "core/tool_locator.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Returns the first visible top-level window of type D, or null if there is none, so callers wait
// for a result before using it. Hidden dialogs are skipped, which keeps an answered one that still
// exists from being taken for a new one.
template <class D>
D* openDialog() {
  for (auto* window : testing::toplevelWindows()) {
    if (auto* dialog = dynamic_cast<D*>(window); dialog && dialog->get_visible()) return dialog;
  }
  return nullptr;
}

// The first time lies 1,000,000 seconds, about eleven and a half days, after the second. The
// restore test uses this failure as the refusal that a forced restore overrides.
ProjectNewerThanBackupFailure newerThanBackup() {
  return ProjectNewerThanBackupFailure(DateTime::fromSeconds(1'772'000'000),
                                       DateTime::fromSeconds(1'771'000'000));
}

// The project list over a fresh database and work folder, with the real job
// queue and FFmpeg, a file chooser whose answers the test sets and a fake
// Drive backup gateway.
class ProjectListScreenTest : public ::testing::Test {
 protected:
  ProjectListScreenTest() {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    db_ = AppDatabase::open(dir_ / "t.sqlite");
    // The handler reads chooserAnswer_ at each call, so a test can change the answer between two
    // picks.
    MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
        .setMethodCallHandler(
            [this](const std::string&, const nlohmann::json&) { return chooserAnswer_; });
    // A fixed PATH keeps the tool lookup independent of the environment the tests are started
    // from.
    ToolLocator locator;
    locator.environment = {{"PATH", "/usr/bin:/bin"}};
    std::vector<ProviderOverride> overrides{
        appPathsProvider.overrideWithValue(AppPaths(dir_.path(), dir_ / "work")),
        databaseProvider.overrideWithValue(db_),
        messengerProvider.overrideWithValue(&messenger_),
        toolLocatorProvider.overrideWithValue(locator),
        initialSettingsProvider.overrideWithValue(std::map<std::string, std::string>{
            {"locale", "en"}, {"work_dir", (dir_ / "work").string()}}),
    };
    for (auto& seam : scheduleSeamOverrides()) overrides.push_back(std::move(seam));
    container_.emplace(std::move(overrides));
  }
  ~ProjectListScreenTest() override {
    // Dialogs are top-level windows of their own, so they are dismissed here, while the container
    // and the screen they came from still exist.
    for (auto* window : testing::toplevelWindows()) {
      if (auto* dialog = dynamic_cast<SharedDialog*>(window); dialog && dialog->get_visible()) {
        dialog->dismiss();
      }
    }
    // Members are destroyed only after this body, so the queue is disposed while the database and
    // the folder are still there.
    container_->read(jobQueueProvider)->dispose();
    // The current texts are not part of the fixture, so the English set in the constructor would
    // otherwise carry over to later tests.
    setCurrentTexts(AppLocalizations::forLocale("id"));
  }

  // Each call builds a new host and screen and repoints host_ and screen_, so a test that calls it
  // twice must take the new reference and empty the window in between.
  ProjectListScreen& show() {
    host_ = Gtk::make_managed<MessageBarHost>();
    // The gateway is handed over here, so a test that needs one assigns gateway_ before calling
    // show().
    screen_ = Gtk::make_managed<ProjectListScreen>(
        *container_, [this](const std::string& location) { visited_.push_back(location); },
        gateway_);
    host_->add(*screen_);
    setScopeTexts(window_.window(), texts_);
    window_.show(*host_);
    EXPECT_TRUE(
        testing::waitUntil([&] { return screen_->body() != ProjectListScreen::Body::loading; }));
    return *screen_;
  }
  std::shared_ptr<ProjectRepository> repository() {
    return container_->read(projectRepositoryProvider);
  }
  // Reads the rows directly, independent of the repository and of what the screen currently shows.
  std::vector<Project> projects() {
    return db_->run([](DbSession& s) { return s.selectRows<Project>(); });
  }
  std::optional<std::string> message() {
    const auto& shown = host_->shownMessage();
    return shown ? std::optional(shown->text) : std::nullopt;
  }
  // With no message shown the comparison is simply false, so this keeps waiting until the text
  // appears or the wait gives up.
  bool messageIs(const std::string& text) {
    return testing::waitUntil([&] { return message() == text; });
  }
  // Answers the new-project dialog with the text (none: cancel).
  void answerName(const std::optional<std::string>& name) {
    // A fatal assertion leaves only this helper; the calling test goes on after it.
    ASSERT_TRUE(testing::waitUntil([] { return openDialog<TextInputDialog>() != nullptr; }));
    auto* dialog = openDialog<TextInputDialog>();
    if (!name) {
      dialog->cancelButton().clicked();
    } else {
      dialog->field().set_text(*name);
      dialog->confirmButton().clicked();
    }
  }

  // Members are built in declaration order, so this one sets up GTK before window_ is created.
  struct Themed {
    Themed() { testing::ensureThemedGtk(); }
  } themed_;
  testing::TempDir dir_;
  std::shared_ptr<AppDatabase> db_;
  Messenger messenger_;
  nlohmann::json chooserAnswer_ = nullptr;
  std::optional<ProjectBackupGateway> gateway_;
  // Optional because the constructor body must first collect the overrides that the container is
  // built from.
  std::optional<Container> container_;
  // Declared after container_ and therefore destroyed before it, so the container outlasts the
  // window that shows its screen.
  testing::TestWindow window_{1000, 700};
  MessageBarHost* host_ = nullptr;
  ProjectListScreen* screen_ = nullptr;
  // Locations the screen asked to open, in order. They are only recorded, so the list screen stays
  // in place after a visit.
  std::vector<std::string> visited_;
  const AppLocalizations texts_ = AppLocalizations::forLocale("en");
};

TEST_F(ProjectListScreenTest, WelcomeUntilTheFirstProjectThenGridAndNoMatch) {
  auto& screen = show();
  EXPECT_EQ(screen.body(), ProjectListScreen::Body::welcome);
  EXPECT_FALSE(screen.headerControls().get_visible());
  EXPECT_FALSE(screen.scope().isEnabled("projects.search"));
  EXPECT_TRUE(screen.scope().isEnabled("projects.new"));

  // The project is created through the repository, not the screen, so the switch to the grid
  // proves that the screen follows stored changes.
  const auto trip = repository()->createProject("road trip", (dir_ / "work").string());
  ASSERT_TRUE(testing::waitUntil([&] { return screen.body() == ProjectListScreen::Body::grid; }));
  EXPECT_TRUE(screen.headerControls().get_visible());
  EXPECT_TRUE(screen.scope().isEnabled("projects.search"));
  // The cards are awaited separately, since the body can change before the grid has filled.
  ASSERT_TRUE(testing::waitUntil([&] { return screen.grid()->shownCards().size() == 1; }));
  auto* card = screen.grid()->shownCards().at(trip.id);
  EXPECT_EQ(card->nameLabel().get_text(), "road trip");
  EXPECT_EQ(card->ageLabel().get_text(), texts_.modifiedWhen(texts_.justNow()));

  screen.searchField().set_text("zzz");
  EXPECT_EQ(screen.body(), ProjectListScreen::Body::noMatch);
  // Search ignores case and outer spaces: " TRIP " finds "road trip".
  screen.searchField().set_text(" TRIP ");
  EXPECT_EQ(screen.body(), ProjectListScreen::Body::grid);
  EXPECT_EQ(screen.shownProjects().size(), 1u);
  ASSERT_TRUE(testing::waitUntil([&] { return screen.grid()->shownCards().size() == 1; }));

  screen.grid()->shownCards().at(trip.id)->chooseMenuItem("rename");
  ASSERT_TRUE(testing::waitUntil([] { return openDialog<TextInputDialog>() != nullptr; }));
  openDialog<TextInputDialog>()->field().set_text("Summer");
  openDialog<TextInputDialog>()->confirmButton().clicked();
  // The query " TRIP " is still set, so renaming the only match to "Summer" leaves nothing to
  // show.
  ASSERT_TRUE(
      testing::waitUntil([&] { return screen.body() == ProjectListScreen::Body::noMatch; }));
  screen.setQuery("");
  // The grid pointer is tested first because the body was just noMatch and may not have a grid
  // yet.
  ASSERT_TRUE(
      testing::waitUntil([&] { return screen.grid() && screen.grid()->shownCards().size() == 1; }));
  EXPECT_EQ(screen.grid()->shownCards().at(trip.id)->nameLabel().get_text(), "Summer");

  // The menu button opens the menu and nothing else; Escape closes it.
  auto* shown = screen.grid()->shownCards().at(trip.id);
  // The click position is computed from the button's allocated size, which means something only
  // once the card is mapped and laid out.
  ASSERT_TRUE(testing::waitUntil([&] { return shown->get_mapped(); }));
  testing::settle();
  auto& menuButton = shown->menuButton();
  testing::PointerEvents(menuButton)
      .click(menuButton.get_allocated_width() / 2.0, menuButton.get_allocated_height() / 2.0, 500);
  EXPECT_TRUE(testing::waitUntil([&] { return shown->menu().get_visible(); }));
  // Gives a click that also reached the card time to open the project; visited_ must still be
  // empty afterwards.
  testing::pumpFor(50);
  EXPECT_TRUE(visited_.empty());
  testing::tapKey(window_.window(), GDK_KEY_Escape);
  EXPECT_TRUE(testing::waitUntil([&] { return !shown->menu().get_visible(); }));

  // A click anywhere on the card but its menu opens the project.
  testing::PointerEvents(*shown).click(shown->get_allocated_width() / 2.0,
                                       shown->get_allocated_height() - 10, 1000);
  ASSERT_TRUE(testing::waitUntil([&] { return !visited_.empty(); }));
  EXPECT_EQ(visited_, std::vector<std::string>{projectRoutePath(trip.id)});

  // Ctrl+F focuses the search field once a project exists.
  testing::activateWindow(window_.window());
  screen.scope().grab_focus();
  testing::tapKey(window_.window(), GDK_KEY_f, GDK_CONTROL_MASK);
  EXPECT_TRUE(testing::waitUntil([&] { return screen.searchField().has_focus(); }));
}

TEST_F(ProjectListScreenTest, TheScheduleCardShowsOnlyWhileSchedulesExist) {
  auto& screen = show();
  const auto trip = repository()->createProject("road trip", (dir_ / "work").string());
  ASSERT_TRUE(testing::waitUntil([&] { return screen.body() == ProjectListScreen::Body::grid; }));
  // The card is part of the screen even without schedules, so the test looks at its visibility
  // rather than its presence.
  auto* card = testing::findWidgetByName(screen, "today-uploads-card");
  ASSERT_NE(card, nullptr);
  // Lets pending updates run, so that the card is hidden because there are no schedules and not
  // because the screen has yet to react.
  testing::settle();
  EXPECT_FALSE(card->get_visible());
  // A schedule refers to a reel and a reel to a project, so both must exist before the schedule is
  // created.
  const auto reel = container_->read(reelRepositoryProvider)
                        ->insertReel(NewReelRow{.projectId = trip.id, .title = "Launch"})
                        .get();
  container_->read(scheduleRepositoryProvider)->create(reel.id, DateTime::now(), "tiktok").get();
  EXPECT_TRUE(testing::waitUntil([&] { return card->get_visible(); }));
}

TEST_F(ProjectListScreenTest, NewProjectCreatesOnlyANamedProjectAndOpensIt) {
  auto& screen = show();
  // An absent answer cancels the dialog, while three spaces confirm it with a blank name; neither
  // may store a project.
  for (const std::optional<std::string>& answer :
       {std::optional<std::string>(), std::optional<std::string>("   ")}) {
    screen.createEmptyProject();
    answerName(answer);
    testing::pumpFor(100);
    EXPECT_TRUE(projects().empty());
  }
  screen.createEmptyProject();
  answerName("Trip");
  // The visit comes at the end of creation, so the row and its folder can be checked once it is
  // recorded.
  ASSERT_TRUE(testing::waitUntil([&] { return !visited_.empty(); }));
  const auto stored = projects();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "Trip");
  EXPECT_EQ(visited_, std::vector<std::string>{projectRoutePath(stored[0].id)});
  EXPECT_TRUE(fs::is_directory(dir_ / "work" / "Trip"));
}

TEST_F(ProjectListScreenTest, ProjectFromFilesKeepsMediaOnlyAndImportsThemAll) {
  auto& screen = show();
  testing::writeFile(dir_ / "notes.txt", "x");
  testing::writeFile(dir_ / "photo.png", "x");
  // Neither file is accepted, the .png included, so the whole request ends in a message and no
  // project.
  screen.createProjectFromPaths({(dir_ / "notes.txt").string(), (dir_ / "photo.png").string()});
  EXPECT_TRUE(messageIs(texts_.fileFormatNotSupported()));
  EXPECT_TRUE(projects().empty());

  const auto clip = testing::makeTestClip(dir_.path());
  fs::create_directories(dir_ / "in");
  // The upper-case extension checks that media files are recognised whatever the case of their
  // ending.
  fs::copy_file(clip, dir_ / "in" / "a.MP4");
  fs::copy_file(clip, dir_ / "in" / "b.mov");
  // With copying on, the assets are stored as not linked; with it off, they are linked and keep
  // the path of the picked file.
  for (const bool copy : {true, false}) {
    container_->notifier(settingsProvider)
        ->settings()
        .setValue("copy_imports", copy ? "true" : "false");
    // The setting reaches the provider through the main loop; picking files earlier could still
    // import with the old value.
    ASSERT_TRUE(
        testing::waitUntil([&] { return container_->read(settingsProvider).copyImports == copy; }));
    // Cleared so that the wait below ends on this round's visit and not on the one before.
    visited_.clear();
    // Three files are picked, but notes.txt is left out without stopping the others, which gives
    // two assets in the order a.MP4, b.mov.
    chooserAnswer_ =
        nlohmann::json::array({{{"path", (dir_ / "in" / "a.MP4").string()}, {"name", "a.MP4"}},
                               {{"path", (dir_ / "notes.txt").string()}, {"name", "notes.txt"}},
                               {{"path", (dir_ / "in" / "b.mov").string()}, {"name", "b.mov"}}});
    screen.pickFilesForNewProject();
    ASSERT_TRUE(testing::waitUntil([&] { return !visited_.empty(); })) << copy;
    // The project id is whatever follows the last slash of the visited route.
    auto created = repository()->findProject(visited_[0].substr(visited_[0].rfind('/') + 1)).get();
    ASSERT_TRUE(created) << visited_[0];
    // The name comes from the first media file without its extension: a.MP4 gives "a", in the
    // second round as well.
    EXPECT_EQ(created->name, "a");
    const auto assets = repository()->listAssets(created->id).get();
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].linked, !copy);
    EXPECT_EQ(assets[1].linked, !copy);
    if (!copy) EXPECT_EQ(assets[1].localPath, (dir_ / "in" / "b.mov").string());
  }
}

TEST_F(ProjectListScreenTest, AFailingImportKeepsTheNewProject) {
  auto& screen = show();
  // The trigger aborts each insert into media_assets but leaves the projects table alone, so
  // creation succeeds and only the import fails.
  db_->run([](DbSession& s) {
    s.customStatement(
        "CREATE TRIGGER refuse BEFORE INSERT ON media_assets "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  });
  const auto clip = testing::makeTestClip(dir_.path());
  fs::copy_file(clip, dir_ / "talk.mp4");
  screen.createProjectFromPaths({(dir_ / "talk.mp4").string()});
  ASSERT_TRUE(testing::waitUntil([&] { return message().has_value(); }));
  EXPECT_EQ(host_->shownMessage()->error, true);
  ASSERT_EQ(projects().size(), 1u);
  EXPECT_EQ(projects()[0].name, "talk");
  // The failed import keeps the user on the list, where the new project now has its place in the
  // grid.
  EXPECT_TRUE(visited_.empty());
  EXPECT_TRUE(testing::waitUntil([&] { return screen.body() == ProjectListScreen::Body::grid; }));
}

// The fake Drive: a list of backups and restores that answer from a script.
struct FakeBackups {
  std::vector<ProjectBackupEntry> backups;
  std::exception_ptr listError;
  // One answer per restore, in order: a name or an error.
  std::vector<Result<std::string>> answers;
  std::vector<std::pair<std::string, bool>> restores;
  // Both functions capture this and read the fields when they run, so a test can change the
  // backups, the error or the answers without building another gateway. The object must stay alive
  // as long as they may be called.
  ProjectBackupGateway gateway() {
    return {.list =
                [this](auto done) {
                  // The answer is posted, so it arrives after the call has returned, as a reply
                  // from a network would. listError and backups are read at that later moment.
                  postToMain([this, done] {
                    done(listError ? Result<std::vector<ProjectBackupEntry>>::failure(listError)
                                   : Result<std::vector<ProjectBackupEntry>>::success(backups));
                  });
                },
            .restore =
                [this](const std::string& id, bool force, auto done) {
                  // The call is recorded before its answer is looked up: the first restore makes
                  // the size 1 and takes answers[0]. at() throws if there are more restores than
                  // scripted answers.
                  restores.emplace_back(id, force);
                  auto answer = answers.at(restores.size() - 1);
                  postToMain([done, answer] { done(answer); });
                }};
  }
};

TEST_F(ProjectListScreenTest, RestoreListsChoosesAndConfirmsANewerProject) {
  FakeBackups drive;
  // A gateway whose functions are unset leads to the request to sign in first, shown as an error.
  gateway_ = ProjectBackupGateway{};
  auto* screen = &show();
  screen->restoreFromDrive();
  EXPECT_TRUE(messageIs(texts_.exportDriveSignInFirst()));
  EXPECT_TRUE(host_->shownMessage()->error);
  // Empties the window so that it can take the second screen, which is built with the working
  // fake.
  window_.window().remove();

  gateway_ = drive.gateway();
  screen = &show();
  screen->restoreFromDrive();
  // An empty list is an ordinary result, so its message is not marked as an error.
  EXPECT_TRUE(messageIs(texts_.noBackupsOnDrive()));
  EXPECT_FALSE(host_->shownMessage()->error);

  drive.listError = std::make_exception_ptr(NetworkFailure("Drive is unreachable"));
  screen->restoreFromDrive();
  EXPECT_TRUE(messageIs("Drive is unreachable"));
  // Cleared so that the following calls get the list of backups again.
  drive.listError = nullptr;

  // The time is built in the local zone because the dialog shows local time; 14:07:30 reads
  // "14:07" wherever the test runs. The other backup has no time, so its label is empty.
  GDateTime* t = g_date_time_new_local(2026, 3, 5, 14, 7, 30);
  drive.backups = {{"b1", "project.json", std::nullopt},
                   {"b2", "project.json", DateTime::fromSeconds(g_date_time_to_unix(t))}};
  g_date_time_unref(t);
  // Answers are used up in order: the first choice takes one, the cancelled restore one, the
  // confirmed restore two (refusal, then success) and the last choice the final failure.
  drive.answers = {
      Result<std::string>::success("Trip"),
      Result<std::string>::failure(std::make_exception_ptr(newerThanBackup())),
      Result<std::string>::failure(std::make_exception_ptr(newerThanBackup())),
      Result<std::string>::success("Trip"),
      Result<std::string>::failure(std::make_exception_ptr(ValidationFailure("Not a backup")))};
  // Opens the list anew each time, checks both entries and clicks one. The index follows the order
  // of drive.backups, so 0 is b1 and 1 is b2.
  const auto choose = [&](int option) {
    screen->restoreFromDrive();
    ASSERT_TRUE(testing::waitUntil([] { return openDialog<ProjectBackupDialog>() != nullptr; }));
    auto* dialog = openDialog<ProjectBackupDialog>();
    ASSERT_EQ(dialog->options().size(), 2u);
    std::vector<std::string> times;
    for (auto* label : testing::findWidgets<Gtk::Label>(*dialog)) {
      if (label->get_name() == "backup-time") times.push_back(label->get_text());
    }
    EXPECT_EQ(times, (std::vector<std::string>{"", "2026-03-05 14:07"}));
    dialog->options()[option]->clicked();
  };
  choose(1);
  EXPECT_TRUE(messageIs(texts_.projectRestored("Trip")));
  EXPECT_EQ(drive.restores.back(), std::make_pair(std::string("b2"), false));

  // Refused, then cancelled: nothing more is restored.
  choose(0);
  ASSERT_TRUE(testing::waitUntil([] { return openDialog<ConfirmDialog>() != nullptr; }));
  EXPECT_TRUE(openDialog<ConfirmDialog>()->confirmButton().get_style_context()->has_class(
      "destructive-action"));
  openDialog<ConfirmDialog>()->popWithFalse();
  // The count must stay at 2, the first choice and the refused attempt, so the loop gets time in
  // which a wrong further restore would be recorded.
  testing::pumpFor(100);
  EXPECT_EQ(drive.restores.size(), 2u);

  // Refused, then confirmed: the same backup again, forced.
  choose(0);
  ASSERT_TRUE(testing::waitUntil([] { return openDialog<ConfirmDialog>() != nullptr; }));
  openDialog<ConfirmDialog>()->popWithTrue();
  // Two restores were recorded before; the new refusal and the forced repeat bring the count to 4.
  ASSERT_TRUE(testing::waitUntil([&] { return drive.restores.size() == 4; }));
  EXPECT_EQ(drive.restores[2], std::make_pair(std::string("b1"), false));
  EXPECT_EQ(drive.restores[3], std::make_pair(std::string("b1"), true));
  EXPECT_TRUE(messageIs(texts_.projectRestored("Trip")));

  // This failure is not about a newer project, so its text goes to the message bar as an error and
  // no forced restore is offered.
  choose(0);
  EXPECT_TRUE(messageIs("Not a backup"));
  EXPECT_TRUE(host_->shownMessage()->error);
}

TEST_F(ProjectListScreenTest, RestoreAfterLeavingShowsNothing) {
  FakeBackups drive;
  gateway_ = drive.gateway();
  auto& screen = show();
  screen.restoreFromDrive();
  auto* host = host_;
  // The fake posts its list to the main loop, which has not run since the request, so the answer
  // comes only after the screen has left the window.
  window_.window().remove();
  testing::pumpFor(100);
  EXPECT_FALSE(host->shownMessage().has_value());
}

TEST_F(ProjectListScreenTest, WelcomeDropRunsOnlyOnDrop) {
  auto& screen = show();
  ASSERT_NE(screen.welcome(), nullptr);
  std::vector<std::vector<std::string>> drops;
  // A separate view with its own callback records the drops, so hovering and dropping can be
  // checked without starting an import on the screen.
  WelcomeView view(*container_,
                   {.filesDropped = [&](const auto& paths) { drops.push_back(paths); }});
  view.dragHovered(true);
  EXPECT_TRUE(view.dragging());
  EXPECT_TRUE(view.dropOverlay().get_visible());
  view.dragHovered(false);
  EXPECT_FALSE(view.dropOverlay().get_visible());
  EXPECT_TRUE(drops.empty());

  std::vector<std::string> uris;
  // The names run in reverse alphabetical order and mix video with audio, so sorted or filtered
  // paths would differ from the expected list.
  for (const char* name : {"e.mp4", "d.mp4", "c.mov", "b.wav", "a.mkv"}) {
    testing::writeFile(dir_ / name, "x");
    uris.push_back("file://" + (dir_ / name).string());
  }
  view.dragHovered(true);
  view.dropped(uris);
  EXPECT_FALSE(view.dragging());
  EXPECT_FALSE(view.dropOverlay().get_visible());
  ASSERT_EQ(drops.size(), 1u);
  std::vector<std::string> paths;
  for (const char* name : {"e.mp4", "d.mp4", "c.mov", "b.wav", "a.mkv"}) {
    paths.push_back((dir_ / name).string());
  }
  EXPECT_EQ(drops[0], paths);

  // A drop with nothing usable in it creates no project.
  screen.welcome()->dropped({"file://elsewhere" + (dir_ / "e.mp4").string()});
  EXPECT_TRUE(messageIs(texts_.fileFormatNotSupported()));
  EXPECT_TRUE(projects().empty());
}

TEST_F(ProjectListScreenTest, GridBuildsOnlyVisibleCardsAndReusesThem) {
  // The rows are inserted before the screen exists, so it loads all 200 at once. Each is one
  // second newer than the last, which gives a definite order by time.
  db_->run([](DbSession& s) {
    for (int i = 0; i < 200; ++i) {
      Project p;
      p.id = "p" + std::to_string(1000 + i);
      p.name = "Project " + std::to_string(i);
      p.rootPath = "/videos/" + p.name;
      p.storageTarget = "local";
      p.createdAt = p.updatedAt = DateTime::fromSeconds(1'700'000'000 + i);
      s.insert(p);
    }
  });
  auto& screen = show();
  ASSERT_TRUE(
      testing::waitUntil([&] { return screen.grid() && !screen.grid()->shownCards().empty(); }));
  testing::settle();
  auto* grid = screen.grid();
  // Far fewer cards than the 200 projects may be built; the limit of 40 leaves room for those in
  // and near the visible area.
  const int made = grid->cardsMade();
  EXPECT_LT(made, 40);
  auto adjustment = grid->get_vadjustment();
  // Scrolls up to 6000 pixels in steps of 200 and settles after each, so the grid has to refill at
  // every position. Cards that scroll out must be used again, with at most 8 more built on the
  // way.
  for (int step = 0; step < 30; ++step) {
    adjustment->set_value(adjustment->get_value() + 200);
    testing::settle();
  }
  EXPECT_LE(grid->cardsMade(), made + 8);

  adjustment->set_value(0);
  testing::settle();
  const int reused = grid->cardsMade();
  // A copy of the map, kept so that the card pointers can be compared after the grid has changed.
  const auto before = grid->shownCards();
  const Project first = screen.shownProjects()[0];
  const Project second = screen.shownProjects()[1];
  // Renaming also makes the project the most recently changed one, so it moves from second place
  // to first. Both cards must stay the same objects and only take on new content and places, with
  // none built anew.
  repository()->renameProject(second.id, "Renamed").get();
  ASSERT_TRUE(testing::waitUntil([&] { return screen.shownProjects()[0].id == second.id; }));
  testing::settle();
  EXPECT_EQ(grid->shownCards().at(second.id), before.at(second.id));
  EXPECT_EQ(grid->shownCards().at(first.id), before.at(first.id));
  EXPECT_EQ(grid->shownCards().at(second.id)->nameLabel().get_text(), "Renamed");
  EXPECT_EQ(grid->cardsMade(), reused);
}

}  // namespace
}  // namespace tandrel
