/*
 * Ties the window's close event and the tray's clicks to showing, hiding and ending the
 * application. setUp registers the listeners that feed onWindowEvent and onTrayEvent; menu clicks
 * go on to runMenuAction. trayAvailable_ helps decide whether closing may merely hide the window,
 * and both the close event and the quit entry can end in quit().
 */
#include "app/window_tray_controller.h"

#include <nlohmann/json.hpp>

#include "core/logging.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// Call it inside a catch block only; elsewhere current_exception() is null.
void logFailure(const char* what) { logger("Desktop").warning(what, std::current_exception()); }

}  // namespace

WindowTrayController::WindowTrayController(Messenger& messenger, std::string iconPath,
                                           Actions actions)
    : iconPath_(std::move(iconPath)),
      actions_(std::move(actions)),
      window_(messenger),
      tray_(messenger) {}

WindowTrayController::~WindowTrayController() {
  // The handlers capture this, so they must go before the object does; an id of 0 means there is
  // none to remove.
  if (textsListener_) removeCurrentTextsListener(textsListener_);
  if (windowListener_) window_.removeListener(windowListener_);
  tray_.setListener(nullptr);
}

void WindowTrayController::setUp() {
  try {
    if (!tray_.isAvailable()) throw PlatformException("unavailable", "no tray host is running");
    tray_.setIcon(iconPath_, 18);
    buildMenu();
    tray_.setListener([this](const std::string& method, const nlohmann::json& arguments) {
      onTrayEvent(method, arguments);
    });
    // Reached only once icon, menu and listener are in place; rebuildMenu and the close path rely
    // on that.
    trayAvailable_ = true;
    textsListener_ = addCurrentTextsListener([this] { rebuildMenu(); });
  } catch (...) {
    logFailure("tray unavailable");
  }
  windowListener_ = window_.addListener([this](const std::string& name) { onWindowEvent(name); });
  // The listener comes first: with prevention on, closing only sends the event, so without a
  // listener the close button would do nothing.
  window_.setPreventClose(true);
}

void WindowTrayController::buildMenu() {
  const AppLocalizations& texts = currentTexts();
  std::vector<TrayMenuItem> items = {
      {"open", "normal", texts.trayOpenApp(), false, 0},
      {"schedule", "normal", texts.uploadSchedule(), false, 0},
      {"", "separator", "", true, 0},
      {"quit", "normal", texts.trayQuit(), false, 0},
  };
  tray_.setMenu(items);
  // Stored after setMenu returns, so when it throws menu_ keeps the previous entries for looking
  // up clicks.
  menu_ = std::move(items);
}

void WindowTrayController::rebuildMenu() {
  if (!trayAvailable_) return;
  try {
    buildMenu();
  } catch (...) {
    logFailure("cannot update the tray menu");
  }
}

void WindowTrayController::showWindow() { tandrel::showWindow(window_); }
void WindowTrayController::hideWindow() { window_.hide(); }

bool WindowTrayController::trayHostPresent() {
  try {
    return tray_.isAvailable();
  } catch (...) {
    return false;
  }
}

void WindowTrayController::quit() {
  // A second quit while the first is under way, say from a close event, does nothing.
  if (quitting_) return;
  quitting_ = true;
  if (actions_.endSession) actions_.endSession();
  try {
    window_.setPreventClose(false);
  } catch (...) {
    logFailure("cannot allow closing the window");
  }
  if (trayAvailable_) {
    try {
      tray_.destroy();
    } catch (...) {
      logFailure("cannot remove the tray icon");
    }
  }
  // Last: this controller may not outlive the call.
  window_.destroy();
}

void WindowTrayController::onWindowEvent(const std::string& eventName) {
  if (eventName != window_event::kClose) return;
  try {
    const bool toTray = actions_.closeToTray && actions_.closeToTray();
    // The tray host may have gone since setUp, so it is asked again; a window hidden without one
    // could not be brought back from the tray.
    if (toTray && trayAvailable_ && trayHostPresent()) {
      hideWindow();
    } else {
      quit();
    }
  } catch (...) {
    logFailure("cannot close the window");
  }
}

void WindowTrayController::onTrayEvent(const std::string& method, const nlohmann::json& arguments) {
  try {
    if (method == tray_event::kMouseDown) {
      showWindow();
    } else if (method == tray_event::kRightMouseDown) {
      tray_.popUpMenu();
    } else if (method == tray_event::kMenuItemClick) {
      const int id = arguments.value("id", 0);
      for (const TrayMenuItem& item : menu_) {
        // The separator has an empty key and runs nothing.
        if (item.id == id && !item.key.empty()) return runMenuAction(item.key);
      }
    }
  } catch (...) {
    logFailure("tray action failed");
  }
}

void WindowTrayController::runMenuAction(const std::string& key) {
  if (key == "open") {
    showWindow();
  } else if (key == "schedule") {
    showWindow();
    if (actions_.openSchedule) actions_.openSchedule();
  } else if (key == "quit") {
    quit();
  }
}

}  // namespace tandrel
