/*
 * Holds the basic queries on a grade chain and its JSON form. Writing leaves out fields at their
 * defaults, and reading fills them in again. The two sides must agree on the short keys, and the
 * operation's own parameters are delegated to the operation's reader and writer. A node that
 * cannot be identified is dropped without losing the rest of the chain.
 */
#include "color/grade_graph.h"

#include <algorithm>
#include <vector>

#include "color/detail/value_or_null.h"
#include "core/json_read.h"

namespace tandrel {

// Opacity is tested as a negated comparison because comparing NaN with 0 is false, which keeps
// such a node active.
bool GradeNode::isActive() const { return enabled && !(opacity <= 0) && !isNeutral(op); }

bool GradeGraph::isNeutral() const {
  return std::none_of(nodes.begin(), nodes.end(),
                      [](const GradeNode& node) { return node.isActive(); });
}

GradeGraph replaceNode(const GradeGraph& graph, const GradeNode& node) {
  const auto& nodes = graph.nodes;
  // Looks first, so that an unknown id does not cost a rebuilt list.
  if (std::none_of(nodes.begin(), nodes.end(),
                   [&](const GradeNode& n) { return n.id == node.id; })) {
    return graph;
  }
  std::vector<GradeNode> replaced = nodes.toVector();
  // Runs on after a match, since ids are not forced to be unique.
  for (auto& n : replaced) {
    if (n.id == node.id) n = node;
  }
  return {std::move(replaced)};
}

// Fills gaps: with n1 and n3 in use the result is n2. The loop ends because a graph holds finitely
// many ids.
std::string nextGradeNodeId(const GradeGraph& graph) {
  for (size_t n = 1;; ++n) {
    std::string id = "n" + std::to_string(n);
    if (std::none_of(graph.nodes.begin(), graph.nodes.end(),
                     [&](const GradeNode& node) { return node.id == id; })) {
      return id;
    }
  }
}

Json toJson(const GradeNode& node) {
  Json json = Json::object();
  json["id"] = node.id;
  json["op"] = toJson(node.op);
  if (!node.label.empty()) json["label"] = node.label;
  if (!node.enabled) json["off"] = true;
  if (node.opacity != 1) json["op%"] = node.opacity;
  // A mask that has no effect is not written, so it does not come back after a save and load.
  if (node.mask && node.mask->isEffective()) json["mask"] = toJson(*node.mask);
  return json;
}

std::optional<GradeNode> gradeNodeFromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto id = json.find("id");
  if (id == json.end() || !id->is_string()) return std::nullopt;
  // A missing "op" arrives as null, which is not an object and so yields no operation.
  auto op = gradeOperationFromJson(detail::valueOrNull(json, "op"));
  if (!op) return std::nullopt;
  GradeNode node;
  node.id = id->get<std::string>();
  node.op = std::move(*op);
  node.label = readOr<std::string>(json, "label", "");
  const auto off = json.find("off");
  // Just a JSON true switches the node off; a missing key or another type leaves it enabled.
  node.enabled = !(off != json.end() && off->is_boolean() && off->get<bool>());
  // Brings stored opacities into range: 1.7 becomes 1.
  node.opacity = std::clamp(readOr<double>(json, "op%", 1.0), 0.0, 1.0);
  node.mask = nodeMaskFromJson(detail::valueOrNull(json, "mask"));
  return node;
}

Json gradeGraphToJson(const GradeGraph& graph) {
  Json json = Json::array();
  for (const auto& node : graph.nodes) json.push_back(toJson(node));
  return json;
}

GradeGraph gradeGraphFromJson(const Json& json) {
  if (json.is_null()) return {};
  std::vector<GradeNode> nodes;
  // Node order in the array is the order of application, so the nodes are appended as they are
  // read.
  for (const auto& element : requireArray(json, "gg")) {
    if (auto node = gradeNodeFromJson(element)) nodes.push_back(std::move(*node));
  }
  return {std::move(nodes)};
}

}  // namespace tandrel
