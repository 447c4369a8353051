/*
 * Derives the background panel's state from a composition and turns its controls into commits. The
 * state is computed afresh at each call, so an edit starts from what the controller holds at that
 * moment. Fill, blur and image edits go through the private set, which chooses between the reel
 * default and the segment's own settings and forms the undo key.
 */
#include "preview/canvas_background_panel.h"

#include <cmath>

#include "render/segment_framing.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

std::optional<CanvasFill> CanvasBackgroundPanelState::dropdownValue() const {
  if (!segmentId) return effective.fill;
  // A segment that only inherits its background reports none here, although effective is filled
  // in.
  if (own) return own->fill;
  return std::nullopt;
}

int CanvasBackgroundPanelState::sliderValue() const {
  return int(std::lround(std::clamp(effective.blurAmount, 0.0, 100.0)));
}

CanvasBackgroundPanelState canvasBackgroundPanelState(const ReelComposition& composition,
                                                      ReframeMode reelMode,
                                                      const std::optional<std::string>& segmentId) {
  CanvasBackgroundPanelState state;
  state.segmentId = segmentId;
  if (segmentId) {
    state.own = composition.segmentSettings(*segmentId).canvasBackground;
    state.effective = backgroundFillFor(composition, *segmentId, reelMode);
  } else {
    state.effective = reelCanvasBackground(composition, reelMode);
  }
  // The target is part of the key, so blur edits of the reel ("canvas-reel-blur") and of a segment
  // "s1" ("canvas-s1-blur") do not share one.
  state.keyPrefix = "canvas-" + segmentId.value_or("reel");
  state.active = !segmentId || state.own.has_value();
  for (const auto& [id, settings] : composition.settingsBySegment)
    if (settings.canvasBackground) state.anyOwn = true;
  return state;
}

std::string_view canvasImageFileName(std::string_view path) {
  // A path without a separator comes back whole, and one ending in a separator gives an empty
  // name. The result points into the caller's text and must not outlive it.
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

ReelComposition applyCanvasBackgroundToAll(const ReelComposition& composition,
                                           const CanvasBackground& effective) {
  ReelComposition next = composition;
  auto settings = composition.settingsBySegment.toMap();
  // Only the background is reset; the entries and their other settings stay.
  for (auto& [id, entry] : settings) entry.canvasBackground.reset();
  next.settingsBySegment = std::move(settings);
  next.canvasBackground = effective;
  return next;
}

CanvasBackgroundPanelState CanvasBackgroundEdits::state() const {
  return canvasBackgroundPanelState(controller_.composition(), controller_.reel().reframe,
                                    segmentId_);
}

void CanvasBackgroundEdits::set(std::optional<CanvasBackground> background,
                                std::string_view keySuffix) {
  const auto& composition = controller_.composition();
  const std::string key = state().keyPrefix + "-" + std::string(keySuffix);
  if (!segmentId_) {
    ReelComposition next = composition;
    next.canvasBackground = std::move(background);
    controller_.commit(std::move(next), key);
    return;
  }
  SegmentSettings settings = composition.segmentSettings(*segmentId_);
  settings.canvasBackground = std::move(background);
  controller_.commit(composition.withSegmentSettings(*segmentId_, settings), key);
}

bool CanvasBackgroundEdits::chooseFill(std::optional<CanvasFill> fill) {
  if (!fill) {
    // At reel level there is nothing to fall back to, so choosing none is ignored.
    if (segmentId_) set(std::nullopt, "fill");
    return false;
  }
  // Starting from the effective background means that a segment's first edit copies the inherited
  // values into its own background, which then no longer follows the reel.
  CanvasBackground next = state().effective;
  // Checked before the commit, so the former fill stays in force until setImage brings a path. An
  // empty path counts as none.
  if (*fill == CanvasFill::image && (!next.imagePath || next.imagePath->empty())) return true;
  next.fill = *fill;
  set(next, "fill");
  return false;
}

void CanvasBackgroundEdits::setBackgroundColor(std::optional<int64_t> argb) {
  ReelComposition next = controller_.composition();
  next.backgroundColor = argb.value_or(0xFF000000);
  // Committed without a key, unlike the edits that go through set.
  controller_.commit(std::move(next));
}

void CanvasBackgroundEdits::setBlur(double sliderValue) {
  CanvasBackground next = state().effective;
  // A slider position of 12.6 is stored as 13.
  next.blurAmount = double(std::lround(sliderValue));
  set(next, "blur");
}

void CanvasBackgroundEdits::setImage(const std::optional<std::string>& path) {
  if (!path) return;
  CanvasBackground next = state().effective;
  // Picking a picture also switches the fill, which completes a chooseFill call that returned
  // true.
  next.fill = CanvasFill::image;
  next.imagePath = *path;
  set(next, "img");
}

void CanvasBackgroundEdits::applyToAll() {
  controller_.commit(applyCanvasBackgroundToAll(controller_.composition(), state().effective));
}

}  // namespace tandrel
