/*
 * Reads and replaces the LUT of the whole reel in whichever place the composition keeps it, the
 * legacy path or the timeline graph. Both functions pick the node with hasLutPath, so the path
 * shown is the one that gets changed. Edits are made on a copy that is returned, and the
 * composition passed in stays as it was.
 */
#include "timeline/timeline_lut.h"

#include <algorithm>
#include <vector>

#include "timeline/reel_composition.h"

namespace tandrel {

namespace {

const LutGrade* lutOf(const GradeNode& node) { return std::get_if<LutGrade>(&node.op); }

bool hasLutPath(const GradeNode& node) {
  const auto* lut = lutOf(node);
  return lut && lut->path;
}

// Tries lut1, lut2 and so on; with lut1 and lut3 taken it returns lut2.
std::string freeLutNodeId(const std::vector<GradeNode>& nodes) {
  for (int n = 1;; ++n) {
    std::string id = "lut" + std::to_string(n);
    if (std::none_of(nodes.begin(), nodes.end(),
                     [&id](const GradeNode& node) { return node.id == id; })) {
      return id;
    }
  }
}

}  // namespace

std::optional<std::string> timelineLutPath(const ReelComposition& composition) {
  // A stored graph hides the legacy path even when it has no nodes.
  if (!composition.gradeGraph) return composition.lutPath;
  for (const auto& node : composition.gradeGraph->nodes) {
    if (hasLutPath(node)) return lutOf(node)->path;
  }
  return std::nullopt;
}

ReelComposition withTimelineLut(const ReelComposition& composition,
                                const std::optional<std::string>& path) {
  ReelComposition result = composition;
  if (!composition.gradeGraph) {
    result.lutPath = path;
    return result;
  }
  std::vector<GradeNode> nodes = composition.gradeGraph->nodes.toVector();
  auto shown = std::find_if(nodes.begin(), nodes.end(), hasLutPath);
  if (!path) {
    // Only the first match goes, so a later LUT node with a path becomes the one shown.
    if (shown != nodes.end()) nodes.erase(shown);
  } else {
    if (shown == nodes.end()) {
      shown = std::find_if(nodes.begin(), nodes.end(),
                           [](const GradeNode& node) { return lutOf(node) != nullptr; });
    }
    if (shown != nodes.end()) {
      LutGrade lut;
      lut.path = path;
      // The strength must be read before op is replaced, so that a new file keeps the setting of
      // the old one.
      lut.strength = lutOf(*shown)->strength;
      shown->op = lut;
    } else {
      GradeNode node;
      node.id = freeLutNodeId(nodes);
      LutGrade lut;
      lut.path = path;
      node.op = lut;
      nodes.insert(nodes.begin(), std::move(node));
    }
  }
  result.gradeGraph = GradeGraph{std::move(nodes)};
  return result;
}

}  // namespace tandrel
