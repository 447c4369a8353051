#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "audio/remix_plan.h"

namespace tandrel {

// The shortest remix length a user may ask for.
inline constexpr int64_t kMinRemixTargetMs = 3000;

// A remix length typed in seconds ("45.5", or "45,5" with a decimal comma)
// as ms, rounded; none for text that is not a number, or below 3 seconds.
std::optional<int64_t> parseRemixSeconds(std::string_view text);

// The clip's length in seconds with one decimal, as the length field
// starts: 12345 -> "12.3".
std::string remixSecondsText(int64_t durationMs);

// The joins of a plan, "0:12→0:04, 0:20→0:04": for each piece after the
// first, where the previous piece ends and where this one starts, in
// whole seconds.
std::string remixJoinPoints(const RemixPlan& plan);

}  // namespace tandrel
