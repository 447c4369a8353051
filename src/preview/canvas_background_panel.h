#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "timeline/canvas_background.h"

namespace tandrel {

struct ReelComposition;
class TimelineController;

// What the canvas background panel shows, rebuilt from the open composition
// after every commit. Without a segment id it edits the reel default.
struct CanvasBackgroundPanelState {
  std::optional<std::string> segmentId{};
  CanvasBackground effective{};
  std::optional<CanvasBackground> own{};  // the segment's own background
  std::string keyPrefix{};                // "canvas-reel" or "canvas-<segment id>"
  bool active = false;                    // reel level, or a segment with its own
  bool anyOwn = false;                    // some segment has its own background

  // The dropdown's value; none is "same as the reel" (segment level only).
  std::optional<CanvasFill> dropdownValue() const;
  bool showsColorField() const { return !segmentId; }
  bool showsImageRow() const { return active && effective.fill == CanvasFill::image; }
  bool showsBlurSlider() const { return active && effective.fill != CanvasFill::color; }
  bool showsApplyToAll() const { return segmentId || anyOwn; }
  // The slider's value, a whole number in 0..100.
  int sliderValue() const;
};

CanvasBackgroundPanelState canvasBackgroundPanelState(const ReelComposition& composition,
                                                      ReframeMode reelMode,
                                                      const std::optional<std::string>& segmentId);

// The file name of an image path written with either kind of separator.
std::string_view canvasImageFileName(std::string_view path);

// The panel's edits. Each commits one new composition on the controller;
// keyed edits of one control coalesce into one undo step.
class CanvasBackgroundEdits {
 public:
  CanvasBackgroundEdits(TimelineController& controller, std::optional<std::string> segmentId)
      : controller_(controller), segmentId_(std::move(segmentId)) {}

  CanvasBackgroundPanelState state() const;
  // Edits another segment's own background from now on.
  void setSegment(std::string segmentId) { segmentId_ = std::move(segmentId); }
  // The dropdown: none drops a segment's own background; image without an
  // image path asks for a picture and changes nothing yet (returns true).
  bool chooseFill(std::optional<CanvasFill> fill);
  // The colour field (reel level): no colour stores opaque black.
  void setBackgroundColor(std::optional<int64_t> argb);
  // The slider, rounded to a whole number.
  void setBlur(double sliderValue);
  // The chooser's answer; none (cancelled) changes nothing.
  void setImage(const std::optional<std::string>& path);
  // Every segment loses its own background and the reel default becomes the
  // background the panel shows.
  void applyToAll();

 private:
  void set(std::optional<CanvasBackground> background, std::string_view keySuffix);

  TimelineController& controller_;
  std::optional<std::string> segmentId_;
};

// The composition after applying `effective` to every segment.
ReelComposition applyCanvasBackgroundToAll(const ReelComposition& composition,
                                           const CanvasBackground& effective);

}  // namespace tandrel
