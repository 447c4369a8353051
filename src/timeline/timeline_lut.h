#pragma once

#include <optional>
#include <string>

namespace tandrel {

struct ReelComposition;

// The LUT file that grades the whole reel: the legacy LUT path without a
// timeline graph, else the path of the graph's first LUT node that has one.
std::optional<std::string> timelineLutPath(const ReelComposition& composition);

// Sets or (with none) removes the reel's LUT where the composition keeps it.
// In a timeline graph the node changed is the one timelineLutPath shows; a
// new path with no such node goes to the first LUT node, else to a new LUT
// node "lut<n>" (smallest free n) placed first.
ReelComposition withTimelineLut(const ReelComposition& composition,
                                const std::optional<std::string>& path);

}  // namespace tandrel
