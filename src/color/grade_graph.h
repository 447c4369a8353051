#pragma once

#include <optional>
#include <string>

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

// An ordered chain of nodes; the first is applied first.
struct GradeGraph {
  SharedList<GradeNode> nodes;

  // No node is active: the graph changes nothing.
  bool isNeutral() const;
  bool operator==(const GradeGraph&) const = default;
};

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
