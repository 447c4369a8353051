#pragma once

#include <utility>
#include <vector>

#include "preview/preview_scene.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// How the preview draws a transition type.
TransitionShape transitionShapeOf(TransitionType type);

// s·s·(3 − 2s) with s = clamp((x − edge0) / (edge1 − edge0), 0, 1).
double smoothStep(double edge0, double edge1, double x);
// Distance of (u, v) from the box centre in a box of aspect a (width over
// height): 0 at the centre, 1 at the corners.
double centerDistance(double u, double v, double a);
// The opacity of the incoming picture at (u, v) of a box of aspect a
// (u right, v down, both 0..1) at progress p (clamped to 0..1).
double transitionMaskAt(TransitionType type, double p, double u, double v, double a);
// The scale of the outgoing picture of zoomIn: 1 at p = 0 growing to 100 at
// p = 0.5, held there.
double zoomOutScale(double p);
// The shifts of the outgoing and incoming pictures of a slide, as fractions
// of the box's width and height.
struct SlideOffsets {
  std::pair<double, double> from;
  std::pair<double, double> to;
};
SlideOffsets slideOffsets(TransitionType type, double p);
// The stop positions j / n for j = 0..n.
std::vector<double> gradientStops(int n);
// The alpha of the gradient mask at each stop: clamp(mask, 0, 1).
std::vector<float> maskColors(const std::vector<double>& masks);

// The cross-over between an outgoing and an incoming picture, each filling
// the box it is drawn in, at a progress from 0 (only `from`) to 1 (only
// `to`). Stateless: built anew for every progress.
struct TransitionView {
  TransitionType type = TransitionType::cut;
  double progress = 0;
  SceneNodePtr from;
  SceneNodePtr to;

  // The pictures composed in box, clipped to it.
  SceneNodePtr build(const CanvasRect& box) const;
};

}  // namespace tandrel
