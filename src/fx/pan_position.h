#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "timeline/reframe_settings.h"

namespace tandrel {

// The crop centre (0..1) of reframe settings at a source time: 0.5 without
// crop keys, else the keys sampled linearly (the first value before the
// first key, the last after the last), clamped to 0..1. The preview and the
// render frame a segment through this one function.
double panPositionAt(const ReframeSettings& reframe, int64_t sourceMs);

// The crop path over the source range [start, end], times relative to
// start: the position at start, the stored keys strictly inside, the
// position at end; one key when all values are equal, (0, 0.5) without keys.
std::vector<CropKeyframe> panKeysBetween(const ReframeSettings& reframe, int64_t startMs,
                                         int64_t endMs);

// The same path for a segment that plays backwards.
std::vector<CropKeyframe> reversedPanKeys(const ReframeSettings& reframe, int64_t startMs,
                                          int64_t endMs);

// The split-screen plan inside [start, end], times relative to start; none
// unless the settings are autoFaceMulti with a split layout that has a range
// there.
std::optional<SplitScreenLayout> splitScreenPlanBetween(const ReframeSettings& reframe,
                                                        int64_t startMs, int64_t endMs);

}  // namespace tandrel
