#pragma once

#include <cairomm/context.h>

#include <vector>

#include "fx/reframe_overlay.h"

namespace tandrel {

// Darkens the picture outside a crop window: one even-odd path of the outer
// and the inner rectangle, black at 55 %.
struct ReframeDimPainter {
  static constexpr double kDimAlpha = 0.55;

  OverlayRect outer;
  OverlayRect inner;

  void paint(const Cairo::RefPtr<Cairo::Context>& cr) const;
};

// Darkens the picture outside the panels of a split: the outer rectangle
// minus the union of the panels (each added to the union in list order,
// whole pixels), black at 55 %; overlapping panels are cleared once.
struct SplitDimPainter {
  OverlayRect outer;
  std::vector<OverlayRect> panels;

  void paint(const Cairo::RefPtr<Cairo::Context>& cr) const;
};

}  // namespace tandrel
