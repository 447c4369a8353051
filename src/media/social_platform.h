#pragma once

#include <string>
#include <string_view>

namespace tandrel {

// The platform a video link belongs to, in this order.
enum class SocialPlatform { youtube, instagram, facebook, tiktok, x, other };

// "YouTube", "Instagram", "Facebook", "TikTok", "X / Twitter"; empty for
// other, whose name is the caller's to choose.
std::string_view socialPlatformDisplayName(SocialPlatform platform);

// The platform whose domain is the link's host or a parent domain of it.
// Text that is not an absolute URI with a host gives other.
SocialPlatform platformOfUrl(std::string_view url);

}  // namespace tandrel
