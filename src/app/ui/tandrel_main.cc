#include "app/tandrel_main.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/ui/startup_failure_dialog.h"
#include "app/window_manager_client.h"
#include "app/window_options.h"
#include "core/app_failure.h"
#include "core/app_paths.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "platform/ui/tandrel_view.h"

namespace tandrel {
namespace {

// What the steps of the start-up have produced so far.
struct Startup {
  std::vector<std::string> arguments;
  std::optional<AppPaths> paths;
  bool logging = false;

  bool hidden() const {
    return std::find(arguments.begin(), arguments.end(), "--hidden") != arguments.end();
  }
};

// Resolving the paths also creates the data folder.
void prepareFoldersAndLog(Startup& startup) {
  startup.paths = AppPaths::resolve();
  setUpFileLogging(startup.paths->logsDir());
  startup.logging = true;
  logger("main").info("Quorvel starting, data dir " + startup.paths->dataDir().string());
}

void failStartup(TandrelView& view, const Startup& startup, const std::exception_ptr& error) {
  const std::string message = userMessageOf(error);
  if (startup.logging) {
    logger("Uncaught").severe("Start-up failed", error, captureStackTrace());
    flushLogFile();
  } else {
    g_printerr("Quorvel could not start: %s\n", message.c_str());
  }
  std::optional<std::filesystem::path> logsDir;
  if (startup.paths) logsDir = startup.paths->logsDir();
  showStartupFailureDialog(view.window(), message, logsDir, [&view, alive = view.lifeToken()] {
    if (!alive.expired()) view.requestExit(1);
  });
}

// Applies the window options from the main loop, without holding up the
// rest of the start-up; a failure there still ends in the failure dialog,
// since the window has not been shown.
void configureWindow(TandrelView& view, const Startup& startup) {
  auto window = std::make_shared<WindowManagerClient>(view.messenger());
  window->ensureInitialized();
  postToMain([&view, alive = view.lifeToken(), window, startup] {
    if (alive.expired()) return;
    try {
      applyWindowOptions(*window, WindowOptions{}, [&] {
        if (!startup.hidden()) showWindow(*window);
      });
    } catch (...) {
      failStartup(view, startup, std::current_exception());
    }
  });
}

}  // namespace

void tandrelMain(TandrelView& view, std::vector<std::string> arguments) {
  Startup startup;
  startup.arguments = std::move(arguments);
  try {
    prepareFoldersAndLog(startup);
    configureWindow(view, startup);
  } catch (...) {
    failStartup(view, startup, std::current_exception());
  }
}

}  // namespace tandrel
