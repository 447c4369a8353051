#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/reel_summary.h"
#include "timeline/platform_limit.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

class TimelineController;

// The aspects the format menu lists, in its order.
inline constexpr std::array<ReelAspect, 4> kReelFormatAspects{
    ReelAspect::portrait9x16, ReelAspect::square1x1, ReelAspect::portrait4x5,
    ReelAspect::landscape16x9};
// The reframe modes in the menu's (the enumeration's) order.
inline constexpr std::array<ReframeMode, 6> kReelFormatModes{
    ReframeMode::center,   ReframeMode::manual,   ReframeMode::fitBlur,
    ReframeMode::fitBlack, ReframeMode::autoFace, ReframeMode::autoFaceMulti};

// The format button's text: "<label> • <W>×<H>".
std::string reelFormatLabel(ReelAspect aspect);
// An aspect's menu entry: "<label>  <W>×<H>".
std::string reelAspectEntryLabel(ReelAspect aspect);
// The crop icon of an aspect (Material icon name).
std::string_view reelAspectIcon(ReelAspect aspect);

// Commit the reel with another aspect or reframe mode as one undo step;
// choosing the current value commits nothing.
void setReelAspect(TimelineController& controller, ReelAspect aspect);
void setReelReframeMode(TimelineController& controller, ReframeMode mode);

}  // namespace tandrel
