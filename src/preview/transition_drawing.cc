/*
 * Composes the outgoing and incoming pictures of a transition into one clipped scene node.
 * TransitionView::build clamps the progress, maps the type to a shape and lets that shape fade,
 * mask, shift or scale the pictures. transitionMaskAt gives the incoming opacity: build samples it
 * once at the centre for an even fade, while maskedIncoming samples it along a gradient for wipes,
 * circles and sweeps. Nothing is kept between calls.
 */
#include "preview/transition_drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tandrel {

TransitionShape transitionShapeOf(TransitionType type) {
  switch (type) {
    case TransitionType::fadeBlack:
    case TransitionType::fadeWhite:
      return TransitionShape::throughColor;
    case TransitionType::wipeLeft:
    case TransitionType::smoothLeft:
      return TransitionShape::horizontal;
    case TransitionType::wipeUp:
    case TransitionType::smoothUp:
      return TransitionShape::vertical;
    case TransitionType::circleOpen:
    case TransitionType::circleClose:
      return TransitionShape::circle;
    case TransitionType::radial:
      return TransitionShape::sweep;
    case TransitionType::slideLeft:
    case TransitionType::slideRight:
    case TransitionType::slideUp:
    case TransitionType::slideDown:
      return TransitionShape::slide;
    case TransitionType::squeeze:
      return TransitionShape::squeeze;
    case TransitionType::zoomIn:
      return TransitionShape::zoom;
    // A cut also ends up here: its mask stays 0 until progress 1, so the mix becomes a hard
    // switch.
    default:
      return TransitionShape::mix;
  }
}

// The edges must differ, since their distance is the divisor. With edges 0 and 1, x = 0.25 gives
// 0.0625 * 2.5 = 0.15625.
double smoothStep(double edge0, double edge1, double x) {
  const double s = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return s * s * (3 - 2 * s);
}

// Scaling u by the aspect measures both axes in box heights. The divisor is half the diagonal in
// the same unit, which makes a corner exactly 1.
double centerDistance(double u, double v, double a) {
  return std::hypot((u - 0.5) * a, v - 0.5) / std::sqrt(a * a / 4 + 0.25);
}

namespace {

// Comparisons with NaN are false, so clamp alone would pass it on into every mask and offset. It
// counts as 0 instead, the start of the transition.
double clampedProgress(double p) { return std::isnan(p) ? 0 : std::clamp(p, 0.0, 1.0); }

}  // namespace

double transitionMaskAt(TransitionType type, double p, double u, double v, double a) {
  p = clampedProgress(p);
  const double l = 1 - p;
  switch (type) {
    case TransitionType::cut:
      return p >= 1 ? 1 : 0;
    case TransitionType::fadeBlack:
    case TransitionType::fadeWhite:
      return p >= 0.5 ? (p - 0.5) * 2 : 0;
    case TransitionType::smoothLeft:
      // The ramp is one box wide and travels two: at p = 0 its input is u - 1, which is 0 or less
      // everywhere, at p = 0.5 it is u, and at p = 1 it is u + 1, which is full everywhere.
      return smoothStep(0, 1, u + 1 - 2 * l);
    case TransitionType::smoothUp:
      return smoothStep(0, 1, v + 1 - 2 * l);
    case TransitionType::wipeLeft:
      return u > l ? 1 : 0;
    case TransitionType::wipeUp:
      return v > l ? 1 : 0;
    case TransitionType::circleOpen:
      // The term runs from 1.5 down to -1.5, enough to push distances of 0 to 1 past both ends of
      // the ramp. The mask is therefore 0 everywhere at p = 0 and 1 everywhere at p = 1.
      // circleClose flips the distance, so the corners fill first.
      return 1 - smoothStep(0, 1, centerDistance(u, v, a) + 3 * (l - 0.5));
    case TransitionType::circleClose:
      return 1 - smoothStep(0, 1, 1 - centerDistance(u, v, a) + 3 * (l - 0.5));
    case TransitionType::radial:
      // The horizontal part is the first argument, so angle 0 points straight down and the angle
      // grows towards the right.
      return smoothStep(0, 1,
                        std::atan2((u - 0.5) * a, v - 0.5) - (l - 0.5) * 2.5 * std::numbers::pi);
    case TransitionType::zoomIn:
      return 1 - smoothStep(0, 0.5, l);
    default:
      return p;
  }
}

