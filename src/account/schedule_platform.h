#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// The platform a post is planned for. The order is the order of every
// platform list and filter on screen; the value names are stored.
enum class SchedulePlatform { tiktok, instagram, youtube, other };

// Every value, in display order.
const std::vector<SchedulePlatform>& schedulePlatforms();
std::string_view schedulePlatformName(SchedulePlatform platform);
// The value of that stored name; `other` for a name that matches none.
SchedulePlatform schedulePlatformByName(std::string_view name);
// The platform's own name; `other` is localized.
std::string schedulePlatformLabel(SchedulePlatform platform);
// 0xRRGGBB, the same on every screen.
uint32_t schedulePlatformColor(SchedulePlatform platform);
// The web page where the user uploads by hand; none for `other`.
std::optional<std::string> schedulePlatformUploadPage(SchedulePlatform platform);

}  // namespace tandrel
