#pragma once

namespace tandrel {

// How the editor's transport row adapts to the width W it is given.
struct TransportBarLayout {
  // W < 500: the caller's middle controls are built compact.
  bool compact = false;
  // W < 380: only the current time is shown.
  bool narrow = false;
  // The width the row is laid out at: W, or 300 below 300.
  double rowWidth = 0;
  // The uniform scale that fits the row into W (1 from 300 up).
  double scale = 1;
};

inline constexpr double kTransportBarMinimumRowWidth = 300;

TransportBarLayout transportBarLayout(double width);

}  // namespace tandrel
