#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "core/json_fwd.h"
#include "core/shared_list.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// One point of a horizontal crop path: time in ms on the owner's clock, x the
// crop centre as a fraction (0.5 centred).
struct CropKeyframe {
  int64_t time = 0;
  double x = 0.5;

  bool operator==(const CropKeyframe&) const = default;
};

// One half of a two-face split screen.
struct SplitPanel {
  double height = 0.5;  // fraction of the output height
  double y = 0.5;       // vertical crop position inside the source
  SharedList<CropKeyframe> keyframes{};

  bool operator==(const SplitPanel&) const = default;
};

// Where the frame is split in two (ranges in ms on the crop path's clock).
struct SplitScreenLayout {
  SharedList<std::pair<int64_t, int64_t>> ranges{};
  SplitPanel top{};
  SplitPanel bottom{};

  bool operator==(const SplitScreenLayout&) const = default;
};

// How a clip is fitted to the vertical canvas, with its crop path.
struct ReframeSettings {
  ReframeMode mode = ReframeMode::center;
  SharedList<CropKeyframe> keyframes{};
  double y = 0.5;
  std::optional<SplitScreenLayout> split{};
  // Width-to-height ratio of the crop window; 0 or below: the source's own.
  std::optional<double> aspect{};

  // Index of the first crop key within 40 ms of `time` (inclusive), or -1.
  int keyframeIndexNear(int64_t time) const;
  // The settings with the crop centre x (clamped to 0..1) at `time`: a key
  // within 40 ms takes the value and keeps its time, else a key is added and
  // the path stays sorted by time.
  ReframeSettings setKeyframe(int64_t time, double x) const;

  bool operator==(const ReframeSettings&) const = default;
};

// The settings without the first crop key within 40 ms of `time`; the same
// settings when no key is that near.
ReframeSettings removeCropKeyframeNear(const ReframeSettings& settings, int64_t time);

// Crop paths are lists of [time, x]; x is written with 4 decimals. The reader
// skips elements that are not lists of at least two numbers.
Json toJson(const SharedList<CropKeyframe>& keyframes);
SharedList<CropKeyframe> readCropKeyframes(const Json* json);

Json toJson(const SplitScreenLayout& layout);
SplitScreenLayout splitScreenLayoutFromJson(const Json& json);

Json toJson(const ReframeSettings& settings);
// None when the value is not an object or its mode is missing or unknown.
std::optional<ReframeSettings> reframeSettingsFromJson(const Json* json);

}  // namespace tandrel
