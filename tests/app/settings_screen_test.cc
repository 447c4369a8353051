/*
 * Drives the settings screen, the problem report and the feedback form in a test window, over a
 * new database and data folder for each test and a container whose outside services are replaced
 * by overrides. A test calls show() to build a screen on the current container, finds widgets by
 * name, operates them, then polls until the stored value, the notifier or a message bar shows the
 * result. makeContainer() swaps the container but keeps the database, so show() has to follow it
 * before widgets are used again. The container, the window and the last shown screen are the state
 * that all helpers share.
 */
#include "app/ui/settings_screen.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>

#include "../core/db_test_support.h"
#include "account/about_links.h"
#include "account/account_providers.h"
#include "account/cloud_endpoints.h"
#include "account/ui/feedback_dialog.h"
#include "account/ui/report_problem.h"
#include "ai/ai_providers.h"
#include "app/licence_registry.h"
#include "app/ui/licences_dialog.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/toggle_row.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/job_queue.h"
#include "core/method_channel.h"
#include "core/open_link_provider.h"
#include "core/secret_store.h"
#include "core/settings_notifier.h"
#include "core/settings_repository.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "media/download_providers.h"
#include "support/fake_secure_storage.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// The settings screen over a fresh database and data folder, in English.
class SettingsScreenTest : public ::testing::Test {
 protected:
  // GTK has to be set up before any window exists, which is why window_ is an optional filled here
  // and not a plain member. The database must be open before makeContainer(), because the
  // container gets db_ as an override.
  SettingsScreenTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
    window_.emplace(900, 700);
    db_ = AppDatabase::open(dir_ / "t.sqlite");
    makeContainer({});
  }
  // The current texts outlive the fixture, so they are set to "id" for whatever runs next in the
  // same process.
  ~SettingsScreenTest() override { setCurrentTexts(AppLocalizations::forLocale("id")); }

  // Calling emplace on the filled optional destroys the old container before it builds the new
  // one. Provider state starts over, while rows already written stay in db_. The given settings go
  // in as initial values only; this method writes nothing to the database, so stored() does not
  // see them through it.
  void makeContainer(std::map<std::string, std::string> settings) {
    // Replaces any locale the caller passed, since the tests compare English texts.
    settings["locale"] = "en";
    container_.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(AppPaths(dir_.path(), dir_ / "work")),
        databaseProvider.overrideWithValue(db_),
        messengerProvider.overrideWithValue(&messenger_),
        initialSettingsProvider.overrideWithValue(settings),
        secretStoreProvider.overrideWithValue(std::make_shared<SecretStore>(messenger_)),
        openLinkProvider.overrideWithValue([this](const std::string& url) {
          // Records the link instead of opening it, and the true tells the caller that opening
          // worked.
          openedLinks_.push_back(url);
          return true;
        }),
        // The link downloads card asks for the latest release: not from here.
        latestYtDlpTagProvider.overrideWithValue(std::nullopt),
    });
  }

  // A new screen in place of the shown one, as after leaving the route.
  SettingsScreen& show() {
    // A GTK window holds a single child, so the old host has to leave before the new one is added.
    // References from an earlier show() must not be used after this.
    if (window_->window().get_child()) window_->window().remove();
    auto* host = Gtk::make_managed<MessageBarHost>();
    auto* screen = Gtk::make_managed<SettingsScreen>(*container_);
    host->add(*screen);
    setScopeTexts(window_->window(), AppLocalizations::forLocale("en"));
    window_->show(*host);
    screen_ = screen;
    return *screen;
  }
  // Reads all rows from the repository again on each call and blocks until they are there. It
  // therefore tells what was really written, not what the notifier holds in memory; nullopt means
  // that the key has no row.
  std::optional<std::string> stored(const std::string& key) {
    const auto values = container_->read(settingsRepositoryProvider)->loadAll().get();
    const auto found = values.find(key);
    return found == values.end() ? std::nullopt : std::optional(found->second);
  }
  // Searches below the screen of the last show(), so that call must come first. A widget of
  // another type counts as missing too, because the cast then gives null.
  template <class T>
  T& named(const std::string& name) {
    auto* widget = dynamic_cast<T*>(testing::findWidgetByName(*screen_, name));
    EXPECT_NE(widget, nullptr) << name;
    return *widget;
  }

  // The order of these members matters, as they are destroyed from the last to the first: the
  // window goes before the container that its screen refers to, the fake keyring before the
  // messenger it was built on, and the folder after the database inside it.
  testing::TempDir dir_;
  std::shared_ptr<AppDatabase> db_;
  Messenger messenger_;
  std::vector<std::string> openedLinks_;
  testing::FakeSecureStorage keyring_{messenger_};
  std::optional<Container> container_;
  std::optional<testing::TestWindow> window_;
  // Not owned; show() sets it, and the widget belongs to the window's content.
  SettingsScreen* screen_ = nullptr;
};

