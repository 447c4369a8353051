/*
 * Resolves which colour grade is being edited, the whole timeline's or one clip's, and keeps the
 * view state around that editing. gradeFor and setGrade both branch on target() and find the clip
 * through clipAt, so a read and a write at the same time reach the same segment. Grades go into
 * the timeline controller's composition. The rest goes through change, which edits a copy of the
 * state and hands it to setState, until dispose closes that path.
 */
#include "timeline/color_studio_controller.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_grade.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

namespace {

// A clip's empty graph is stored as no graph at all; gradeFor turns that back into an empty graph,
// so callers see no difference.
std::optional<GradeGraph> storedClipGraph(const GradeGraph& graph) {
  if (graph.nodes.empty()) return std::nullopt;
  return graph;
}

// Drops the picture but not the CompareStill, so other holders of the pointer find a null image
// afterwards.
void release(CompareStill& still) { still.image.reset(); }

}  // namespace

ColorStudioController::ColorStudioController(TimelineController& timeline) : timeline_(timeline) {}

ColorStudioController::~ColorStudioController() = default;

template <class Change>
void ColorStudioController::change(Change&& apply) {
  if (disposed_) return;
  // The setters edit this copy, so a change of several fields, as in setTarget, is published as
  // one state.
  ColorStudioState next = state();
  apply(next);
  setState(std::move(next));
}

std::optional<std::string> ColorStudioController::clipAt(int64_t timeMs) const {
  // A selected segment wins whatever timeMs is, even when that time lies over another clip. The
  // isSegmentId check passes over a selection whose segment has left the reel.
  if (const auto& selected = timeline_.primarySelection();
      selected && selected->kind == SelectionKind::segment && selected->id &&
      timeline_.isSegmentId(*selected->id)) {
    return selected->id;
  }
  const TimelineLayout& layout = timeline_.layout();
  if (layout.placements.empty() || layout.isUncoveredAt(timeMs)) return std::nullopt;
  // Searching from the back finds the latest start not after timeMs: with starts at 0, 4000 and
  // 9000, time 5000 skips 9000 and gives the clip at 4000. This relies on placements being in
  // start order.
  for (auto it = layout.placements.rbegin(); it != layout.placements.rend(); ++it) {
    if (it->startMs <= timeMs) return it->segment.id;
  }
  return std::nullopt;
}

GradeGraph ColorStudioController::gradeFor(int64_t timeMs) const {
  if (target() == ColorTarget::timeline) return effectiveTimelineGrade(timeline_.composition());
  const auto id = clipAt(timeMs);
  if (!id) return {};
  const auto& graph = timeline_.composition().segmentSettings(*id).gradeGraph;
  return graph ? *graph : GradeGraph{};
}

void ColorStudioController::setGrade(int64_t timeMs, const GradeGraph& graph,
                                     const std::optional<std::string>& key) {
  std::optional<std::string> coalescing;
  // The target's name is part of the key, so a clip edit and a timeline edit with the same key do
  // not join into one undo step.
  if (key) coalescing = "grade-" + std::string(nameOf(target())) + "-" + *key;
  if (target() == ColorTarget::timeline) {
    ReelComposition next = timeline_.composition();
    // Stored even when empty, so the legacy settings do not come back.
    next.gradeGraph = graph;
    timeline_.commit(std::move(next), coalescing);
    return;
  }
  const auto id = clipAt(timeMs);
  if (!id) return;
  // Starts from the clip's full settings, so replacing the graph leaves its other settings as they
  // were.
  SegmentSettings settings = timeline_.composition().segmentSettings(*id);
  settings.gradeGraph = storedClipGraph(graph);
  timeline_.updateSegmentSettings(*id, settings, coalescing);
}

int ColorStudioController::applyToAllClips(const GradeGraph& graph) {
  const ReelComposition& current = timeline_.composition();
  auto settings = current.settingsBySegment.toMap();
  const auto& segments = timeline_.reel().segments;
  for (const ReelSegment& segment : segments) {
    SegmentSettings entry = current.segmentSettings(segment.id);
    entry.gradeGraph = storedClipGraph(graph);
    settings[segment.id] = std::move(entry);
  }
  // All segments are changed in one map and committed once, which makes the whole action a single
  // edit.
  ReelComposition next = current;
  next.settingsBySegment = std::move(settings);
  timeline_.commit(std::move(next));
  return static_cast<int>(segments.size());
}

void ColorStudioController::setTarget(ColorTarget target) {
  change([&](ColorStudioState& s) {
    s.target = target;
    // The selected node belongs to the previous target's graph, so it is cleared together with the
    // switch.
    s.selectedNodeId.reset();
  });
}

void ColorStudioController::selectNode(std::optional<std::string> id) {
  change([&](ColorStudioState& s) { s.selectedNodeId = std::move(id); });
}

void ColorStudioController::setBypass(bool bypass) {
  change([&](ColorStudioState& s) { s.bypassGrades = bypass; });
}

void ColorStudioController::setPickingColor(bool picking) {
  change([&](ColorStudioState& s) { s.pickingColor = picking; });
}

void ColorStudioController::setShowMatte(bool show) {
  change([&](ColorStudioState& s) { s.showMatte = show; });
}

void ColorStudioController::setCopiedGrade(std::optional<GradeGraph> graph) {
  change([&](ColorStudioState& s) { s.copiedGrade = std::move(graph); });
}

void ColorStudioController::addStill(CompareStillPtr still) {
  // Refusing null here lets dispose dereference the listed stills without checking.
  if (!still) return;
  change([&](ColorStudioState& s) { s.stills.push_back(std::move(still)); });
}

void ColorStudioController::removeStill(const CompareStillPtr& still) {
  if (disposed_) return;
  const auto& stills = state().stills;
  // A still that is not listed is left alone: its picture is kept and nothing is published.
  if (std::find(stills.begin(), stills.end(), still) == stills.end()) return;
  change([&](ColorStudioState& s) {
    std::erase(s.stills, still);
    if (s.selectedStill == still) s.selectedStill.reset();
  });
  // The picture goes last, after the still has left the list and the selection, so removal does
  // not publish a listed still without its image.
  release(*still);
}

void ColorStudioController::selectStill(CompareStillPtr still) {
  change([&](ColorStudioState& s) { s.selectedStill = std::move(still); });
}

void ColorStudioController::setSplitPosition(double value) {
  // NaN stays where it was: there is no position to clamp it to.
  if (std::isnan(value)) value = state().splitPosition;
  // Values outside the range land on an edge, so 1.3 becomes 1.0. std::clamp would let NaN
  // through, since comparisons with it are false.
  change([&](ColorStudioState& s) { s.splitPosition = std::clamp(value, 0.0, 1.0); });
}

void ColorStudioController::dispose() {
  if (disposed_) return;
  // The stills stay listed in the state with null images, as no new state is published from here
  // on.
  disposed_ = true;
  for (const CompareStillPtr& still : state().stills) release(*still);
}

}  // namespace tandrel
