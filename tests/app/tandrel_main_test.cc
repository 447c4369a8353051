#include "app/tandrel_main.h"

#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "core/app_paths.h"
#include "core/logging.h"
#include "fake_window_plugin.h"
#include "l10n/current_texts.h"
#include "platform/ui/tandrel_view.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"

namespace tandrel {
namespace {

using testing::ScopedEnv;
using testing::settle;

class TandrelMainTest : public ::testing::Test {
 protected:
  TandrelMainTest() {
    view = TandrelView::create(TandrelProject{}, nullptr);
    window.add(*view);
    view->setExitHandler([this](int status) { exitStatus = status; });
    plugin = std::make_unique<testing::FakeWindowPlugin>(view->messenger());
  }
  void TearDown() override {
    shutDownFileLogging();
    for (Gtk::Window* w : testing::toplevelWindows()) {
      if (dynamic_cast<Gtk::MessageDialog*>(w)) w->hide();
    }
  }

  Gtk::MessageDialog* failureDialog() {
    for (Gtk::Window* w : testing::toplevelWindows()) {
      if (auto* dialog = dynamic_cast<Gtk::MessageDialog*>(w); dialog && dialog->get_visible()) {
        return dialog;
      }
    }
    return nullptr;
  }

  testing::TempDir dir;
  ScopedEnv home{"HOME", dir.path().string()};
  ScopedEnv dataHome{"XDG_DATA_HOME", (dir / "data").string()};
  testing::GtkReady gtk;
  Gtk::Window window;
  TandrelView* view = nullptr;
  std::unique_ptr<testing::FakeWindowPlugin> plugin;
  std::optional<int> exitStatus;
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

TEST_F(TandrelMainTest, ShowsAndFocusesTheWindowUnlessHidden) {
  const struct {
    std::vector<std::string> arguments;
    bool shown;
  } cases[] = {
      {{}, true},           {{"--hidden"}, false},  {{"file.mp4", "--hidden"}, false},
      {{"--Hidden"}, true}, {{"--hidden=1"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    plugin->calls.clear();
    tandrelMain(*view, c.arguments);
    settle();
    shutDownFileLogging();
    const auto methods = plugin->methods();
    ASSERT_FALSE(methods.empty());
    EXPECT_EQ(methods.front(), "ensureInitialized");
    EXPECT_NE(std::find(methods.begin(), methods.end(), "setTitle"), methods.end());
    const bool shown = std::find(methods.begin(), methods.end(), "show") != methods.end();
    EXPECT_EQ(shown, c.shown);
    if (c.shown) {
      EXPECT_EQ(methods.back(), "focus");
    }
  }
}

TEST_F(TandrelMainTest, AFailedStartShowsTheErrorAndEndsWithStatusOne) {
  const std::string blocker = (dir / "blocker").string();
  testing::writeFile(blocker, "a file where the data folder should go");
  const auto dataDir = dir / "data" / "app_tests";
  testing::writeFile(dataDir / "logs", "a file where the log folder should go");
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

    dialog->response(Gtk::RESPONSE_CLOSE);
    settle();
    EXPECT_EQ(exitStatus, 1);
    EXPECT_EQ(failureDialog(), nullptr);
  }
}

TEST_F(TandrelMainTest, AFailureWhileConfiguringTheWindowIsReportedAndLogged) {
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
