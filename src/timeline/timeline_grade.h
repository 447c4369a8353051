#pragma once

#include "color/grade_graph.h"
#include "color/grade_pass.h"

namespace tandrel {

struct Reel;
struct ReelComposition;

// The reel's grade: its stored timeline graph (even an empty one), else the
// graph standing for its legacy colour settings and LUT.
GradeGraph effectiveTimelineGrade(const ReelComposition& composition);

// The colour transforms a render bakes into .cube files: the timeline grade
// under "tl", then each placed main-sequence segment i with an active clip
// grade under "c<i>", with the loaded LUTs in place.
TransformMap buildGradeTransforms(const Reel& reel, const ReelComposition& composition,
                                  const LutMap& luts);

// The LUT files the timeline grade and the clip grades name, each read once
// (blocking; see loadLutFiles for what is skipped and what throws).
LutMap loadLutsForComposition(const ReelComposition& composition);

}  // namespace tandrel