double zoomOutScale(double p) {
  // p = 0.25 gives q = 0.5 and a scale of 2. The threshold caps the scale at 100 and avoids
  // dividing by zero from p = 0.5 on, which is when the incoming picture of zoomIn starts to
  // appear.
  const double q = smoothStep(0.5, 1, 1 - clampedProgress(p));
  return q > 0.01 ? 1 / q : 100;
}

SlideOffsets slideOffsets(TransitionType type, double p) {
  p = clampedProgress(p);
  // The two offsets stay one box apart, so the pictures touch without a gap: slideLeft at p = 0.25
  // gives -0.25 and 0.75. Other types get no shift.
  switch (type) {
    case TransitionType::slideLeft:
      return {{-p, 0}, {1 - p, 0}};
    case TransitionType::slideRight:
      return {{p, 0}, {p - 1, 0}};
    case TransitionType::slideUp:
      return {{0, -p}, {0, 1 - p}};
    case TransitionType::slideDown:
      return {{0, p}, {0, p - 1}};
    default:
      return {};
  }
}

std::vector<double> gradientStops(int n) {
  std::vector<double> stops;
  stops.reserve(static_cast<size_t>(n) + 1);
  for (int j = 0; j <= n; ++j) stops.push_back(static_cast<double>(j) / n);
  return stops;
}

std::vector<float> maskColors(const std::vector<double>& masks) {
  std::vector<float> alphas;
  alphas.reserve(masks.size());
  for (double m : masks) alphas.push_back(static_cast<float>(std::clamp(m, 0.0, 1.0)));
  return alphas;
}

namespace {

constexpr int kTransitionStops = 48;
constexpr int kSweepStops = 360;

// A fully transparent child becomes null, which stack then drops, and an opaque one needs no extra
// node.
SceneNodePtr withOpacity(double opacity, SceneNodePtr child) {
  if (opacity >= 1) return child;
  if (opacity <= 0) return nullptr;
  return sceneNode(OpacityNode{opacity, std::move(child)});
}

SceneNodePtr stack(std::vector<SceneNodePtr> children) {
  std::erase(children, nullptr);
  return sceneNode(StackNode{std::move(children)});
}

// The masks at each stop, the point of stop j given by pointAt(j).
template <typename PointAt>
std::vector<float> stopAlphas(TransitionType type, double p, double a, int n, PointAt pointAt) {
  std::vector<double> masks;
  masks.reserve(static_cast<size_t>(n) + 1);
  for (double t : gradientStops(n)) {
    const auto [u, v] = pointAt(t);
    masks.push_back(transitionMaskAt(type, p, u, v, a));
  }
  return maskColors(masks);
}

// The mask is sampled along one line only, which works because each masked shape varies along a
// single coordinate: u, v, the distance or the angle.
SceneNodePtr maskedIncoming(TransitionShape shape, TransitionType type, double p, double a,
                            const CanvasRect& box, SceneNodePtr to) {
  GradientMaskNode mask;
  mask.child = std::move(to);
  const CanvasPoint c = box.centre();
  switch (shape) {
    case TransitionShape::horizontal:
      mask.from = {box.left, c.y};
      mask.to = {box.right(), c.y};
      mask.alphas = stopAlphas(type, p, a, kTransitionStops, [](double t) {
        return std::pair{t, 0.5};
      });
      break;
    case TransitionShape::vertical:
      mask.from = {c.x, box.top};
      mask.to = {c.x, box.bottom()};
      mask.alphas = stopAlphas(type, p, a, kTransitionStops, [](double t) {
        return std::pair{0.5, t};
      });
      break;
    case TransitionShape::circle:
      mask.kind = GradientKind::radial;
      mask.from = c;
      mask.radius = std::hypot(box.width, box.height) / 2;
      // The sample point walks from the centre to a corner, where centerDistance equals t for
      // every aspect. This matches the gradient radius of half the diagonal.
      mask.alphas = stopAlphas(type, p, a, kTransitionStops, [](double t) {
        return std::pair{0.5 + t / 2, 0.5 + t / 2};
      });
      break;
    default:
      mask.kind = GradientKind::sweep;
      mask.from = c;
      mask.alphas = stopAlphas(type, p, a, kSweepStops, [a](double t) {
        // Only the direction from the centre matters, so the 0.1 is arbitrary. Dividing by the
        // aspect cancels the multiplication in the radial mask and keeps the angle true.
        const double theta = 2 * std::numbers::pi * t;
        return std::pair{0.5 + 0.1 * std::cos(theta) / a, 0.5 + 0.1 * std::sin(theta)};
      });
      break;
  }
  return sceneNode(std::move(mask));
}

}  // namespace

