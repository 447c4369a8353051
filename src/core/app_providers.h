#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/app_paths.h"
#include "core/notifier.h"
#include "core/provider.h"

// The program-wide providers of the application shell. The start-up gives
// the container the values only it can produce as overrides.

namespace tandrel {

class AppDatabase;
class Messenger;

// Shows and focuses the main window; the call returns before the window is
// shown.
using ShowWindowAction = std::function<void()>;
// A route asked for from outside the view tree (tray, reminders); every
// set() is one request, also when it repeats the previous value.
using RouteRequestNotifier = ValueNotifier<std::optional<std::string>>;

// Fails with "appPathsProvider must be overridden" unless overridden.
extern const Provider<AppPaths> appPathsProvider;
// Fails with "databaseProvider must be overridden" unless overridden.
extern const Provider<std::shared_ptr<AppDatabase>> databaseProvider;
// The settings as loaded before the window opened; empty by default.
extern const Provider<std::map<std::string, std::string>> initialSettingsProvider;
// By default an action that does nothing.
extern const Provider<ShowWindowAction> showWindowActionProvider;
// The route to offer reopening after an unclean exit; none by default.
extern const Provider<std::optional<std::string>> restoredRouteProvider;
// The runner's channels (file chooser and the other plug-ins); fails with
// "messengerProvider must be overridden" unless overridden.
extern const Provider<Messenger*> messengerProvider;
// Holds no request at first.
extern const Provider<std::shared_ptr<RouteRequestNotifier>> pendingRouteProvider;

}  // namespace tandrel
