#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/job_views_model.h"
#include "core/listener_list.h"

// Job-aware views that other screens embed under a subject; each rebuilds on
// every change of the job queue.

namespace tandrel {

class Container;

// The compact rows of a subject's queued, running and failed jobs; an empty
// zero-size box when there is none.
class JobStrip : public Gtk::Box {
 public:
  JobStrip(tandrel::Container& container, std::string ownerKey,
           std::optional<std::set<JobKind>> kinds = std::nullopt);

 private:
  void rebuild();
  tandrel::Container& container_;
  std::string ownerKey_;
  std::optional<std::set<JobKind>> kinds_;
  Subscription queueChanged_;
};

// The next step of a project without a reel: import, transcribe, make clips.
class ProjectFirstStepsBanner : public Gtk::Box {
 public:
  struct Actions {
    std::function<void()> importVideo;
    std::function<void(const std::vector<MediaAsset>&)> transcribe;
    std::function<void(const MediaAsset&)> makeClips;
  };
  // The project's state; jobsOf is filled from the queue.
  ProjectFirstStepsBanner(tandrel::Container& container, Actions actions);
  void setProject(FirstStepsInput project);

 private:
  void rebuild();
  tandrel::Container& container_;
  Actions actions_;
  FirstStepsInput project_;
  Subscription queueChanged_;
};

}  // namespace tandrel
