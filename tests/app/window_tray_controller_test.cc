/*
 * Checks how WindowTrayController ties together the window, the tray icon with its menu, and the
 * application's actions. Fake window and tray plugins share one Messenger with the controller and
 * log its calls, while the actions append to events. A test calls setUp() first, then plays a menu
 * choice, a language change or a window event, and reads the logs.
 */
#include "app/window_tray_controller.h"

#include <gtest/gtest.h>

#include "fake_tray_plugin.h"
#include "fake_window_plugin.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

class WindowTrayControllerTest : public ::testing::Test {
 protected:
  // The current texts are shared beyond this fixture, so the constructor chooses English for the
  // expected labels and the destructor sets "id" again for whatever runs next.
  WindowTrayControllerTest() { setCurrentTexts(AppLocalizations::forLocale("en")); }
  ~WindowTrayControllerTest() override { setCurrentTexts(AppLocalizations::forLocale("id")); }

  // The actions capture the fixture, so the controller must not outlive it. The setting is read
  // through a callback rather than passed as a value.
  std::unique_ptr<WindowTrayController> makeController() {
    return std::make_unique<WindowTrayController>(
        messenger, "/icons/tray_icon.png",
        WindowTrayController::Actions{
            .endSession = [this] { events.push_back("endSession"); },
            .closeToTray = [this] { return closeToTray; },
            .openSchedule = [this] { events.push_back("openSchedule"); },
        });
  }
  // Sends straight to the application side, as the platform would, without going through the fake
  // window plugin.
  void sendWindowEvent(const char* name) {
    messenger.send(ChannelSide::application, channels::kWindowManager, "onEvent",
                   {{"eventName", name}});
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> all;
    for (const auto& item : tray.menu()) all.push_back(item.at("label"));
    return all;
  }

  // Declared before the plugins because they take it when they are built; it is also destroyed
  // after them.
  Messenger messenger;
  testing::FakeWindowPlugin window{messenger};
  testing::FakeTrayPlugin tray{messenger};
  std::vector<std::string> events;
  bool closeToTray = true;
};

TEST_F(WindowTrayControllerTest, SetsUpTheIconAndTheMenuInTheChosenLanguage) {
  auto controller = makeController();
  controller->setUp();
  ASSERT_TRUE(controller->trayAvailable());
  ASSERT_EQ(tray.calls.at(1).first, "setIcon");
  EXPECT_EQ(tray.calls.at(1).second.at("iconPath"), "/icons/tray_icon.png");
  EXPECT_EQ(tray.calls.at(1).second.at("iconSize"), 18);
  // Held as a copy, so the old Quit id can still be read after the language change has replaced
  // the tray's menu.
  const auto menu = tray.menu();
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[2].at("type"), "separator");
  EXPECT_TRUE(menu[2].at("disabled"));
  // The separator is an entry too, with an empty label, so it takes the third place.
  EXPECT_EQ(labels(), (std::vector<std::string>{"Open Quorvel", "Upload schedule", "", "Quit"}));
  EXPECT_EQ(window.calls.back().first, "setPreventClose");
  EXPECT_EQ(window.calls.back().second.at("isPreventClose"), true);

  // A change of language rebuilds the menu with new ids; old ids do nothing.
  const int oldQuitId = menu[3].at("id");
  // Changing the texts is enough to rebuild the menu; the test makes no call on the controller.
  setCurrentTexts(AppLocalizations::forLocale("id"));
  EXPECT_EQ(labels(), (std::vector<std::string>{"Buka Quorvel", "Jadwal upload", "", "Keluar"}));
  messenger.send(ChannelSide::application, channels::kTray, "onTrayMenuItemClick",
                 {{"id", oldQuitId}});
  EXPECT_TRUE(events.empty());
}

TEST_F(WindowTrayControllerTest, TheMenuEntriesShowTheWindowOpenTheScheduleAndQuit) {
  auto controller = makeController();
  controller->setUp();
  // Drops the calls made by setUp(), so that the exact lists below hold just what the menu choice
  // caused.
  window.calls.clear();
  tray.choose("open");
  EXPECT_EQ(window.methods(), (std::vector<std::string>{"isMinimized", "show", "focus"}));
  EXPECT_TRUE(events.empty());

  window.calls.clear();
  tray.choose("schedule");
  EXPECT_EQ(window.methods(), (std::vector<std::string>{"isMinimized", "show", "focus"}));
  EXPECT_EQ(events, std::vector<std::string>{"openSchedule"});

  window.calls.clear();
  tray.choose("quit");
  EXPECT_EQ(events.back(), "endSession");
  // Close prevention is lifted before the window is destroyed.
  EXPECT_EQ(window.methods(), (std::vector<std::string>{"setPreventClose", "destroy"}));
  EXPECT_EQ(window.calls.front().second.at("isPreventClose"), false);
  EXPECT_EQ(tray.methods().back(), "destroy");
}

// Closing hides to the tray only when the setting is on and a tray host is
// there now; otherwise it quits, so the window never hides out of reach.
TEST_F(WindowTrayControllerTest, ClosingHidesToTheTrayOrQuits) {
  const struct {
    const char* name;
    bool closeToTray;
    bool trayAtSetUp;
    bool trayAtClose;
    bool hides;
  } cases[] = {
      {"setting on, tray", true, true, true, true},
      {"setting off, tray", false, true, true, false},
      {"setting on, no tray", true, false, false, false},
      {"setting on, tray host gone", true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    closeToTray = c.closeToTray;
    tray.available = c.trayAtSetUp;
    // Each pass gets a fresh controller, and the one before it is gone by then, so a single
    // controller answers the events. Tray availability is set once before setUp() and again before
    // the close.
    auto controller = makeController();
    controller->setUp();
    tray.available = c.trayAtClose;
    window.calls.clear();
    sendWindowEvent(window_event::kClose);
    sendWindowEvent(window_event::kMinimize);  // ignored
    if (c.hides) {
      // The exact match also shows that the minimise event caused no further window call.
      EXPECT_EQ(window.methods(), std::vector<std::string>{"hide"});
      EXPECT_TRUE(events.empty());
    } else {
      EXPECT_EQ(window.methods().back(), "destroy");
      // The session is ended exactly once, whether the setting or the lack of a tray host led to
      // quitting.
      EXPECT_EQ(events, std::vector<std::string>{"endSession"});
    }
  }
}

}  // namespace
}  // namespace tandrel
