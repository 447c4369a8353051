#pragma once

#include <vector>

#include "core/provider.h"

namespace tandrel {

// The posting schedule's parts of other screens: the reel menu's schedule
// dialog and the Today's uploads card above the project grid.
std::vector<ProviderOverride> scheduleSeamOverrides();

}  // namespace tandrel
