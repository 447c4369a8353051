#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/ui/message_bar.h"
#include "core/listener_list.h"

namespace tandrel {

class AccountChip;
class AppLocalizations;
class Container;
class PageLayers;
class RailItem;

// The frame around every routed page: the navigation rail and the page,
// under the message bar of the running program. One shell lives for the
// whole run; each navigation hands it the new location and page.
class HomeShell : public Gtk::Box {
 public:
  using Navigate = std::function<void(const std::string& location)>;

  HomeShell(tandrel::Container& container, Navigate go);
  ~HomeShell() override;

  // Shows the page (managed; the shell owns it) for the location. A location
  // other than the previous one is written as the last route when a route
  // matches it, except the first one shown.
  void show(const std::string& location, Gtk::Widget* page);
  // Destroys the shown page (while the start-up gate holds a stage); the
  // location and the rail stay.
  void clearPage();
  const std::string& location() const { return location_; }
  MessageBarHost& messageBarHost() { return host_; }
  // Full-window layers over the rail and the page.
  PageLayers& layers() { return *layers_; }

 private:
  struct Entry {
    std::string path;
    RailItem* item;
    // Whether the location selects the entry.
    bool selectable;
    const std::string& (AppLocalizations::*label)() const;
  };

  void buildRail();
  // Labels, selection and the badge for the current location, texts and
  // job count; the rail's widgets stay.
  void updateRail();
  void routeRequested();
  void offerRestoredRoute();

  tandrel::Container& container_;
  Navigate go_;
  std::string location_;
  bool shownOnce_ = false;
  bool restoredOffered_ = false;
  int activeJobs_ = 0;
  MessageBarHost host_;
  PageLayers* layers_;
  Gtk::Box frame_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box rail_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box pageSlot_{Gtk::ORIENTATION_VERTICAL};
  std::vector<Entry> entries_;
  AccountChip* account_ = nullptr;
  Subscription activeJobsChanged_;
  Subscription pendingRoute_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
