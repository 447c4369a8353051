#pragma once

#include <map>
#include <string>

#include "core/tool_locator.h"
#include "support/test_support.h"

namespace tandrel::testing {

// A locator that finds the real ffmpeg and ffprobe on the system and the
// given programs through their overrides.
ToolLocator locatorWith(std::map<Tool, std::string> overrides = {});

// Writes an executable shell script into the folder and returns its path.
std::string script(const TempDir& dir, const std::string& name, const std::string& body);

}  // namespace tandrel::testing
