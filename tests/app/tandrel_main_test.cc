/*
 * Runs the program's start function against a real view in a GTK window, with fakes answering the
 * window and tray channels over the view's messenger. A test calls tandrelMain() with command line
 * arguments, lets the main loop settle and then reads the traces of the start: the calls the fakes
 * recorded, the day's log in a temporary data folder, a visible message dialog or the status given
 * to the exit handler. The environment is redirected to that folder before any path is resolved,
 * and file logging is closed before the day's log is read.
 */
#include "app/tandrel_main.h"

#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "app/ui/app_root.h"
#include "core/app_paths.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/logging.h"
#include "core/settings_repository.h"
#include "fake_tray_plugin.h"
#include "fake_window_plugin.h"
#include "l10n/current_texts.h"
#include "media/import_providers.h"
#include "platform/ui/tandrel_view.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using testing::ScopedEnv;
using testing::settle;

class TandrelMainTest : public ::testing::Test {
 protected:
  // The fakes attach to the view's messenger, so the view is created first. Both are in place
  // before a test calls tandrelMain(), whose channel calls they record.
  TandrelMainTest() {
    view = TandrelView::create(TandrelProject{}, nullptr);
    window.add(*view);
    view->setExitHandler([this](int status) { exitStatus = status; });
    plugin = std::make_unique<testing::FakeWindowPlugin>(view->messenger());
    tray = std::make_unique<testing::FakeTrayPlugin>(view->messenger());
  }
  // Closes the log while the temporary folder still exists, as members are destroyed only after
  // TearDown(). Hiding leftover dialogs keeps failureDialog() in a later test of the same process
  // from finding them.
  void TearDown() override {
    shutDownFileLogging();
    for (Gtk::Window* w : testing::toplevelWindows()) {
      if (dynamic_cast<Gtk::MessageDialog*>(w)) w->hide();
    }
  }

  // Only a visible dialog counts, so one that was answered and hidden is not taken for a new
  // failure. Null means that no error is on screen.
  Gtk::MessageDialog* failureDialog() {
    for (Gtk::Window* w : testing::toplevelWindows()) {
      if (auto* dialog = dynamic_cast<Gtk::MessageDialog*>(w); dialog && dialog->get_visible()) {
        return dialog;
      }
    }
    return nullptr;
  }

  // Declaration order matters: the two variables are built from this folder's path, and the folder
  // is destroyed after them.
  testing::TempDir dir;
  ScopedEnv home{"HOME", dir.path().string()};
  ScopedEnv dataHome{"XDG_DATA_HOME", (dir / "data").string()};
  testing::GtkReady gtk;
  Gtk::Window window;
  TandrelView* view = nullptr;
  std::unique_ptr<testing::FakeWindowPlugin> plugin;
  std::unique_ptr<testing::FakeTrayPlugin> tray;
  // Empty until the exit handler runs, which keeps "has not ended" apart from an end with status
  // 0.
  std::optional<int> exitStatus;

  // Ends file logging as a side effect, so it is called once the start has settled. The file name
  // is taken from the time of the call.
  std::string todaysLog() {
    shutDownFileLogging();
    return testing::readFile(AppPaths::resolve().logsDir() /
                             logFileNameFor(std::chrono::system_clock::now()));
  }
  // Searches all calls recorded so far; a test that starts the program repeatedly has to clear
  // plugin->calls in between.
  bool shown() const {
    const auto methods = plugin->methods();
    return std::find(methods.begin(), methods.end(), "show") != methods.end();
  }
};

TEST_F(TandrelMainTest, PreparesTheDataFolderAndLogsTheStart) {
  tandrelMain(*view, {});
  const AppPaths paths = AppPaths::resolve();
  EXPECT_TRUE(std::filesystem::is_directory(paths.dataDir()));
  shutDownFileLogging();
  const std::string log =
      testing::readFile(paths.logsDir() / logFileNameFor(std::chrono::system_clock::now()));
  EXPECT_NE(
      log.find(" INFO    main: Quorvel starting, data dir " + paths.dataDir().string() + "\n"),
      std::string::npos)
      << log;
}