// The selection belongs to the container and not to the widget: index 6 is still chosen in a
// second screen, while a new container starts at 0 although the database is the same.
TEST_F(SettingsScreenTest, SelectionSurvivesTheScreenButNotTheContainer) {
  auto& screen = show();
  ASSERT_EQ(screen.navItems().size(), 7U);
  EXPECT_EQ(screen.selectedIndex(), 0);
  EXPECT_TRUE(screen.navItems()[0]->selected());
  EXPECT_NE(testing::findWidgetByName(screen, "settings-general-card"), nullptr);

  screen.navItems()[6]->clicked();  // Advanced
  EXPECT_EQ(screen.selectedIndex(), 6);
  EXPECT_TRUE(screen.navItems()[6]->selected());
  EXPECT_FALSE(screen.navItems()[0]->selected());
  EXPECT_NE(testing::findWidgetByName(screen, "settings-diagnostics-card"), nullptr);
  EXPECT_EQ(testing::findWidgetByName(screen, "settings-general-card"), nullptr);

  // Another route and back: a new screen in the same container.
  auto& again = show();
  EXPECT_EQ(again.selectedIndex(), 6);
  EXPECT_TRUE(again.navItems()[6]->selected());

  makeContainer({});
  EXPECT_EQ(show().selectedIndex(), 0);
}

TEST_F(SettingsScreenTest, EachSectionShowsItsCards) {
  auto& screen = show();
  // The position in the outer list is the section index. The empty entry at 4 still selects that
  // section, so it must at least be built, but no card is looked up.
  const std::vector<std::vector<std::string>> cards = {
      {"settings-general-card", "settings-background-card"},
      {"settings-ai-card"},
      {"settings-models-card"},
      {"settings-import-card", "settings-ytdlp-card"},
      {},
      {"settings-ffmpeg-card", "settings-system-load-card", "settings-folders-card"},
      {"settings-programs-card", "settings-diagnostics-card"},
  };
  for (int i = 0; i < static_cast<int>(cards.size()); ++i) {
    screen.select(i);
    for (const auto& name : cards[i]) {
      EXPECT_NE(testing::findWidgetByName(screen, name), nullptr) << i << " " << name;
    }
  }
}

TEST_F(SettingsScreenTest, ASectionStartsAtTheTop) {
  auto& screen = show();
  auto* first = screen.scroller();
  // The adjustment has a useful range only after the scroller has been given its size, so
  // scrolling earlier would move nothing.
  ASSERT_TRUE(testing::waitUntilPlaced(*first));
  // GTK limits the value to the upper end minus the page size, so this lands on the lowest
  // possible position.
  first->get_vadjustment()->set_value(first->get_vadjustment()->get_upper());
  screen.navItems()[3]->clicked();
  // Only the address of the first scroller is compared. It must not be read any more, since the
  // click put another one in its place.
  ASSERT_NE(screen.scroller(), first);
  EXPECT_EQ(screen.scroller()->get_vadjustment()->get_value(), 0.0);
  EXPECT_NE(testing::findWidgetByName(screen, "settings-import-card"), nullptr);
}

