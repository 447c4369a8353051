#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/ui/virtual_tile_grid.h"
#include "core/db/row_records.h"

namespace tandrel {

class ProjectCard;

// The project list's scrolling grid of ProjectCards: as many columns as fit
// at most 320 px wide, 12 px apart, rows of 120 px 12 px apart. Virtual:
// only the cards of the rows in view exist; scrolling moves and refills
// them, and a new list updates the cards whose project changed and moves the
// others. Main thread.
class ProjectGrid : public VirtualTileGrid {
 public:
  using MakeCard = std::function<ProjectCard*()>;
  explicit ProjectGrid(MakeCard makeCard);
  ~ProjectGrid() override;

  void setProjects(std::vector<Project> projects);
  const std::vector<Project>& projects() const { return projects_; }
  // The cards that exist now, by project id.
  std::map<std::string, ProjectCard*> shownCards() const;
  // Cards made since construction.
  int cardsMade() const { return tilesMade(); }

 private:
  std::vector<Project> projects_;
};

}  // namespace tandrel
