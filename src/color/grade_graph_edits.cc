/*
 * Edits a node chain by copying its nodes into a vector, changing that and wrapping it in a new
 * graph. The single-node helpers return a changed copy, which can be put back with replaceNode or
 * inserted as a new node.
 */
#include "color/grade_graph_edits.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tandrel {

GradeGraph insertNodeAfter(const GradeGraph& graph, GradeNode node,
                           const std::optional<std::string>& afterId) {
  std::vector<GradeNode> nodes = graph.nodes.toVector();
  auto at = nodes.end();
  if (afterId) {
    const auto found = std::ranges::find(nodes, *afterId, &GradeNode::id);
    // The position after the last node equals end(), so inserting there is valid too.
    if (found != nodes.end()) at = found + 1;
  }
  nodes.insert(at, std::move(node));
  return {std::move(nodes)};
}

GradeGraph removeNodesWithId(const GradeGraph& graph, const std::string& id) {
  std::vector<GradeNode> nodes = graph.nodes.toVector();
  std::erase_if(nodes, [&](const GradeNode& node) { return node.id == id; });
  return {std::move(nodes)};
}

std::optional<GradeGraph> moveNodeToSlot(const GradeGraph& graph, int oldIndex, int newIndex) {
  // Signed, so that the range checks compare like with like and a negative index is caught.
  const int count = static_cast<int>(graph.nodes.size());
  if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) return std::nullopt;
  // Taking the node out shifts the later slots down by one. In a, b, c, d, moving index 0 to slot
  // 2 inserts at 1 and gives b, a, c, d.
  if (newIndex > oldIndex) --newIndex;
  // Covers both slots next to the node, oldIndex and oldIndex + 1.
  if (newIndex == oldIndex) return std::nullopt;
  std::vector<GradeNode> nodes = graph.nodes.toVector();
  // Taken out before the erase, which would otherwise destroy the node.
  GradeNode moved = std::move(nodes[oldIndex]);
  nodes.erase(nodes.begin() + oldIndex);
  nodes.insert(nodes.begin() + newIndex, std::move(moved));
  return GradeGraph{std::move(nodes)};
}

GradeNode copyOfNode(const GradeNode& node, std::string id) {
  GradeNode copy = node;
  copy.id = std::move(id);
  return copy;
}

GradeNode resetNode(const GradeNode& node) {
  GradeNode reset = node;
  reset.op = defaultOperation(kindOf(node.op));
  reset.opacity = 1;
  reset.mask.reset();
  return reset;
}

GradeNode withLutFile(const GradeNode& node, const std::string& path) {
  const auto* lut = std::get_if<LutGrade>(&node.op);
  GradeNode changed = node;
  // The LUT pointer starts null, so the node has no effect on colours until the parsed file is
  // attached. Parameters of another kind of operation are lost, while the id, label, mask and
  // opacity stay.
  changed.op = LutGrade{path, lut ? lut->strength : 1, nullptr};
  return changed;
}

}  // namespace tandrel
