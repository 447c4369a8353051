#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "timeline/keyframe.h"
#include "timeline/ops/keyframes.h"
#include "timeline/reframe_settings.h"

namespace tandrel {

// What the keyframe navigator beside a transform row offers for an item's
// keys (times relative to the item's start) at the playhead.
struct KeyframeNavigatorState {
  bool hasKeyframes = false;
  std::optional<int64_t> previous;  // timeline time to seek to
  std::optional<int64_t> next;
  bool atKey = false;    // a key within 40 ms of the playhead
  bool inRange = false;  // start <= playhead <= end (both ends included)

  static KeyframeNavigatorState of(const KeyframeList& keys, int64_t itemStartMs, int64_t itemEndMs,
                                   int64_t playheadMs);
};

// What the crop-path strip of a segment shows at the playhead.
struct KeyframeStripState {
  bool inRange = false;             // start <= playhead < end (the end excluded)
  int64_t sourceMs = 0;             // the playhead on the source clock
  std::size_t count = 0;            // crop keys inside the source span
  std::optional<int64_t> previous;  // timeline time to seek to
  std::optional<int64_t> next;
  bool atKey = false;
  double x = 0.5;  // crop centre shown by the slider, 0..1

  static KeyframeStripState of(const ReframeSettings& reframe, const KeyframeStripModel& model,
                               int64_t playheadMs);
};

// The strip's toggle: removes the crop key at the playhead, or pins the
// current crop centre there as a key.
ReframeSettings toggleCropKeyframe(const ReframeSettings& reframe, const KeyframeStripState& state);

// The number of slider steps of a seconds range: round((max - min) / step),
// at least 1.
int durationSliderDivisions(double minSeconds, double maxSeconds, double stepSeconds);

}  // namespace tandrel
