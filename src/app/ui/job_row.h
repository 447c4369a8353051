#pragma once

#include <gtkmm/box.h>

#include <memory>

#include "core/job.h"

namespace tandrel {

class JobQueue;

// One job as a list entry: state icon, title, status line, progress while
// running, and the actions its state allows, which call the queue.
class JobRow : public Gtk::Box {
 public:
  JobRow(const Job& job, bool compact, std::shared_ptr<JobQueue> queue);
};

}  // namespace tandrel
