#pragma once

#include <optional>
#include <string>

#include "color/grade_graph.h"

namespace tandrel {

// The chain edits of the colour studio's node list. Each returns a new graph
// and leaves the given one as it is.

// The node inserted right after the first node of afterId; last when no
// node has that id or none is given.
GradeGraph insertNodeAfter(const GradeGraph& graph, GradeNode node,
                           const std::optional<std::string>& afterId);
// The graph without every node of the id.
GradeGraph removeNodesWithId(const GradeGraph& graph, const std::string& id);
// The node at oldIndex dropped into the slot newIndex, counted before the
// node is taken out (0 before the first node, size after the last). None
// when the drop leaves the order as it is or an index is out of range.
std::optional<GradeGraph> moveNodeToSlot(const GradeGraph& graph, int oldIndex, int newIndex);
// A copy of the node under a new id.
GradeNode copyOfNode(const GradeNode& node, std::string id);
// The node with its kind's default operation, opacity 1 and no mask; its id,
// label and enabled flag kept.
GradeNode resetNode(const GradeNode& node);
// The node as a LUT node of the file: its LUT strength kept when it is a LUT
// node, else 1.
GradeNode withLutFile(const GradeNode& node, const std::string& path);

}  // namespace tandrel
