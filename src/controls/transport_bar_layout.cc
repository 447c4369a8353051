/*
 * Negative widths are taken as 0 before anything is derived; at 150 the row is laid out at 300 and
 * scaled by 0.5.
 */
#include "controls/transport_bar_layout.h"

#include <algorithm>

namespace tandrel {

TransportBarLayout transportBarLayout(double width) {
  TransportBarLayout layout;
  width = std::max(width, 0.0);
  layout.compact = width < 500;
  layout.narrow = width < 380;
  layout.rowWidth = std::max(width, kTransportBarMinimumRowWidth);
  layout.scale = width / layout.rowWidth;
  return layout;
}

}  // namespace tandrel
