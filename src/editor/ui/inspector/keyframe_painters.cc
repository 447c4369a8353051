/*
 * Draws the keyframe graph and the ease editor with Cairo from plain value structs. A widget fills
 * a painter, compares it with the one it last used to decide on a redraw, and then calls its paint
 * methods. The graph is split into a body and a playhead so that KeyframeGraph can cache the body
 * and redraw only the playhead over it. The ease painter draws in a single pass, placing each
 * point through bezierPositionOf().
 */
#include "editor/ui/inspector/keyframe_painters.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tandrel {
namespace {

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& c) {
  cr->set_source_rgba(c.r, c.g, c.b, c.a);
}

constexpr double kDiamondReach = 5;
constexpr int kBezierSamples = 48;

}  // namespace

// A lane outside the range takes the colour of the nearest end, so -1 is drawn like lane 0.
Rgba keyframeLaneColor(int lane) {
  static constexpr std::array<Rgba, kKeyframeLaneCount> kColors{
      rgbHex(0xEF5350), rgbHex(0x66BB6A), rgbHex(0x42A5F5), rgbHex(0xFFCA28), rgbHex(0xAB47BC)};
  return kColors[std::size_t(std::clamp(lane, 0, kKeyframeLaneCount - 1))];
}

void KeyframeGraphPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                                 double height) const {
  paintBody(cr, width, height);
  paintPlayhead(cr, width, height);
}

void KeyframeGraphPainter::paintBody(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                                     double height) const {
  setColor(cr, colors.surface.withOpacity(0.5));
  cr->rectangle(0, 0, width, height);
  cr->fill();
  const auto& keys = keyframes.items();
  // One key makes no span, so only the background is drawn; the code below relies on two keys.
  if (keys.size() < 2) return;

  const auto xOf = [&](int64_t t) { return axis.xOf(double(t), width); };
  // Clamped so that keys[span + 1] exists: with 4 keys, a selected span of 5 becomes 2 and the
  // band runs from key 2 to key 3.
  const auto span = std::size_t(std::clamp(selectedSpan, 0, int(keys.size()) - 2));
  setColor(cr, colors.primary.withOpacity(0.12));
  cr->rectangle(xOf(keys[span].time), 0, xOf(keys[span + 1].time) - xOf(keys[span].time), height);
  cr->fill();

  if (!lanes.empty()) {
    const int64_t first = keys.front().time;
    const int64_t last = keys.back().time;
    // The sample count depends on the width in pixels between the first and last key. There is one
    // sample more than n, so that both ends are included.
    const int n = keyframeGraphSampleCount(xOf(last) - xOf(first));
    std::vector<int64_t> times(std::size_t(n) + 1);
    std::vector<TransformSample> samples(std::size_t(n) + 1);
    const TransformSample fallback = keys.front().sample();
    for (int l = 0; l <= n; ++l) {
      // Evenly spaced and rounded to whole milliseconds: keys from 0 to 1000 with n = 4 give 0,
      // 250, 500, 750 and 1000.
      times[std::size_t(l)] = first + std::llround(double(last - first) * l / n);
      // A sample holds the values of all lanes, so each time is interpolated once and shared by
      // the curves below.
      samples[std::size_t(l)] = interpolateKeyframes(keys, times[std::size_t(l)], fallback);
    }
    const auto sampleValue = [](const TransformSample& s, int lane) {
      switch (lane) {
        case 0:
          return s.x;
        case 1:
          return s.y;
        case 2:
          return s.scale;
        case 3:
          return s.opacity;
        default:
          return s.rotation;
      }
    };
    cr->set_line_width(1.6);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    for (int lane : lanes) {
      // Each lane is scaled to the extremes of its own keys, so curves of different units fill the
      // same height. The samples are not counted, so a value beyond the keys' extremes lands
      // outside that band.
      double lo = keyframeLaneValue(keys.front(), lane);
      double hi = lo;
      for (const Keyframe& k : keys) {
        lo = std::min(lo, keyframeLaneValue(k, lane));
        hi = std::max(hi, keyframeLaneValue(k, lane));
      }
      // Avoids dividing by almost zero for a flat lane, whose curve then lies at the bottom of the
      // band.
      const double range = hi - lo < 1e-9 ? 1.0 : hi - lo;
      for (std::size_t l = 0; l < samples.size(); ++l) {
        // At height 120 the highest key value lands at y = 8 and the lowest at 102, which leaves
        // the diamonds their room below.
        const double y = (1 - (sampleValue(samples[l], lane) - lo) / range) * (height - 26) + 8;
        if (l == 0) {
          cr->move_to(xOf(times[l]), y);
        } else {
          cr->line_to(xOf(times[l]), y);
        }
      }
      setColor(cr, keyframeLaneColor(lane));
      cr->stroke();
    }
  }

  // One path per colour: the key lines, the linear diamonds, the curved ones.
  cr->set_line_width(1);
  for (const Keyframe& k : keys) {
    cr->move_to(xOf(k.time), 0);
    cr->line_to(xOf(k.time), height);
  }
  setColor(cr, colors.outline.withOpacity(0.4));
  cr->stroke();
  // With a reach of 5 the diamonds cover height - 12 to height - 2, or 108 to 118 at height 120.
  const double cy = height - 7;
  for (const bool curved : {false, true}) {
    for (const Keyframe& k : keys) {
      // Skips the keys that belong to the other pass: linear ones are drawn first, then curved
      // ones, which end up on top where two overlap.
      if (k.easing.isLinearEquivalent() == curved) continue;
      const double x = xOf(k.time);
      cr->move_to(x, cy - kDiamondReach);
      cr->line_to(x + kDiamondReach, cy);
      cr->line_to(x, cy + kDiamondReach);
      cr->line_to(x - kDiamondReach, cy);
      cr->close_path();
    }
    setColor(cr, curved ? colors.primary : colors.neutral);
    cr->fill();
  }
}

