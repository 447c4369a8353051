#include "app/ui/project_grid.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/layout.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/ui/project_card.h"

namespace tandrel {
namespace {

constexpr double kMaxColumnWidth = 320;
constexpr int kGridGap = 12;
constexpr int kCardHeight = 120;

}  // namespace

ProjectGridGeometry ProjectGridGeometry::of(int width, std::size_t count) {
  ProjectGridGeometry g;
  const double usable = std::max(width, 1);
  g.columns = std::max(1, static_cast<int>(std::ceil(usable / (kMaxColumnWidth + kGridGap))));
  g.columnWidth = std::max(0.0, (usable - kGridGap * (g.columns - 1)) / g.columns);
  g.rows = static_cast<int>((count + g.columns - 1) / g.columns);
  g.height = g.rows == 0 ? 0 : g.rows * kCardHeight + (g.rows - 1) * kGridGap;
  return g;
}

std::pair<std::size_t, std::size_t> ProjectGridGeometry::visibleRange(double top, double bottom,
                                                                      std::size_t count) const {
  const double pitch = kCardHeight + kGridGap;
  const auto firstRow = static_cast<std::size_t>(std::max(0.0, std::floor(top / pitch)));
  const auto endRow = static_cast<std::size_t>(std::max(0.0, std::ceil(bottom / pitch)));
  const auto first = std::min(count, firstRow * columns);
  const auto end = std::min(count, endRow * columns);
  return {first, std::max(first, end)};
}

// Lays the cards out before GTK allocates them, so a new width places every
// card in the same pass.
class ProjectGrid::Area : public Gtk::Layout {
 public:
  explicit Area(ProjectGrid& grid) : grid_(grid) {}

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override {
    grid_.relayout(allocation.get_width());
    Gtk::Layout::on_size_allocate(allocation);
  }

 private:
  ProjectGrid& grid_;
};

ProjectGrid::ProjectGrid(MakeCard makeCard) : makeCard_(std::move(makeCard)) {
  set_name("project-grid");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  area_ = Gtk::make_managed<Area>(*this);
  add(*area_);
  area_->get_vadjustment()->signal_value_changed().connect([this] { relayout(width_); });
  area_->show();
}

ProjectGrid::~ProjectGrid() = default;

void ProjectGrid::setProjects(std::vector<Project> projects) {
  projects_ = std::move(projects);
  relayout(width_);
}

void ProjectGrid::relayout(int width) {
  width_ = width;
  if (width_ <= 0) return;
  const auto geometry = ProjectGridGeometry::of(width_, projects_.size());
  if (static_cast<int>(area_->property_height()) != geometry.height ||
      static_cast<int>(area_->property_width()) != width_) {
    area_->set_size(width_, geometry.height);
  }
  const auto adjustment = area_->get_vadjustment();
  const double top = adjustment->get_value();
  const double page = std::max(adjustment->get_page_size(), double(get_allocated_height()));
  const auto [first, end] = geometry.visibleRange(top, top + page, projects_.size());

  std::set<std::string> wanted;
  for (auto i = first; i < end; ++i) wanted.insert(projects_[i].id);
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (wanted.count(it->first) != 0) {
      ++it;
      continue;
    }
    it->second->hide();
    spare_.push_back(it->second);
    it = shown_.erase(it);
  }
  const int cardWidth = static_cast<int>(std::floor(geometry.columnWidth));
  for (auto i = first; i < end; ++i) {
    const Project& project = projects_[i];
    ProjectCard* card = nullptr;
    if (auto it = shown_.find(project.id); it != shown_.end()) {
      card = it->second;
      if (!(card->project() == project)) card->setProject(project);
    } else {
      if (!spare_.empty()) {
        card = spare_.back();
        spare_.pop_back();
      } else {
        card = makeCard_();
        ++made_;
        area_->put(*card, 0, 0);
      }
      card->setProject(project);
      shown_.emplace(project.id, card);
    }
    const int column = static_cast<int>(i % geometry.columns);
    const int row = static_cast<int>(i / geometry.columns);
    const Placement want{static_cast<int>(std::lround(column * (geometry.columnWidth + kGridGap))),
                         row * (kCardHeight + kGridGap), cardWidth};
    auto& at = placed_[card];
    if (at.width != want.width) card->set_size_request(want.width, kCardHeight);
    if (at.x != want.x || at.y != want.y) area_->move(*card, want.x, want.y);
    at = want;
    if (!card->get_visible()) card->show();
  }
}

}  // namespace tandrel
