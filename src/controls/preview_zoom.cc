/*
 * Turns zoom, pan and Space input into the transform that a preview is drawn with. Zooms and pans
 * first become a candidate transform, which PreviewZoom::apply limits, stores and announces
 * through onChange if it differs from the current one. Menu, scroll, pinch and gesture zooms share
 * zoomedAbout for the maths. gestureStart has to come before gestureUpdate, which works from the
 * snapshot taken there.
 */
#include "controls/preview_zoom.h"

#include <algorithm>
#include <cmath>

namespace tandrel {

namespace {

ZoomVector centreOf(ZoomSize view) { return {view.width / 2, view.height / 2}; }

}  // namespace

ZoomVector PreviewZoomTransform::apply(ZoomVector point, ZoomSize view) const {
  const ZoomVector c = centreOf(view);
  return {c.x + offset.x + scale * (point.x - c.x), c.y + offset.y + scale * (point.y - c.y)};
}

ZoomVector PreviewZoomTransform::unapply(ZoomVector point, ZoomSize view) const {
  const ZoomVector c = centreOf(view);
  // A zero scale has no inverse, so it is taken as 1 to avoid the division by zero.
  const double k = scale != 0 ? scale : 1;
  return {c.x + (point.x - c.x - offset.x) / k, c.y + (point.y - c.y - offset.y) / k};
}

double PreviewZoom::fitScale() const {
  // Written as !(x > 0) so that a NaN size is turned away along with zero and negative ones.
  if (!sourceSize_ || !(sourceSize_->width > 0) || !(sourceSize_->height > 0) ||
      !(viewSize_.width > 0) || !(viewSize_.height > 0)) {
    return 1;
  }
  const double ratio = devicePixelRatio_ > 0 ? devicePixelRatio_ : 1;
  // The tighter side decides: an 800 x 600 view of a 1600 x 900 source at ratio 2 gives min(0.5,
  // 0.667) * 2 = 1.
  return std::min(viewSize_.width / sourceSize_->width, viewSize_.height / sourceSize_->height) *
         ratio;
}

double PreviewZoom::scaleForPercentage(double percent) const {
  // Transform scale 1 means fit, not 100 %, hence the division: with a fit scale of 0.5, 200 %
  // becomes scale 4, and shownPercentage turns that back into 200.
  return sourceSize_ ? percent / 100 / fitScale() : percent / 100;
}

// A source much larger than the view needs more than 64 to reach 400 %: a fit scale of 0.05 asks
// for 80, and the extra 1 % puts the limit at 80.8.
double PreviewZoom::largestScale() const { return std::max(64.0, 1.01 * scaleForPercentage(400)); }

int PreviewZoom::shownPercentage() const {
  const double percent = transform_.scale * 100 * (sourceSize_ ? fitScale() : 1);
  return static_cast<int>(std::lround(percent));
}

void PreviewZoom::apply(PreviewZoomTransform next) {
  const double s = next.scale;
  // Half the scaled content plus half the view is where the content just leaves the view; an 800
  // px view at scale 2 allows 1200 - 40 = 1160. The floor of 0 keeps the bounds in order for
  // std::clamp when the view is tiny or unset.
  const double limitX = std::max(0.0, viewSize_.width * (s + 1) / 2 - kPreviewZoomKeepInView);
  const double limitY = std::max(0.0, viewSize_.height * (s + 1) / 2 - kPreviewZoomKeepInView);
  next.offset.x = std::clamp(next.offset.x, -limitX, limitX);
  next.offset.y = std::clamp(next.offset.y, -limitY, limitY);
  if (std::abs(s - 1) < 0.01 && std::hypot(next.offset.x, next.offset.y) < 1) next = {};
  if (next == transform_) return;
  transform_ = next;
  changed();
}

PreviewZoomTransform PreviewZoom::zoomedAbout(const PreviewZoomTransform& from, ZoomVector focus,
                                              double scale) const {
  const double next = std::clamp(scale, 0.1, largestScale());
  const ZoomVector c = centreOf(viewSize_);
  const ZoomVector f{focus.x - c.x, focus.y - c.y};
  // Taken from the limited scale, so the focus stays put even at a limit. From the identity, a
  // focus 100 px right of the centre and scale 2 give offset 100 - 100 * 2 = -100, which shows
  // that point at -100 + 200 = 100 again.
  const double ratio = next / from.scale;
  return {next, {f.x - (f.x - from.offset.x) * ratio, f.y - (f.y - from.offset.y) * ratio}};
}

void PreviewZoom::choosePercentage(int percent) {
  zoomAbout(centreOf(viewSize_), scaleForPercentage(percent));
}

void PreviewZoom::panBy(ZoomVector delta) {
  apply({transform_.scale, {transform_.offset.x + delta.x, transform_.offset.y + delta.y}});
}

void PreviewZoom::middlePress(std::size_t pointer) { middlePointer_ = pointer; }

bool PreviewZoom::middleMove(std::size_t pointer, ZoomVector delta) {
  // An empty middlePointer_ equals no pointer, so moves without a press are turned away here too.
  if (middlePointer_ != pointer) return false;
  panBy(delta);
  return true;
}

void PreviewZoom::middleRelease(std::size_t pointer) {
  if (middlePointer_ == pointer) middlePointer_.reset();
}

void PreviewZoom::gestureStart(ZoomVector point) {
  gestureStartTransform_ = transform_;
  gestureStartPoint_ = point;
}

void PreviewZoom::gestureUpdate(double scale, ZoomVector pan) {
  const PreviewZoomTransform& start = gestureStartTransform_;
  // Built from the start snapshot because the arguments are totals; building on transform_ would
  // count earlier updates again. A scale change of up to 1 % counts as a plain pan.
  PreviewZoomTransform next = std::abs(scale - 1) > 0.01
                                  ? zoomedAbout(start, gestureStartPoint_, start.scale * scale)
                                  : start;
  // At fit a two-finger drag is left to the content (it may scroll a list).
  if (next.scale > 1 || !start.isIdentity()) {
    next.offset.x += pan.x;
    next.offset.y += pan.y;
  }
  // An update that adds nothing must not bring a zoomed start back once the view has returned to
  // the identity.
  if (next == start && transform_.isIdentity()) return;
  apply(next);
}

void PreviewZoom::pinch(ZoomVector pointer, double scale) {
  zoomAbout(pointer, transform_.scale * scale);
}

bool PreviewZoom::scroll(ZoomVector pointer, double dx, double dy, bool control) {
  if (!control) return false;
  const double d = dy != 0 ? dy : dx;
  if (d == 0) return false;
  // 200 px down halves the scale, and equal scrolls up and down cancel out within the limits.
  zoomAbout(pointer, transform_.scale * std::pow(2.0, -d / 200));
  return true;
}

void PreviewZoom::spacePressed(bool active, bool textFieldFocused) {
  if (grabMode_ || !active || transform_.isIdentity() || textFieldFocused) return;
  grabMode_ = true;
  dragged_ = false;
  changed();
}

void PreviewZoom::spaceReleased() {
  if (!grabMode_) return;
  // The state is cleared before either callback runs, so both see grab mode ended, and an action
  // they set for later is not wiped.
  auto action = std::move(deferredSpaceAction_);
  const bool dragged = dragged_;
  grabMode_ = false;
  deferredSpaceAction_ = nullptr;
  changed();
  if (action && !dragged) action();
}

void PreviewZoom::grabDrag(ZoomVector delta) {
  if (!grabMode_) return;
  dragged_ = true;
  panBy(delta);
}

void PreviewZoom::changed() {
  if (onChange) onChange();
}

}  // namespace tandrel

std::size_t std::hash<tandrel::PreviewZoomTransform>::operator()(
    const tandrel::PreviewZoomTransform& t) const noexcept {
  const std::hash<double> h;
  std::size_t seed = h(t.scale);
  for (const double v : {t.offset.x, t.offset.y}) {
    seed ^= h(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed;
}