TEST_F(TandrelMainTest, TheKeyboardReachesTheRailOnTheThemeBackground) {
  // A later start: the start-up stages passed and every program in place.
  const AppPaths paths = AppPaths::resolve();
  std::filesystem::create_directories(paths.modelsDir());
  {
    // The block ends the repository's life before tandrelMain() opens the same database file, and
    // get() waits until each value is stored.
    SettingsRepository settings(AppDatabase::open(paths.databaseFile()));
    for (const char* flag : {"language_chosen", "onboarding_done", "setup_done"}) {
      settings.setValue(flag, "true").get();
    }
    settings.setValue("locale", "en").get();
  }
  const auto model = paths.modelsDir() / "ggml-base.bin";
  testing::writeFile(model, "");
  // Grows the empty file to 2 << 20 = 2,097,152 bytes, so it has a model's name and size on disk
  // without any model data.
  std::filesystem::resize_file(model, 2 << 20);
  const std::string fakes = std::string(TANDREL_FIXTURES_DIR) + "/bin/";
  ScopedEnv ffmpeg("TANDREL_FFMPEG", "/usr/bin/ffmpeg");
  ScopedEnv ffprobe("TANDREL_FFPROBE", "/usr/bin/ffprobe");
  ScopedEnv whisper("TANDREL_WHISPER", fakes + "whisper-cli");
  ScopedEnv ytDlp("TANDREL_YTDLP", fakes + "yt-dlp");
  tandrelMain(*view, {});
  window.show_all();
  ASSERT_TRUE(testing::waitUntil([&] { return testing::findWidgetByName(*view, "home-shell"); }));
  settle();
  // The program brings its Drive import: the import chooser's tile and the
  // sources panel's button are enabled.
  auto* root = dynamic_cast<AppRoot*>(testing::findWidgetByName(*view, "app-root"));
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(static_cast<bool>(root->container().read(driveImportOpenerProvider)));
  auto focused = [&](const std::string& name) {
    auto* widget = testing::findWidgetByName(*view, name);
    return widget && widget->is_focus();
  };
  // The start page's command scope takes the focus when it is first shown,
  // so its keys work at once; the rail is one focus step away.
  auto* projectList = testing::findWidgetByName(*view, "project-list-screen");
  ASSERT_NE(projectList, nullptr);
  // is_ancestor() asks whether the focused widget lies inside the project list, not the other way
  // round.
  auto* focus = window.get_focus();
  EXPECT_TRUE(focus != nullptr && focus->is_ancestor(*projectList));
  testing::findWidgetByName(*view, "rail/projects")->grab_focus();
  EXPECT_TRUE(focused("rail/projects"));
  testing::activateWindow(window);
  testing::tapKey(window, GDK_KEY_Down);
  EXPECT_TRUE(focused("rail/schedule"));
  testing::tapKey(window, GDK_KEY_Tab);
  EXPECT_TRUE(focused("rail/exports"));
  const auto background = view->backgroundColor();
  // The colour channels have 16 bits; the shift keeps the high byte, so 0x0E0E becomes 0x0E.
  EXPECT_EQ(background.get_red_u() >> 8, 0x0Eu);
  EXPECT_EQ(background.get_blue_u() >> 8, 0x11u);
}

