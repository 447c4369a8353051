#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace tandrel {

// A point or a move in view pixels.
struct ZoomVector {
  double x = 0;
  double y = 0;
  bool operator==(const ZoomVector&) const = default;
};

// A width and a height in pixels.
struct ZoomSize {
  double width = 0;
  double height = 0;
  bool operator==(const ZoomSize&) const = default;
};

// How a preview's content is shown: scaled by `scale` about the centre c of
// the view, then moved by `offset` (view pixels), so a content point p is
// shown at c + offset + scale * (p - c).
struct PreviewZoomTransform {
  double scale = 1;
  ZoomVector offset;

  bool isIdentity() const { return scale == 1 && offset.x == 0 && offset.y == 0; }
  bool operator==(const PreviewZoomTransform&) const = default;
  // Where a content point is shown in a view of the given size.
  ZoomVector apply(ZoomVector point, ZoomSize view) const;
  // The content point shown at a point of the view (apply's inverse).
  ZoomVector unapply(ZoomVector point, ZoomSize view) const;
};

// The entries of the zoom menu after the fit entry, in percent.
inline constexpr int kPreviewZoomPercentages[] = {50, 100, 200, 400};
// Content kept in view by the offset limit, in pixels.
inline constexpr double kPreviewZoomKeepInView = 40;

// The zoom state of one preview, without the widgets: the transform and the
// maths of scales and percentages (percentages count source pixels, so 100 %
// shows one source pixel per screen pixel), pointer and trackpad input, and
// the grab mode that Space held over a zoomed preview starts. Every change
// of the transform goes through `apply`. Main thread only.
class PreviewZoom {
 public:
  // Called after each change of the transform or of the grab mode.
  std::function<void()> onChange;

  const PreviewZoomTransform& transform() const { return transform_; }
  ZoomSize viewSize() const { return viewSize_; }
  void setViewSize(ZoomSize size) { viewSize_ = size; }
  void setSourceSize(std::optional<ZoomSize> size) { sourceSize_ = size; }
  // Device pixels per view pixel; 0 when the view has none (taken as 1).
  void setDevicePixelRatio(double ratio) { devicePixelRatio_ = ratio; }

  // The scale at which the source fits the view: 1 without a usable source
  // or view size.
  double fitScale() const;
  double scaleForPercentage(double percent) const;
  // Scales are limited to 0.1 .. largestScale().
  double largestScale() const;
  // The zoom in percent of source pixels, rounded.
  int shownPercentage() const;

  // Limits the offset so that some content stays in view, snaps a near-fit
  // transform back to the identity and stores the result when it differs.
  void apply(PreviewZoomTransform next);
  // The transform that zooms `from` about the view point `focus` to the
  // (limited) scale, keeping the content point under `focus` in place.
  PreviewZoomTransform zoomedAbout(const PreviewZoomTransform& from, ZoomVector focus,
                                   double scale) const;
  void zoomAbout(ZoomVector focus, double scale) { apply(zoomedAbout(transform_, focus, scale)); }
  // The zoom menu: the identity, or n % about the view's centre.
  void chooseFit() { apply({}); }
  void choosePercentage(int percent);
  void panBy(ZoomVector delta);

  // Middle-button panning follows one pointer (a device id) at a time.
  void middlePress(std::size_t pointer);
  // Answers whether the move belonged to the panning pointer.
  bool middleMove(std::size_t pointer, ZoomVector delta);
  void middleRelease(std::size_t pointer);
  // The panning pointer's drag was cancelled.
  void middleCancel() { middlePointer_.reset(); }
  bool middlePanning() const { return middlePointer_.has_value(); }

  // Trackpad gestures: the scale and pan are the gesture's totals since its
  // start.
  void gestureStart(ZoomVector point);
  void gestureUpdate(double scale, ZoomVector pan);
  // Pinch on platforms that send a scale signal, about the pointer.
  void pinch(ZoomVector pointer, double scale);
  // A scroll; zooms only with Control held (200 px up doubles the scale).
  // Answers whether the scroll was taken.
  bool scroll(ZoomVector pointer, double dx, double dy, bool control);

  // Space pressed while this preview is the hovered one: enters grab mode
  // over a zoomed preview unless a text field has the focus. A press while
  // already in grab mode (a key repeat) keeps the drag seen so far.
  void spacePressed(bool active, bool textFieldFocused);
  // Space released: leaves grab mode and runs the deferred action when no
  // drag happened.
  void spaceReleased();
  // A drag while in grab mode pans.
  void grabDrag(ZoomVector delta);
  bool grabMode() const { return grabMode_; }
  bool dragged() const { return dragged_; }
  void setDeferredSpaceAction(std::function<void()> action) {
    deferredSpaceAction_ = std::move(action);
  }
  bool hasDeferredSpaceAction() const { return static_cast<bool>(deferredSpaceAction_); }

 private:
  void changed();

  PreviewZoomTransform transform_;
  ZoomSize viewSize_;
  std::optional<ZoomSize> sourceSize_;
  double devicePixelRatio_ = 1;
  PreviewZoomTransform gestureStartTransform_;
  ZoomVector gestureStartPoint_;
  std::optional<std::size_t> middlePointer_;
  bool grabMode_ = false;
  bool dragged_ = false;
  std::function<void()> deferredSpaceAction_;
};

}  // namespace tandrel

template <>
struct std::hash<tandrel::PreviewZoomTransform> {
  std::size_t operator()(const tandrel::PreviewZoomTransform& t) const noexcept;
};