TEST_F(SettingsScreenTest, SwitchesStoreTheirSettings) {
  show();
  struct Case {
    std::string widget;
    std::string key;
  };
  for (const auto& c : std::vector<Case>{{"settings-crash-reports", "crash_reports"},
                                         {"settings-close-to-tray", "close_to_tray"}}) {
    auto& row = named<ToggleRow>(c.widget);
    // The starting state is read and not assumed, so the test holds whatever the default of each
    // switch is.
    const bool before = row.value();
    row.toggle().set_active(!before);
    // In a fresh database neither key has a row, so the first value to appear is the one written
    // by this toggle.
    ASSERT_TRUE(testing::waitUntil([&] { return stored(c.key).has_value(); })) << c.key;
    EXPECT_EQ(stored(c.key), before ? "false" : "true");
  }
}

TEST_F(SettingsScreenTest, ReplayRowClearsTheOnboardingFlag) {
  // The flag enters as an initial setting and not as a database row, so the "false" read at the
  // end shows that the click wrote it.
  makeContainer({{"onboarding_done", "true"}});
  show();
  named<Gtk::Button>("settings-replay-intro").clicked();
  ASSERT_TRUE(
      testing::waitUntil([&] { return !container_->read(settingsProvider).onboardingDone; }));
  EXPECT_EQ(stored("onboarding_done"), "false");
}

TEST_F(SettingsScreenTest, LicencesRowOpensTheLicencePage) {
  // Has to run before the dialog opens, as the dialog is expected to list entries.
  registerBundledLicences();
  show();
  named<Gtk::Button>("settings-licences").clicked();
  LicencesDialog* dialog = nullptr;
  // The dialog is a window of its own and not a child of the screen, so named() cannot find it and
  // the toplevel windows are searched instead.
  ASSERT_TRUE(testing::waitUntil([&] {
    for (auto* window : testing::toplevelWindows()) {
      if (auto* d = dynamic_cast<LicencesDialog*>(window); d && d->get_visible()) dialog = d;
    }
    return dialog != nullptr;
  }));
  EXPECT_FALSE(dialog->entryNames().empty());
  dialog->response(Gtk::RESPONSE_CLOSE);
  // Lets the main loop finish the closing before the fixture takes the container away.
  testing::settle();
}

TEST_F(SettingsScreenTest, LaunchAtLoginWritesTheEntryThenTheSetting) {
  // Sends the autostart entry into the temporary folder; otherwise the test would write to the
  // configuration of the user who runs it.
  testing::ScopedEnv config("XDG_CONFIG_HOME", (dir_ / "cfg").string());
  show();
  auto& login = named<ToggleRow>("settings-launch-at-login");
  login.toggle().set_active(true);
  auto* host = MessageBarHost::nearest(login);
  // Ends on success or on a message, so a failure is reported with its text at once and not as a
  // bare timeout.
  ASSERT_TRUE(testing::waitUntil(
      [&] { return stored("launch_at_login") == "true" || host->shownMessage(); }));
  ASSERT_FALSE(host->shownMessage()) << host->shownMessage()->text;
  EXPECT_TRUE(fs::exists(dir_ / "cfg/autostart/com.osterlin.tandrel.desktop"));
  // The row may follow the stored setting a little later, so it gets its own wait before the
  // toggle is switched back.
  ASSERT_TRUE(testing::waitUntil([&] { return login.value(); }));
  login.toggle().set_active(false);
  ASSERT_TRUE(testing::waitUntil([&] { return stored("launch_at_login") == "false"; }));
  EXPECT_FALSE(fs::exists(dir_ / "cfg/autostart/com.osterlin.tandrel.desktop"));
}

TEST_F(SettingsScreenTest, LaunchAtLoginFailureKeepsTheSwitchAndTheSetting) {
  // A file where the folder "autostart" belongs.
  testing::writeFile(dir_ / "cfg/autostart", "");
  testing::ScopedEnv config("XDG_CONFIG_HOME", (dir_ / "cfg").string());
  show();
  auto& login = named<ToggleRow>("settings-launch-at-login");
  login.toggle().set_active(true);
  auto* host = MessageBarHost::nearest(login);
  ASSERT_TRUE(testing::waitUntil([&] { return host->shownMessage().has_value(); }));
  EXPECT_TRUE(host->shownMessage()->error);
  // No row at all is expected, not a stored "false". The remaining checks cover the notifier, the
  // row's value and the toggle itself, which was switched on above and has to return to off.
  EXPECT_FALSE(stored("launch_at_login"));
  EXPECT_FALSE(container_->read(settingsProvider).launchAtLogin);
  EXPECT_FALSE(login.value());
  EXPECT_FALSE(login.toggle().get_active());
}

