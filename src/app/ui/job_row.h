#pragma once

#include <gtkmm/box.h>

#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "app/job_row_model.h"
#include "core/job.h"

namespace tandrel {

class JobQueue;
class LinearProgress;

// One job as a list entry: state icon, title, status line, progress while
// running, and the actions its state allows, which call the queue.
class JobRow : public Gtk::Box {
 public:
  JobRow(const Job& job, bool compact, std::shared_ptr<JobQueue> queue);

  const std::string& jobId() const { return jobId_; }
  // Shows a newer state of the same job in place (status, progress,
  // percentage) when its icon and actions stay the same; false otherwise,
  // and then nothing changed.
  bool update(const Job& job);

 private:
  std::string jobId_;
  JobRowModel model_;
  Gtk::Label* title_ = nullptr;
  Gtk::Label* status_ = nullptr;
  LinearProgress* progress_ = nullptr;
  Gtk::Label* percent_ = nullptr;
};

}  // namespace tandrel
