#pragma once

#include <string>
#include <string_view>

#include "media/social_platform.h"

namespace tandrel {

// One localized message for yt-dlp's error output (any case), naming the
// platform where the message speaks of the site.
std::string friendlyYtDlpError(std::string_view errorOutput, SocialPlatform platform);

}  // namespace tandrel