// Lists the ids in display order. A ComboBoxText keeps the visible text in model column 0 and the
// id in column 1.
std::vector<std::string> engineIds(Gtk::ComboBoxText& box) {
  std::vector<std::string> ids;
  auto model = box.get_model();
  for (const auto& row : model->children()) {
    Glib::ustring id;
    row.get_value(1, id);
    ids.push_back(id.raw());
  }
  return ids;
}

TEST_F(SettingsScreenTest, VisionEngineIsOfferedOnlyWhileStored) {
  makeContainer({{"segment_engine", "vision"}});
  auto& screen = show();
  screen.select(3);
  auto& engines = named<Gtk::ComboBoxText>("settings-segment-engine");
  EXPECT_EQ(engineIds(engines), (std::vector<std::string>{"auto", "vision", "modnet"}));
  engines.set_active_id("modnet");
  // The same widget is refilled once the setting has changed: three ids while "vision" is stored,
  // two after "modnet" replaces it. The choice must survive the refill.
  ASSERT_TRUE(testing::waitUntil([&] { return engineIds(engines).size() == 2; }));
  EXPECT_EQ(stored("segment_engine"), "modnet");
  EXPECT_EQ(engineIds(engines), (std::vector<std::string>{"auto", "modnet"}));
  EXPECT_EQ(engines.get_active_id(), "modnet");
}

TEST_F(SettingsScreenTest, DiagnosticsShowsTheFoldersEvenBeforeTheyExist) {
  auto& screen = show();
  screen.select(6);
  const auto logs = (dir_ / "logs").string();
  bool shown = false;
  for (auto* label : testing::findWidgets<Gtk::Label>(screen)) shown |= label->get_text() == logs;
  EXPECT_TRUE(shown);
  // Showing the path must not create the folder.
  EXPECT_FALSE(fs::exists(logs));
}

TEST_F(SettingsScreenTest, ReportWithoutCloudGoesToTheClipboard) {
  testing::writeFile(dir_ / "logs/tandrel-2026-03-15.log", "started\n");
  // The log file exists in both passes, so the crash_reports setting alone decides whether its
  // lines are copied.
  for (const bool logs : {false, true}) {
    makeContainer({{"crash_reports", logs ? "true" : "false"}});
    auto& screen = show();
    // Overwrites what the previous pass copied, so that an old report cannot satisfy the checks
    // below.
    Gtk::Clipboard::get()->set_text("before");
    int feedback = 0;
    reportProblem(screen, *container_, [&](Gtk::Widget&) { ++feedback; });
    auto* host = MessageBarHost::nearest(screen);
    ASSERT_TRUE(testing::waitUntil([&] { return host->shownMessage().has_value(); }));
    EXPECT_EQ(host->shownMessage()->text, "Diagnostic info copied to the clipboard");
    const std::string copied = Gtk::Clipboard::get()->wait_for_text();
    EXPECT_TRUE(copied.starts_with("Quorvel 1.0.4 linux ")) << copied;
    EXPECT_EQ(copied.find("\n--- log (last 100 lines) ---\nstarted") != std::string::npos, logs);
    // Without the log the text has one line break. With it, the break before the heading and the
    // one after it make three, so the break at the end of the log file is not copied.
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), logs ? 3 : 1);
    EXPECT_EQ(feedback, 0);
    // Then the support chat opens with the prepared message.
    ASSERT_FALSE(openedLinks_.empty());
    // The message is percent-encoded byte by byte in UTF-8: a space gives %20, a line break %0A,
    // and the ellipsis takes three bytes, %E2%80%A6.
    EXPECT_EQ(openedLinks_.back(),
              builtInAboutLinks().chatBase + "/" + builtInAboutLinks().defaultSupportNumber +
                  "?text=Quorvel%20problem%20report%0A%0ADescribe%20the%20problem%E2%80%A6%0A%0A"
                  "%28Diagnostic%20info%20is%20on%20the%20clipboard%20%E2%80%94%20paste%20it%20"
                  "here.%29");
  }
}

