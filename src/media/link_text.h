#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "media/social_platform.h"

namespace tandrel {

// True for an absolute http or https URI (scheme in any case) whose host
// holds a dot, so "https://localhost/x" is not a web link.
bool isWebLink(std::string_view text);

// The web links of a text split on runs of white space, in text order,
// each once (the first occurrence is kept).
std::vector<std::string> linksInText(std::string_view text);

// How many of the links belong to each platform; platforms without links
// are absent.
std::map<SocialPlatform, int> countLinksByPlatform(const std::vector<std::string>& links);

}  // namespace tandrel
