/*
 * Gathers the color grades of a reel, one for the whole timeline and one per placed clip, into a
 * single transform map, and loads the LUT files they refer to. The LUTs are loaded first and then
 * passed to buildGradeTransforms.
 */
#include "timeline/timeline_grade.h"

#include <algorithm>
#include <string>
#include <vector>

#include "color/lut_files.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

namespace {

// Keeps first-seen order and drops repeats, also those within more itself.
void appendNew(std::vector<std::string>& paths, const std::vector<std::string>& more) {
  for (const auto& path : more) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  }
}

void appendAll(TransformMap& map, TransformMap more) {
  for (auto& entry : more) map.push_back(std::move(entry));
}

}  // namespace

GradeGraph effectiveTimelineGrade(const ReelComposition& composition) {
  // A stored graph wins outright; the legacy adjustments and LUT path count only without one.
  if (composition.gradeGraph) return *composition.gradeGraph;
  return GradeGraph::fromLegacy(composition.colorAdjustments, composition.lutPath);
}

TransformMap buildGradeTransforms(const Reel& reel, const ReelComposition& composition,
                                  const LutMap& luts) {
  const ReelComposition prepared = composition.withDefaultTracks().withoutDisabledItems();
  const TimelineLayout layout = TimelineLayout::compute(reel, prepared);
  TransformMap map = gradeTransformMap(effectiveTimelineGrade(prepared).withLoadedLuts(luts), "tl");
  for (size_t i = 0; i < layout.placements.size(); ++i) {
    const auto& graph = layout.placements[i].settings.gradeGraph;
    // A skipped clip still uses up its index: with placement 1 neutral, the prefixes are "c0" and
    // "c2".
    if (!graph || graph->isNeutral()) continue;
    appendAll(map, gradeTransformMap(graph->withLoadedLuts(luts), "c" + std::to_string(i)));
  }
  return map;
}

LutMap loadLutsForComposition(const ReelComposition& composition) {
  std::vector<std::string> paths = effectiveTimelineGrade(composition).lutPaths();
  // Covers all stored segment settings, including those of segments the layout may leave out.
  for (const auto& [segmentId, settings] : composition.settingsBySegment) {
    if (settings.gradeGraph) appendNew(paths, settings.gradeGraph->lutPaths());
  }
  return loadLutFiles(paths);
}

}  // namespace tandrel