TEST_F(SettingsScreenTest, ReportWithCloudOpensTheFeedback) {
  // Built by hand because makeContainer() has no way to pass cloud endpoints. With an API base
  // set, the report goes to the feedback callback and not to the clipboard.
  container_.emplace(std::vector<ProviderOverride>{
      appPathsProvider.overrideWithValue(AppPaths(dir_.path(), dir_ / "work")),
      databaseProvider.overrideWithValue(db_),
      messengerProvider.overrideWithValue(&messenger_),
      initialSettingsProvider.overrideWithValue(
          std::map<std::string, std::string>{{"locale", "en"}}),
      cloudEndpointsProvider.overrideWithValue(CloudEndpoints{
          .apiBaseUrl = "https://127.0.0.1:9", .webBaseUrl = "", .pinnedKeyDigests = {"pin="}}),
  });
  auto& screen = show();
  Gtk::Clipboard::get()->set_text("before");
  int feedback = 0;
  reportProblem(screen, *container_, [&](Gtk::Widget&) { ++feedback; });
  // No waiting here: the callback has to run before reportProblem() returns.
  EXPECT_EQ(feedback, 1);
  // Gives a late clipboard write the chance to happen, so that finding "before" afterwards means
  // something.
  testing::settle();
  EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "before");
}

TEST_F(SettingsScreenTest, FeedbackFormChecksItsFieldsAndStaysOpenOnFailure) {
  auto& screen = show();
  auto* dialog = showFeedbackDialog(screen, *container_);
  // The diagnostics box follows the category: off for a feature, on for a bug, and off again for a
  // question.
  EXPECT_EQ(dialog->category(), FeedbackCategory::feature);
  EXPECT_FALSE(dialog->includeDiagnostics().get_active());
  dialog->setCategory(FeedbackCategory::bug);
  EXPECT_TRUE(dialog->includeDiagnostics().get_active());
  dialog->setCategory(FeedbackCategory::question);
  EXPECT_FALSE(dialog->includeDiagnostics().get_active());

  // Blank subject: "Required" and nothing sent.
  dialog->subject().set_text("   ");
  dialog->description().get_buffer()->set_text("It stops.");
  dialog->confirmButton().clicked();
  // The check of the fields stops the click before any sending starts, so the state can be read at
  // once.
  EXPECT_FALSE(dialog->sending());
  bool required = false;
  for (auto* label : testing::findWidgets<Gtk::Label>(*dialog)) {
    // Visibility counts as well, since an error label may hold its text while it is hidden.
    required |= label->get_text() == "Required" && label->get_visible();
  }
  EXPECT_TRUE(required);

  // Signed out (not configured here): the error line, the texts kept.
  dialog->subject().set_text("Render");
  dialog->confirmButton().clicked();
  // Sending starts within the click itself. Until the answer arrives the ring is shown and Cancel
  // is locked; the failure has to undo both and leave the typed subject as it was.
  EXPECT_TRUE(dialog->sending());
  EXPECT_TRUE(dialog->sendRing().get_visible());
  EXPECT_FALSE(dialog->cancelButton().get_sensitive());
  ASSERT_TRUE(testing::waitUntil([&] { return !dialog->errorText().empty(); }));
  EXPECT_FALSE(dialog->sendRing().get_visible());
  EXPECT_EQ(dialog->errorText(), "Not signed in to Quorvel.");
  EXPECT_EQ(dialog->subject().get_text(), "Render");
  EXPECT_TRUE(dialog->confirmButton().get_sensitive());
  EXPECT_TRUE(dialog->cancelButton().get_sensitive());
  // The dialog was given the container by reference, so it is closed and the main loop settled
  // before the fixture destroys the container.
  dialog->dismiss();
  testing::settle();
}

}  // namespace
}  // namespace tandrel
