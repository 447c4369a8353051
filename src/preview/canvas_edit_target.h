#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "preview/canvas_item_frame.h"
#include "preview/canvas_snapping.h"
#include "timeline/selected_item.h"

namespace tandrel {

class TimelineController;
struct CanvasGeometry;
struct CaptionTrack;

// What a drag on the canvas changes; the names go into coalescing keys.
enum class CanvasDragMode { move, scale, rotate, crop };
std::string_view nameOf(CanvasDragMode mode);

// How a drag on one selected item edits it, built at the time shown.
struct CanvasEditTarget {
  // The new centre (fractions), scale value, rotation (degrees) and key;
  // commits at once.
  using Apply = std::function<void(CanvasPoint centre, double value, double rotation,
                                   const std::string& key)>;

  SelectedItem selection;
  CanvasItemFrame frame;
  double value = 1;  // the scale value now
  double min = 0;
  double max = 0;
  std::function<std::string(double)> format;  // the readout of a scale value
  Apply apply;
  bool rotatable = false;
  std::optional<CanvasSafeZone> safeZone;
};

// "37 %" and "48": the two readouts of scale values.
std::string percentReadout(double value);
std::string integerReadout(double value);

// The edit target of a selection at the geometry's time, or none (audio,
// effects, no id, not found, outside its span, on a locked track). With
// shiftHeld a caption line edits the whole caption track.
std::optional<CanvasEditTarget> editTargetFor(const CanvasGeometry& geometry,
                                              TimelineController& controller,
                                              const std::optional<SelectedItem>& selection,
                                              bool shiftHeld);

// Scale on a corner of the target's frame (within 14 px), else rotate on
// its rotation handle when it has one, else none.
std::optional<CanvasDragMode> handleAt(const CanvasEditTarget& target, CanvasPoint p,
                                       const CanvasRect& canvasRect, CanvasSize layerSize);

// Moves the whole caption track as it was at drag start (`track`) by dx, dy
// (fractions) and scales its font sizes by ratio, every line's own offsets
// and sizes with it; one commit under the key.
void moveCaptionTrack(TimelineController& controller, const CaptionTrack& track, double dx,
                      double dy, double ratio, const std::string& key);

}  // namespace tandrel
