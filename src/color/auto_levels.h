#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tandrel {

// Input levels that stretch the frames' 0.5 % and 99.5 % points of each
// channel to the full range: red black, red white, green black, green white,
// blue black, blue white, each a fraction of 255. A channel already spanning
// more than 245 levels is left alone; one spanning less than 85 gets a span
// of 85 around its middle. No pixel gives 0, 1, 0, 1, 0, 1.
std::array<double, 6> autoLevelsFromFrames(const std::vector<std::vector<uint8_t>>& frames);

}  // namespace tandrel
