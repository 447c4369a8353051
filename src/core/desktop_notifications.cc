#include "core/desktop_notifications.h"

#include <nlohmann/json.hpp>

#include "core/logging.h"
#include "core/method_channel.h"

namespace tandrel {

void DesktopNotifications::show(const std::string& title, const std::string& body) const {
  if (!messenger_) return;
  try {
    MethodChannel(*messenger_, channels::kNotifications)
        .invoke("show", {{"title", title}, {"body", body}});
  } catch (const PlatformException& error) {
    // Unavailable notifications are not a fault of the caller.
    const bool unavailable = error.code() == "unimplemented" || error.code() == "missing_plugin";
    logger("DesktopNotifications")
        .log(unavailable ? log_level::kFine : log_level::kWarning,
             "notification not shown: " + std::string(error.what()));
  }
}

}  // namespace tandrel
