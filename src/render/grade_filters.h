#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tandrel {

struct ColorAdjustValues;
struct GradeGraph;
struct GradeNode;
struct SegmentSettings;
struct WindowKeyframe;

// LUT files of a render by transform key ("<prefix>_<pass>",
// "<prefix>_q<pass>"), names relative to FFmpeg's working folder.
using LutFiles = std::map<std::string, std::string>;

// A grade pass whose LUT the render did not bake: a fault of the render,
// not of the reel.
class MissingLutFile : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The file for a key; throws MissingLutFile "Missing LUT file for <key>"
// when the render did not bake it.
const std::string& lutPathFor(const LutFiles& luts, const std::string& key);

// "colorlevels=..." when the settings hold exactly six levels values.
std::vector<std::string> levelsFilter(const SegmentSettings& settings);
// Brightness/contrast/saturation, channel gains, shadows/highlights: each
// filter only when it changes something.
std::vector<std::string> colorAdjustFilters(const ColorAdjustValues& values);
std::string sharpenFilter(double amount);
std::string videoDenoiseFilter(double amount);

// A time expression in T (seconds) of one window value along its keys,
// linear between keys and held outside them; the conditionals nest as a
// balanced tree.
std::string windowKeyExpr(const std::vector<WindowKeyframe>& keys, char value);

// What a grade chain needs besides its graph.
struct GradeChainContext {
  const LutFiles* luts = nullptr;
  int width = 0;
  int height = 0;
  int fps = 30;
};

// Statements from `in` to `out` applying the graph's render passes (RGB
// inside, yuv420p out); nothing when the graph has no pass.
std::optional<std::string> gradeChainFilter(const GradeGraph& graph, const GradeChainContext& c,
                                            const std::string& in, const std::string& out,
                                            const std::string& prefix);

// The node's own filter from link `in` to `result`, for pass j.
std::string gradeNodeFilter(const GradeNode& node, const GradeChainContext& c,
                            const std::string& in, const std::string& result,
                            const std::string& prefix, size_t pass);

// The mask links of a masked node pass: the untouched input under
// "<q>base" and the grey mask under "<q>m". `opacity` below 1 scales the
// mask.
std::string gradeNodeMask(const GradeNode& node, const GradeChainContext& c, const std::string& in,
                          const std::string& q, const std::string& prefix, size_t pass,
                          double opacity);

}  // namespace tandrel
