#pragma once

#include <gtkmm/box.h>

#include <memory>

#include "core/listener_list.h"

namespace tandrel {

class Container;

// The list of every job, newest first, with the clear-finished action.
// Rebuilds on every change of the queue.
class JobsScreen : public Gtk::Box {
 public:
  explicit JobsScreen(tandrel::Container& container);

 private:
  void rebuild();
  tandrel::Container& container_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  Subscription queueChanged_;
};

// The render jobs in progress (queued, running or failed) above the export
// history.
class ExportsScreen : public Gtk::Box {
 public:
  explicit ExportsScreen(tandrel::Container& container);

 private:
  void rebuildJobs();
  tandrel::Container& container_;
  Gtk::Box jobs_{Gtk::ORIENTATION_VERTICAL};
  Subscription queueChanged_;
  Subscription history_;
};

}  // namespace tandrel
