/*
 * Keeps one pane's size within its limits and remembers it under the pane's id in a PaneSizes held
 * by reference, which must outlive the layout. Dragging stores a new size, and reset drops it
 * again.
 */
#include "app/pane_layout.h"

#include <algorithm>
#include <cmath>

namespace tandrel {

const double* PaneSizes::find(const std::string& id) const {
  auto it = sizes_.find(id);
  return it == sizes_.end() ? nullptr : &it->second;
}

PaneLayout::PaneLayout(PaneSpec spec, PaneSizes& sizes)
    : spec_(std::move(spec)), sizes_(sizes), size_(spec_.defaultSize) {
  if (const double* remembered = sizes_.find(spec_.id)) size_ = *remembered;
}

double PaneLayout::effectiveMax(double windowWidth, double windowHeight) const {
  const double extent = 0.6 * (spec_.edge == PaneEdge::top ? windowHeight : windowWidth);
  // The minimum wins over a small window, keeping clamp's lower bound at or below its upper one:
  // minimum 300 in a width of 400 gives 300, not 240.
  return std::max(spec_.minSize, std::min(spec_.maxSize, extent));
}

double PaneLayout::shown(double windowWidth, double windowHeight) const {
  return std::clamp(size_, spec_.minSize, effectiveMax(windowWidth, windowHeight));
}

void PaneLayout::drag(double movement, double windowWidth, double windowHeight) {
  // A NaN would pass through clamp and stay in the size.
  if (!std::isfinite(movement)) movement = 0;
  const double grown = spec_.edge == PaneEdge::right ? movement : -movement;
  size_ = std::clamp(size_ + grown, spec_.minSize, effectiveMax(windowWidth, windowHeight));
  sizes_.set(spec_.id, size_);
}

void PaneLayout::reset() {
  size_ = spec_.defaultSize;
  sizes_.forget(spec_.id);
}

}  // namespace tandrel
