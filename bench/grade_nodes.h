#pragma once

#include <string>
#include <utility>

#include "color/grade_graph.h"

namespace tandrel {

// A grade node of the id running the operation, for building graphs.
inline GradeNode benchNode(std::string id, GradeOperation op) {
  GradeNode node;
  node.id = std::move(id);
  node.op = std::move(op);
  return node;
}

}  // namespace tandrel
