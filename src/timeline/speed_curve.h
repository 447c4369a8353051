#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "timeline/timeline_enums.h"

namespace tandrel {

// The output time (ms) after each 48th of a source span under a speed curve:
// entry 0 is 0, entry 48 the output length.
using SpeedCurveTable = std::array<double, 49>;

// The (progress 0..1, speed factor) points of a preset; empty for none.
std::span<const std::pair<double, double>> speedCurvePoints(SpeedCurve curve);

// The speed factor of a preset at a progress (clamped to 0..1), linear
// between its points; 1 for none.
double speedCurveValueAt(SpeedCurve curve, double progress);

// Entry k + 1 = entry k + span / 48 / (factor at (k + 0.5) / 48 × speed).
SpeedCurveTable speedCurveTimeTable(SpeedCurve curve, double spanMs, double speed);

}  // namespace tandrel
