#pragma once

#include <cairomm/refptr.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "controls/brand_colors.h"

namespace Cairo {
class Context;
}

namespace tandrel {

// The columns of a canvas a paint covers: x0 <= x < x1, widened to whole
// pixels. A long timeline is far wider than any surface, so painters draw
// only what is shown.
struct VisibleSpan {
  double x0 = 0;
  double x1 = 0;
};

// The time ruler over the timeline's lanes: the lane separators, the marked
// range, the in and out brackets, ticks with their labels and the markers.
// Pure: it draws from its inputs and keeps nothing between paints.
class RulerPainter {
 public:
  static constexpr double kRulerHeight = 22;

  struct Colors {
    Rgba line = rgbHex(0x6E6E78);
    Rgba label = kSecondaryColor;
    Rgba primary = kBrandAccent;
    bool operator==(const Colors&) const = default;
  };

  struct Inputs {
    double pixelsPerSecond = 100;
    std::vector<double> laneHeights{};
    Colors colors{};
    // Compared by identity: a new list repaints.
    std::shared_ptr<const std::vector<int64_t>> markers{};
    std::optional<std::pair<int64_t, int64_t>> markedRange{};
    std::optional<int64_t> markIn{};
    std::optional<int64_t> markOut{};
  };

  explicit RulerPainter(Inputs inputs) : in_(std::move(inputs)) {}

  // The canvas is width x height; only the columns of span are drawn, with
  // the pixels a paint of the whole width gives there.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
             VisibleSpan span) const;
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const {
    paint(cr, width, height, {0, width});
  }
  // Lane heights and colours alone do not repaint: the view lays the lanes
  // out again anyway when they change.
  bool shouldRepaint(const RulerPainter& old) const;
  const Inputs& inputs() const { return in_; }
  // Seconds between two labels at the scale.
  static int tickStepSeconds(double pixelsPerSecond);

 private:
  double xOf(int64_t ms) const { return double(ms) / 1000.0 * in_.pixelsPerSecond; }
  void paintTicks(const Cairo::RefPtr<Cairo::Context>& cr, double width, VisibleSpan span) const;

  Inputs in_;
};

}  // namespace tandrel
