#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "timeline/timeline_enums.h"

namespace tandrel {

// The length target a reel is checked against; not stored with the reel.
enum class PlatformLimit { shorts, reels, tiktok, classic60, classic90, unlimited };

inline constexpr PlatformLimit kDefaultPlatformLimit = PlatformLimit::classic90;

std::string_view nameOf(PlatformLimit limit);
std::optional<PlatformLimit> platformLimitNamed(std::string_view name);
// The target's length in seconds; 0 means no limit.
int platformLimitSeconds(PlatformLimit limit);
inline bool isUnlimited(PlatformLimit limit) { return platformLimitSeconds(limit) == 0; }
// The label shown when the interface language has none.
std::string_view fallbackLabel(PlatformLimit limit);
std::string_view fallbackLabel(ReframeMode mode);

// The localized label, else the fallback label.
std::string platformLimitLabel(PlatformLimit limit);
// The label and " (<seconds>s)"; the label alone for no limit.
std::string platformLimitLabelWithSeconds(PlatformLimit limit);
std::string reframeModeLabel(ReframeMode mode);
// Looks up a localized enumeration label (localizedEnumLabel's shape).
using EnumLabelLookup =
    std::function<std::optional<std::string>(std::string_view enumName, std::string_view value)>;
// The mode's label from the lookup ("ReframeMode", value name), else the
// fallback label.
std::string reframeModeLabel(ReframeMode mode, const EnumLabelLookup& lookup);

}  // namespace tandrel
