// The link plug-in: opens web addresses with the desktop's default
// application for their scheme (GIO's default handler lookup).

#include <gio/gio.h>

#include <nlohmann/json.hpp>

#include "core/open_link.h"
#include "plugins/plugins.h"

namespace tandrel {
namespace {

nlohmann::json handle(const std::string& method, const nlohmann::json& args) {
  if (method != "launch") throw PlatformException("not_implemented", method);
  const auto url = args.at("url").get<std::string>();
  // Checked here too: the channel is the last step before another program.
  if (!isOpenableLink(url)) return false;
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    const std::string message = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    throw PlatformException("launch_failed", message);
  }
  return true;
}

}  // namespace

void registerUrlLauncherPlugin(PluginRegistrar& registrar) {
  registrar.channel(channels::kUrlLauncher).setMethodCallHandler(handle);
}

}  // namespace tandrel
