#pragma once

#include <map>
#include <string>

#include "core/shared_list.h"
#include "timeline/reframe_settings.h"

namespace tandrel {

// The face-driven framing of a reel's segments without reframe settings of
// their own, by segment id, times from each segment's source in-point: the
// crop paths and the two-face split screens.
using AutoReframeKeys = std::map<std::string, SharedList<CropKeyframe>>;
using SplitLayouts = std::map<std::string, SplitScreenLayout>;

}  // namespace tandrel
