#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "color/grade_operation.h"
#include "color/node_mask.h"
#include "core/json_fwd.h"
#include "core/shared_list.h"

namespace tandrel {

// One step of a grade chain.
struct GradeNode {
  std::string id;
  GradeOperation op;
  std::string label;  // empty: none
  bool enabled = true;
  double opacity = 1;  // 0..1, mix of the result with the input
  std::optional<NodeMask> mask;

  // Enabled, opacity above 0 (NaN counts as above) and a non-neutral operation.
  bool isActive() const;
  bool isBypassed() const { return !isActive(); }
  bool operator==(const GradeNode&) const = default;
};

struct ColorAdjustments;
struct Lut3D;
struct LutPass;
struct NodePass;
// One pass of a planned graph: a run of colour nodes baked into one LUT, or a
// node that needs its own step (an effect, or a masked node).
using GradePass = std::variant<LutPass, NodePass>;
// Parsed LUT files by the path the graph names them with.
using LutMap = std::map<std::string, std::shared_ptr<const Lut3D>>;

// An ordered chain of nodes; the first is applied first.
struct GradeGraph {
  SharedList<GradeNode> nodes;

  // No node is active: the graph changes nothing.
  bool isNeutral() const;
  // The passes in graph order: consecutive active unmasked colour nodes form
  // one LutPass; every other active node is a NodePass. Inactive nodes are
  // left out and split nothing.
  std::vector<GradePass> planPasses() const;
  // LUT paths of the enabled LUT nodes, each once, in graph order.
  std::vector<std::string> lutPaths() const;
  // The graph with each LUT node whose path the map holds carrying that LUT.
  GradeGraph withLoadedLuts(const LutMap& luts) const;
  // The node chain standing for the legacy colour settings and LUT: LUT,
  // photo match, primary wheels, curves, HSL (each only when it does
  // something), ids n1, n2, ... in that order.
  static GradeGraph fromLegacy(const ColorAdjustments& adjustments,
                               const std::optional<std::string>& lutPath);
  bool operator==(const GradeGraph&) const = default;
};

// The graph with every node of the node's id replaced by it, order and the
// other nodes kept; unchanged when no node has that id.
GradeGraph replaceNode(const GradeGraph& graph, const GradeNode& node);
// "n" and the smallest whole number from 1 that no node of the graph uses.
std::string nextGradeNodeId(const GradeGraph& graph);

Json toJson(const GradeNode& node);
// Nothing when "id" is not text or the operation is unknown; other wrong types
// throw JsonReadError.
std::optional<GradeNode> gradeNodeFromJson(const Json& json);

// An array of node objects in chain order.
Json gradeGraphToJson(const GradeGraph& graph);
// Missing or null gives the empty graph; a value that is not an array throws.
// Nodes that read as nothing are dropped.
GradeGraph gradeGraphFromJson(const Json& json);

}  // namespace tandrel
