#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <string>

#include "core/listener_list.h"

namespace tandrel {

class AppGate;
class Container;
class HomeShell;
class Messenger;

// The root view: applies the chosen language (texts, direction) and hosts
// the router behind the start-up gate. Changing the language rebuilds the
// content and keeps the location.
class AppRoot : public Gtk::Box {
 public:
  // messenger: the runner's plug-in channels, for the set-up stage's file
  // choosers; without one those calls fail as plug-ins that are missing.
  explicit AppRoot(tandrel::Container& container, Messenger* messenger = nullptr);
  ~AppRoot() override;

  // Replaces the current location; a location no route matches shows the
  // error page. While a start-up stage shows, only the location is kept and
  // its page is built when the gate opens.
  void go(const std::string& location);
  const std::string& location() const { return location_; }
  tandrel::Container& container() { return container_; }
  AppGate& gate() { return *gate_; }
  HomeShell& shell() { return *shell_; }

 private:
  void applyLanguage(const std::string& locale);
  void showLocation();

  tandrel::Container& container_;
  std::unique_ptr<Messenger> unconnected_;
  std::string location_;
  HomeShell* shell_ = nullptr;
  AppGate* gate_ = nullptr;
  Subscription localeChanged_;
  // Keeps the battery hold of render jobs alive while the application runs.
  Subscription batteryRenderHold_;
};

}  // namespace tandrel