// A hidden start needs the tray to bring the window back; without one the
// window is shown anyway.
TEST_F(TandrelMainTest, ShowsAndFocusesTheWindowUnlessHiddenWithATray) {
  // The flag counts at any position, as after "file.mp4", but only as the exact argument:
  // "--Hidden" and "--hidden=1" leave the window shown.
  const struct {
    std::vector<std::string> arguments;
    bool trayAvailable;
    bool shown;
  } cases[] = {
      {{}, true, true},
      {{"--hidden"}, true, false},
      {{"file.mp4", "--hidden"}, true, false},
      {{"--Hidden"}, true, true},
      {{"--hidden=1"}, true, true},
      {{}, false, true},
      {{"--hidden"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + (c.trayAvailable ? " tray" : " no tray"));
    // All cases share one view and its fakes. Without clearing, shown() would find the "show" of
    // an earlier case.
    plugin->calls.clear();
    tray->calls.clear();
    tray->available = c.trayAvailable;
    tandrelMain(*view, c.arguments);
    settle();
    const auto methods = plugin->methods();
    ASSERT_FALSE(methods.empty());
    EXPECT_EQ(methods.front(), "ensureInitialized");
    EXPECT_NE(std::find(methods.begin(), methods.end(), "setTitle"), methods.end());
    EXPECT_EQ(shown(), c.shown);
    if (c.shown) {
      EXPECT_EQ(methods.back(), "focus");
    }
    const bool trayLogged =
        todaysLog().find(" WARNING Desktop: tray unavailable") != std::string::npos;
    EXPECT_EQ(trayLogged, !c.trayAvailable);
    // The cases write to the same day's file. The last two both expect the tray warning, and the
    // line left by the first of them would satisfy the second.
    std::filesystem::remove_all(AppPaths::resolve().logsDir());
  }
}

TEST_F(TandrelMainTest, TheTrayBringsBackAHiddenWindow) {
  tandrelMain(*view, {"--hidden"});
  settle();
  // The recorded calls are not cleared afterwards, so this check is what ties the later "show" to
  // the tray's menu entry.
  ASSERT_FALSE(shown());
  const auto menu = tray->menu();
  ASSERT_EQ(menu.size(), 4u);
  tray->choose("open");
  settle();
  EXPECT_TRUE(shown());
  EXPECT_EQ(plugin->methods().back(), "focus");
}

TEST_F(TandrelMainTest, AStickerFailureIsLoggedAndTheStartGoesOn) {
  const AppPaths paths = AppPaths::resolve();
  // A regular file under the folder's name makes creating the folder fail, whatever permissions
  // the user running the tests has.
  testing::writeFile(paths.dataDir() / "stickers", "a file where the stickers folder should go");
  tandrelMain(*view, {});
  settle();
  EXPECT_TRUE(shown());
  EXPECT_FALSE(failureDialog());
  const std::string log = todaysLog();
  EXPECT_NE(log.find(" WARNING main: cannot extract stickers"), std::string::npos) << log;
  // A missing start line gives npos, the largest value, so the comparison fails in that case too.
  EXPECT_LT(log.find("Quorvel starting"), log.find("cannot extract stickers"));
}

TEST_F(TandrelMainTest, AFailedStartShowsTheErrorAndEndsWithStatusOne) {
  const std::string blocker = (dir / "blocker").string();
  testing::writeFile(blocker, "a file where the data folder should go");
  const auto dataDir = dir / "data" / "app_tests";
  testing::writeFile(dataDir / "logs", "a file where the log folder should go");
  // An empty message accepts any text that is not empty, while the secondary text is compared
  // exactly. Only the third case gets as far as a known log folder, so only there does the dialog
  // name one.
  const struct {
    const char* name;
    std::optional<std::string> home;
    std::optional<std::string> dataHome;
    std::string message;
    std::string secondary;
  } cases[] = {
      {"no home folder", std::nullopt, std::nullopt, "Unable to get application support directory",
       ""},
      {"data folder cannot be made", dir.path().string(), blocker, "", ""},
      {"log folder cannot be made", dir.path().string(), (dir / "data").string(), "",
       currentTexts().logFolder() + ": " + (dataDir / "logs").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv homeVar("HOME", c.home);
    ScopedEnv dataVar("XDG_DATA_HOME", c.dataHome);
    plugin->calls.clear();
    exitStatus.reset();
    tandrelMain(*view, {});
    settle();

    Gtk::MessageDialog* dialog = failureDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->get_title(), "Quorvel");
    const std::string text = dialog->property_text().get_value().raw();
    EXPECT_FALSE(text.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(text, c.message);
    }
    EXPECT_EQ(dialog->property_secondary_text().get_value().raw(), c.secondary);
    EXPECT_TRUE(plugin->calls.empty()) << "the window was configured after a failed start";
    EXPECT_FALSE(exitStatus.has_value()) << "ended before the user saw the message";

    // The answer to the dialog ends the program. It also hides the dialog, so the next case finds
    // its own.
    dialog->response(Gtk::RESPONSE_CLOSE);
    settle();
    EXPECT_EQ(exitStatus, 1);
    EXPECT_EQ(failureDialog(), nullptr);
  }
}

TEST_F(TandrelMainTest, AFailureWhileConfiguringTheWindowIsReportedAndLogged) {
  // Logging already runs when this call fails, unlike in the failed starts above, so the error
  // also lands in last_error.txt.
  plugin->failOn = "setSize";
  tandrelMain(*view, {});
  settle();
  Gtk::MessageDialog* dialog = failureDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(dialog->property_text().get_value().find("setSize failed"), std::string::npos);
  const AppPaths paths = AppPaths::resolve();
  EXPECT_EQ(dialog->property_secondary_text().get_value().raw(),
            currentTexts().logFolder() + ": " + paths.logsDir().string());
  EXPECT_NE(testing::readFile(paths.logsDir() / "last_error.txt").find("setSize failed"),
            std::string::npos);
  dialog->response(Gtk::RESPONSE_CLOSE);
  settle();
  EXPECT_EQ(exitStatus, 1);
}

}  // namespace
}  // namespace tandrel