SceneNodePtr TransitionView::build(const CanvasRect& box) const {
  const double a = box.height > 0 ? box.width / box.height : 1;
  const double p = clampedProgress(progress);
  const TransitionShape shape = transitionShapeOf(type);
  SceneNodePtr picture;
  switch (shape) {
    case TransitionShape::mix: {
      picture = stack({from, withOpacity(transitionMaskAt(type, p, 0.5, 0.5, a), to)});
      // The blur peaks at 20 halfway and is left out below 0.5, that is for p under 0.0125 or over
      // 0.9875.
      const double sigma = 40 * std::min(p, 1 - p);
      if (type == TransitionType::hBlur && sigma >= 0.5) {
        picture = sceneNode(BlurNode{sigma, picture, true});
      }
      break;
    }
    case TransitionShape::throughColor: {
      const float level = type == TransitionType::fadeWhite ? 1.0f : 0.0f;
      // The outgoing picture is gone by p = 0.5, just when the incoming one begins, so only the
      // colour shows at that moment.
      picture = stack({sceneNode(SolidNode{box, {level, level, level, 1}}),
                       withOpacity(p < 0.5 ? 1 - 2 * p : 0, from),
                       withOpacity(transitionMaskAt(type, p, 0.5, 0.5, a), to)});
      break;
    }
    case TransitionShape::horizontal:
    case TransitionShape::vertical:
    case TransitionShape::circle:
    case TransitionShape::sweep:
      picture = stack({from, maskedIncoming(shape, type, p, a, box, to)});
      break;
    case TransitionShape::slide: {
      const SlideOffsets offsets = slideOffsets(type, p);
      const auto shifted = [&](std::pair<double, double> by, const SceneNodePtr& child) {
        return sceneNode(TransformNode{
            SceneAffine::translation(by.first * box.width, by.second * box.height), child});
      };
      picture = stack({shifted(offsets.from, from), shifted(offsets.to, to)});
      break;
    }
    case TransitionShape::squeeze:
      // The incoming picture lies whole underneath and is uncovered as the outgoing one loses
      // height around the centre.
      picture = stack({to, scaledAboutCentre(box, 1, 1 - p, from)});
      break;
    case TransitionShape::zoom: {
      const double scale = zoomOutScale(p);
      picture = stack({scaledAboutCentre(box, scale, scale, from),
                       withOpacity(transitionMaskAt(TransitionType::zoomIn, p, 0.5, 0.5, a), to)});
      break;
    }
  }
  // Shifted and enlarged pictures reach beyond the box, so the clip keeps them off their
  // surroundings.
  return sceneNode(ClipNode{box, std::move(picture)});
}

}  // namespace tandrel
