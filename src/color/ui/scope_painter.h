#pragma once

#include <cairomm/context.h>

#include <memory>

namespace tandrel {

struct ScopeData;

// Scope kinds, numbered as the scope choosers order them.
namespace scope_kind {
inline constexpr int histogram = 0;
inline constexpr int waveform = 1;
inline constexpr int vectorscope = 2;  // also any number without a kind
inline constexpr int parade = 3;
}  // namespace scope_kind

// Draws one scope of a frame's counts into a canvas of any size, over what
// is already there (the hosts lay a black box; the histogram adds to it). Grids of cells are drawn
// as one small image scaled up with nearest filtering, which looks like one rectangle per cell.
struct ScopePainter {
  std::shared_ptr<const ScopeData> data;
  int kind = scope_kind::histogram;

  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;
  // Another data object (not merely equal counts) or another kind.
  bool shouldRepaint(const ScopePainter& previous) const {
    return data != previous.data || kind != previous.kind;
  }
};

}  // namespace tandrel
