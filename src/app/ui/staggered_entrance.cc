/*
 * Turns a shared controller value into one item's opacity and vertical offset. setControllerValue
 * recomputes the eased progress and, if it changed, apply sets the child's opacity and queues an
 * allocation, where the offset is added.
 */
#include "app/ui/staggered_entrance.h"

#include <algorithm>
#include <cmath>

#include "controls/easing.h"

namespace tandrel {
namespace {

// Ease-out of the entrance (0, 0, 0.58, 1).
constexpr CubicCurve kEntranceCurve{0, 0, 0.58, 1};

}  // namespace

StaggeredEntrance::StaggeredEntrance(int index) : index_(index) {}

double StaggeredEntrance::progressAt(int index, double controllerValue) {
  // Item 3 runs from 0.18 to 0.58; from item 10 on, all run from 0.6 to 1, so late items still
  // finish.
  const double start = std::clamp(index * 0.06, 0.0, 0.6);
  const double end = std::clamp(start + 0.4, 0.0, 1.0);
  const double t = std::clamp((controllerValue - start) / (end - start), 0.0, 1.0);
  return kEntranceCurve.transform(t);
}

void StaggeredEntrance::setControllerValue(double value) {
  const double progress = progressAt(index_, value);
  if (progress == progress_) return;
  progress_ = progress;
  apply();
}

void StaggeredEntrance::on_add(Gtk::Widget* child) {
  Gtk::Bin::on_add(child);
  // A child added before the first controller value starts fully transparent, as progress_ is 0.
  apply();
}

void StaggeredEntrance::apply() {
  if (auto* child = get_child()) child->set_opacity(progress_);
  queue_allocate();
}

void StaggeredEntrance::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  auto* child = get_child();
  if (!child || !child->get_visible()) return;
  Gtk::Allocation placed = allocation;
  // At progress 0 an 80-pixel-high item sits 20 pixels low; its size never changes.
  placed.set_y(allocation.get_y() +
               static_cast<int>(std::lround(0.25 * allocation.get_height() * (1 - progress_))));
  child->size_allocate(placed);
}

}  // namespace tandrel
