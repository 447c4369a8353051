/*
 * Drives the system tray over a message channel: calls go out as named methods with JSON
 * arguments, and incoming ones reach a single listener.
 */
#include "app/tray_client.h"

#include <nlohmann/json.hpp>

namespace tandrel {

using nlohmann::json;

TrayClient::TrayClient(Messenger& messenger) : channel_(messenger, channels::kTray) {}

TrayClient::~TrayClient() = default;

void TrayClient::setIcon(const std::string& iconPath, int iconSize) {
  channel_.invoke("setIcon", {{"iconPath", iconPath},
                              {"iconSize", iconSize},
                              {"iconPosition", "left"},
                              {"isTemplate", false}});
}

// Writes the assigned ids back into `items`, so the caller can match a later click to its item.
// Numbering continues across menus: if three items take n to n+2, the next menu starts at n+3, and
// ids of a replaced menu do not recur.
void TrayClient::setMenu(std::vector<TrayMenuItem>& items) {
  json sent = json::array();
  for (TrayMenuItem& item : items) {
    item.id = nextId_++;
    sent.push_back({{"id", item.id},
                    {"key", item.key},
                    {"type", item.type},
                    {"label", item.label},
                    {"disabled", item.disabled},
                    {"checked", false}});
  }
  channel_.invoke("setContextMenu", {{"items", sent}});
}

void TrayClient::popUpMenu() { channel_.invoke("popUpContextMenu"); }
void TrayClient::destroy() { channel_.invoke("destroy"); }
bool TrayClient::isAvailable() { return channel_.invoke("isAvailable").get<bool>(); }

void TrayClient::setListener(Listener listener) {
  // An empty listener removes the handler, as calling an empty std::function would throw.
  if (!listener) return channel_.setMethodCallHandler(nullptr);
  channel_.setMethodCallHandler(
      [listener = std::move(listener)](const std::string& method, const json& arguments) {
        listener(method, arguments);
        return json();
      });
}

}  // namespace tandrel
