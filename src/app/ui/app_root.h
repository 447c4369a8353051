#pragma once

#include <gtkmm/box.h>

#include <string>

#include "app/listener_list.h"

namespace tandrel {

class Container;
class HomeShell;

// The root view: applies the chosen language (texts, direction) and hosts
// the router. Changing the language rebuilds the content and keeps the
// location.
class AppRoot : public Gtk::Box {
 public:
  explicit AppRoot(tandrel::Container& container);

  // Replaces the current location; a location no route matches shows the
  // error page.
  void go(const std::string& location);
  const std::string& location() const { return location_; }

 private:
  void applyLanguage(const std::string& locale);
  void showLocation();

  tandrel::Container& container_;
  std::string location_;
  HomeShell* shell_ = nullptr;
  Subscription localeChanged_;
  // Keeps the battery hold of render jobs alive while the application runs.
  Subscription batteryRenderHold_;
};

}  // namespace tandrel
