#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "color/grade_graph.h"
#include "color/rgb.h"

namespace tandrel {

// A run of active colour nodes without a mask, applied in order.
struct LutPass {
  std::vector<GradeNode> nodes;  // never empty

  // Each node's operation, mixed with its input by the node's opacity when
  // that is below 1; nothing is clamped between nodes.
  Rgb apply(const Rgb& c) const;
  bool operator==(const LutPass&) const = default;
};

// An active node that is a spatial effect or has a mask.
struct NodePass {
  GradeNode node;
  bool operator==(const NodePass&) const = default;
};

// A per-pixel colour function. Holds only immutable data, so a copy may run
// on any thread.
using ColorTransform = std::function<Rgb(const Rgb&)>;
// Transforms by key, in insertion order.
using TransformMap = std::vector<std::pair<std::string, ColorTransform>>;

// "<prefix>_<j>": the colour transform of pass j.
std::string passKey(std::string_view prefix, size_t pass);
// "<prefix>_q<j>": the qualifier matte of pass j.
std::string matteKey(std::string_view prefix, size_t pass);

// For each planned pass j: a LutPass, or a masked colour node on its own,
// gives its pass key; a node whose mask has a qualifier also gives its matte
// key, a transform with the matte value in all three channels. Effects
// without a qualifier give nothing.
TransformMap gradeTransformMap(const GradeGraph& graph, std::string_view prefix);

// The graph's LutPasses applied in order; masked nodes and effects take no
// part.
ColorTransform lutRunsTransform(const GradeGraph& graph);

}  // namespace tandrel
