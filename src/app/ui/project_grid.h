#pragma once

#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/db/row_records.h"

namespace tandrel {

class ProjectCard;

// Where the cards of the project grid lie: as many columns as fit at most
// 320 px wide, 12 px apart, rows of 120 px 12 px apart.
struct ProjectGridGeometry {
  int columns = 1;
  double columnWidth = 0;
  int rows = 0;
  int height = 0;
  static ProjectGridGeometry of(int width, std::size_t count);
  // The first and one past the last index whose row meets [top, bottom).
  std::pair<std::size_t, std::size_t> visibleRange(double top, double bottom,
                                                   std::size_t count) const;
};

// The project list's scrolling grid of ProjectCards. Virtual: only the
// cards of the rows in view exist; scrolling moves and refills them, and a
// new list updates the cards whose project changed and moves the others.
// Main thread.
class ProjectGrid : public Gtk::ScrolledWindow {
 public:
  using MakeCard = std::function<ProjectCard*()>;
  explicit ProjectGrid(MakeCard makeCard);
  ~ProjectGrid() override;

  void setProjects(std::vector<Project> projects);
  const std::vector<Project>& projects() const { return projects_; }
  // The cards that exist now, by project id.
  const std::map<std::string, ProjectCard*>& shownCards() const { return shown_; }
  // Cards made since construction.
  int cardsMade() const { return made_; }

 private:
  class Area;
  void relayout(int width);

  MakeCard makeCard_;
  Area* area_ = nullptr;
  std::vector<Project> projects_;
  std::map<std::string, ProjectCard*> shown_;
  std::vector<ProjectCard*> spare_;
  // Each shown card's position and width, to move only what moved.
  struct Placement {
    int x = -1;
    int y = -1;
    int width = -1;
  };
  std::map<ProjectCard*, Placement> placed_;
  int width_ = 0;
  int made_ = 0;
};

}  // namespace tandrel
