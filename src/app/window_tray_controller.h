#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tray_client.h"
#include "app/window_manager_client.h"

namespace tandrel {

// Keeps the application reachable while its window is hidden: owns the tray
// icon and menu, hears the window's close requests and decides between
// hiding to the tray and quitting. Main thread only; lives for the run.
class WindowTrayController {
 public:
  struct Actions {
    // Ends the run's session (lock, running programs, log); called first by quit().
    std::function<void()> endSession;
    // Whether "close_to_tray" is on now.
    std::function<bool()> closeToTray;
    // Asks the shell for the upload schedule.
    std::function<void()> openSchedule;
  };

  WindowTrayController(Messenger& messenger, std::string iconPath, Actions actions);
  ~WindowTrayController();
  WindowTrayController(const WindowTrayController&) = delete;
  WindowTrayController& operator=(const WindowTrayController&) = delete;

  // Sets the tray icon and menu (a failure is logged as "tray unavailable"
  // and leaves trayAvailable() false), then listens to the window and makes
  // its close button a close event.
  void setUp();
  bool trayAvailable() const { return trayAvailable_; }

  // Rebuilds the menu with the labels of currentTexts(); does nothing before
  // the tray is set up.
  void rebuildMenu();
  const std::vector<TrayMenuItem>& menu() const { return menu_; }

  // Restores the window when minimised, shows and focuses it.
  void showWindow();
  void hideWindow();
  // Ends the session, lets the window close, removes the tray icon and
  // destroys the window, which ends the application. The run that owns this
  // controller ends with the window's view, so this controller may be gone
  // when quit() returns; callers hold no reference to it across the call.
  void quit();

 private:
  void buildMenu();
  void onTrayEvent(const std::string& method, const nlohmann::json& arguments);
  void onWindowEvent(const std::string& eventName);
  void runMenuAction(const std::string& key);
  // Guards against a tray host that went away after set-up: hiding the
  // window then would leave no way back.
  bool trayHostPresent();

  std::string iconPath_;
  Actions actions_;
  WindowManagerClient window_;
  TrayClient tray_;
  std::vector<TrayMenuItem> menu_;
  bool trayAvailable_ = false;
  bool quitting_ = false;
  int windowListener_ = 0;
  int textsListener_ = 0;
};

}  // namespace tandrel
