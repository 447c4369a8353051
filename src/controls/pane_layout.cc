/*
 * Applies a pane's size limits and stores dragged sizes by pane id. PaneLayout keeps a reference
 * to PaneSizes, which must outlive it.
 */
#include "controls/pane_layout.h"

#include <algorithm>
#include <cmath>

namespace tandrel {

const double* PaneSizes::find(const std::string& id) const {
  auto it = sizes_.find(id);
  return it == sizes_.end() ? nullptr : &it->second;
}

PaneLayout::PaneLayout(PaneDefinition definition, PaneSizes& sizes)
    : definition_(std::move(definition)), sizes_(sizes), size_(definition_.defaultSize) {
  if (const double* remembered = sizes_.find(definition_.id)) size_ = *remembered;
}

double PaneLayout::effectiveMax(double windowWidth, double windowHeight) const {
  const double extent = 0.6 * (definition_.edge == PaneEdge::top ? windowHeight : windowWidth);
  // The outer max keeps this bound from falling below minSize, as std::clamp requires: a 400 px
  // window allows 240, so a minSize of 280 wins.
  return std::max(definition_.minSize, std::min(definition_.maxSize, extent));
}

double PaneLayout::shown(double windowWidth, double windowHeight) const {
  // size_ itself stays unchanged, so a pane squeezed by a small window regains its size when the
  // window grows.
  return std::clamp(size_, definition_.minSize, effectiveMax(windowWidth, windowHeight));
}

void PaneLayout::drag(double movement, double windowWidth, double windowHeight) {
  if (!std::isfinite(movement)) movement = 0;
  const double grown = definition_.edge == PaneEdge::right ? movement : -movement;
  size_ = std::clamp(size_ + grown, definition_.minSize, effectiveMax(windowWidth, windowHeight));
  sizes_.set(definition_.id, size_);
}

void PaneLayout::reset() {
  size_ = definition_.defaultSize;
  sizes_.forget(definition_.id);
}

}  // namespace tandrel
