#pragma once

#include <optional>
#include <string>

namespace tandrel {

// "pan=stereo|c0=<l>*c0|c1=<r>*c1" with three-decimal gains; none when the
// pan (-1 left .. 1 right, clamped) is under 0.001 either way. Panning only
// lowers the opposite channel.
std::optional<std::string> panFilter(double pan);

}  // namespace tandrel
