#pragma once

#include <functional>
#include <optional>

namespace tandrel {

// The zoom operations of the timeline view, installed by the view; an unset
// one does nothing.
struct TimelineHandle {
  std::function<void(double factor, std::optional<double> anchorX)> zoomBy;
  std::function<void()> zoomToFit;
};

}  // namespace tandrel