void KeyframeGraphPainter::paintPlayhead(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                                         double height) const {
  if (keyframes.size() < 2) return;
  const double playheadX = axis.xOf(double(playheadMs), width);
  // A playhead beyond the graph is left out instead of being pinned to an edge; both edges
  // themselves still count as inside.
  if (playheadX >= 0 && playheadX <= width) {
    setColor(cr, kWhite);
    cr->set_line_width(1.5);
    cr->move_to(playheadX, 0);
    cr->line_to(playheadX, height);
    cr->stroke();
  }
}

bool KeyframeGraphPainter::shouldRepaint(const KeyframeGraphPainter& previous) const {
  return playheadMs != previous.playheadMs || bodyDiffers(previous);
}

bool KeyframeGraphPainter::bodyDiffers(const KeyframeGraphPainter& previous) const {
  // Tests whether the list is shared, not whether it is equal, so a rebuilt list with the same
  // keys counts as changed. Lanes are compared by count only; refresh() derives them from the key
  // list, and a different list is already caught.
  return !keyframes.sharesWith(previous.keyframes) || selectedSpan != previous.selectedSpan ||
         lanes.size() != previous.lanes.size() || !(axis == previous.axis);
}

void BezierEasePainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                              double height) const {
  const double size = std::min(width, height);
  setColor(cr, colors.surface.withOpacity(0.6));
  cr->rectangle(0, 0, width, height);
  cr->fill();
  const auto at = [size](double x, double y) { return bezierPositionOf(x, y, size); };
  const BezierPoint origin = at(0, 0);
  const BezierPoint corner = at(1, 1);

  setColor(cr, colors.outline.withOpacity(0.4));
  cr->set_line_width(0.5);
  cr->move_to(origin.x, origin.y);
  cr->line_to(corner.x, corner.y);
  cr->stroke();

  setColor(cr, colors.primary);
  cr->set_line_width(2);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->move_to(origin.x, origin.y);
  // Starts at 1 because move_to() has placed the point for 0. Step 12 gives x = 0.25, and step 48
  // gives exactly 1.
  for (int j = 1; j <= kBezierSamples; ++j) {
    const double x = double(j) / kBezierSamples;
    const BezierPoint p = at(x, easing.transform(x));
    cr->line_to(p.x, p.y);
  }
  cr->stroke();

  const BezierPoint one = at(easing.x1, easing.y1);
  const BezierPoint two = at(easing.x2, easing.y2);
  cr->set_line_width(1);
  setColor(cr, colors.neutral);
  // The first handle hangs from the curve's start and the second from its end.
  cr->move_to(origin.x, origin.y);
  cr->line_to(one.x, one.y);
  cr->move_to(corner.x, corner.y);
  cr->line_to(two.x, two.y);
  cr->stroke();
  setColor(cr, colors.primary);
  for (const BezierPoint& p : {one, two}) {
    cr->arc(p.x, p.y, 4, 0, 2 * M_PI);
    // Filling inside the loop clears the path; otherwise arc() would join the second dot to the
    // first with a line.
    cr->fill();
  }
}

bool BezierEasePainter::shouldRepaint(const BezierEasePainter& previous) const {
  return !(easing == previous.easing);
}

}  // namespace tandrel
