#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "app/listener_list.h"

namespace tandrel {

class Container;

// The frame around every routed page: the navigation rail and the page.
// One shell lives for the whole run; each navigation hands it the new
// location and page.
class HomeShell : public Gtk::Box {
 public:
  using Navigate = std::function<void(const std::string& location)>;

  HomeShell(tandrel::Container& container, Navigate go);
  ~HomeShell() override;

  // Shows the page (managed; the shell owns it) for the location. A location
  // other than the previous one is written as the last route, except the
  // first one shown.
  void show(const std::string& location, Gtk::Widget* page);
  const std::string& location() const { return location_; }

 private:
  void buildRail();
  void routeRequested();
  void offerRestoredRoute();

  tandrel::Container& container_;
  Navigate go_;
  std::string location_;
  bool shownOnce_ = false;
  bool restoredOffered_ = false;
  int activeJobs_ = 0;
  Gtk::Box rail_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box pageSlot_{Gtk::ORIENTATION_VERTICAL};
  Subscription activeJobsChanged_;
  Subscription pendingRoute_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
