#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/method_channel.h"

namespace tandrel {

// One entry of the tray menu; a separator has no key and no label.
struct TrayMenuItem {
  std::string key;
  std::string type = "normal";  // "normal" or "separator"
  std::string label;
  bool disabled = false;
  int id = 0;  // given by TrayClient::setMenu

  bool operator==(const TrayMenuItem&) const = default;
};

// Events the tray plug-in sends on its channel.
namespace tray_event {
inline constexpr const char* kMouseDown = "onTrayIconMouseDown";
inline constexpr const char* kRightMouseDown = "onTrayIconRightMouseDown";
inline constexpr const char* kMouseUp = "onTrayIconMouseUp";
inline constexpr const char* kMenuItemClick = "onTrayMenuItemClick";  // {"id": int}
}  // namespace tray_event

// The application's side of the tray channel. Calls fail with
// PlatformException; "unavailable" means no tray host is running.
class TrayClient {
 public:
  explicit TrayClient(Messenger& messenger);
  ~TrayClient();
  TrayClient(const TrayClient&) = delete;
  TrayClient& operator=(const TrayClient&) = delete;

  void setIcon(const std::string& iconPath, int iconSize);
  // Gives each item a fresh id from this client's counter, then sends them.
  void setMenu(std::vector<TrayMenuItem>& items);
  void popUpMenu();
  void destroy();
  // Whether a tray host is present now.
  bool isAvailable();

  // Receives every tray event (name, arguments); one listener at a time.
  using Listener = std::function<void(const std::string& method, const nlohmann::json& arguments)>;
  void setListener(Listener listener);

 private:
  MethodChannel channel_;
  int nextId_ = 1;
};

}  // namespace tandrel
