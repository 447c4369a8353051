/*
 * Defines the shell's shared providers. The paths, the messenger and the database have no default
 * and must be overridden before they are read, while the others start with an empty or inert
 * value.
 */
#include "core/app_providers.h"

namespace tandrel {

const Provider<AppPaths> appPathsProvider =
    Provider<AppPaths>::mustBeOverridden("appPathsProvider");

const Provider<Messenger*> messengerProvider =
    Provider<Messenger*>::mustBeOverridden("messengerProvider");
const Provider<std::shared_ptr<AppDatabase>> databaseProvider =
    Provider<std::shared_ptr<AppDatabase>>::mustBeOverridden("databaseProvider");

const Provider<std::map<std::string, std::string>> initialSettingsProvider{
    "initialSettingsProvider", [](ProviderRef&) { return std::map<std::string, std::string>{}; }};

// The default wraps a lambda that does nothing; an empty std::function would throw
// std::bad_function_call when called.
const Provider<ShowWindowAction> showWindowActionProvider{
    "showWindowActionProvider", [](ProviderRef&) { return ShowWindowAction([] {}); }};

const Provider<std::optional<std::string>> restoredRouteProvider{
    "restoredRouteProvider", [](ProviderRef&) { return std::optional<std::string>(); }};

const Provider<std::shared_ptr<RouteRequestNotifier>> pendingRouteProvider{
    "pendingRouteProvider", [](ProviderRef&) { return std::make_shared<RouteRequestNotifier>(); }};

}  // namespace tandrel
