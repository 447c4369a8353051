#pragma once

#include <cairomm/context.h>

#include <cstdint>
#include <vector>

#include "controls/brand_colors.h"
#include "editor/keyframe_graph_model.h"
#include "timeline/keyframe.h"

namespace tandrel {

// The theme colours the keyframe views draw with.
struct KeyframeViewColors {
  Rgba primary = kBrandAccent;
  Rgba surface = rgbHex(0x2E2E36);
  Rgba outline = kSecondaryColor;
  Rgba neutral = rgbHex(0xC8C8D0);
};

// The colour of a graph lane: x red, y green, scale blue, opacity amber,
// rotation purple.
Rgba keyframeLaneColor(int lane);

// The keyframe graph's face: the selected span's band, one curve per shown
// lane, a line and a diamond per key (primary when its easing is curved),
// and the playhead.
struct KeyframeGraphPainter {
  KeyframeList keyframes;
  std::vector<int> lanes;
  int selectedSpan = 0;
  KeyframeGraphAxis axis;
  int64_t playheadMs = 0;  // relative to the item's start
  KeyframeViewColors colors;

  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;
  // The two layers of paint(): everything but the playhead, and the playhead.
  void paintBody(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;
  void paintPlayhead(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;
  // Paints again unless the key list is the same object and the span, the
  // playhead, the lanes and the time axis are equal.
  bool shouldRepaint(const KeyframeGraphPainter& previous) const;
  // The same test without the playhead: whether paintBody() would differ.
  bool bodyDiffers(const KeyframeGraphPainter& previous) const;
};

// The ease editor's face: the diagonal, the curve, the two handle lines and
// their dots.
struct BezierEasePainter {
  Easing easing;
  KeyframeViewColors colors;

  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) const;
  // Paints again unless the preset and the four control values are equal.
  bool shouldRepaint(const BezierEasePainter& previous) const;
};

}  // namespace tandrel
