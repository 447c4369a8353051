/*
 * Feeds a list of projects to the virtual grid: setProjects keeps the list and passes the ids on
 * as keys, and the fill callback looks a card's project up by index in projects_.
 */
#include "app/ui/project_grid.h"

#include "app/ui/project_card.h"

namespace tandrel {

ProjectGrid::ProjectGrid(MakeCard makeCard)
    : VirtualTileGrid(
          VirtualGridShape{.maxTileWidth = 320, .tileHeight = 120, .gap = 12},
          [makeCard = std::move(makeCard)]() -> Gtk::Widget* { return makeCard(); },
          [this](Gtk::Widget& tile, std::size_t index) {
            auto& card = static_cast<ProjectCard&>(tile);
            // A card that already shows an equal project is left alone, so its age text isn't
            // recounted either.
            if (!(card.project() == projects_[index])) card.setProject(projects_[index]);
          }) {
  set_name("project-grid");
}

ProjectGrid::~ProjectGrid() = default;

void ProjectGrid::setProjects(std::vector<Project> projects) {
  projects_ = std::move(projects);
  std::vector<std::string> ids;
  ids.reserve(projects_.size());
  for (const auto& project : projects_) ids.push_back(project.id);
  // The keys go last: the fill callback indexes projects_, so the list has to match them by then.
  setKeys(std::move(ids));
}

std::map<std::string, ProjectCard*> ProjectGrid::shownCards() const {
  std::map<std::string, ProjectCard*> cards;
  for (const auto& [id, tile] : shownTiles()) cards.emplace(id, static_cast<ProjectCard*>(tile));
  return cards;
}

}  // namespace tandrel
