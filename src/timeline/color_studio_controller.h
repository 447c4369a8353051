#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "color/color_enums.h"
#include "color/grade_graph.h"
#include "color/rgba_image.h"
#include "core/notifier.h"

namespace tandrel {

class TimelineController;

// One compare still: a decoded graded frame. The studio owns the picture and
// lets it go exactly once (when the still is removed or the studio goes).
struct CompareStill {
  std::shared_ptr<const RgbaImage> image;
};
using CompareStillPtr = std::shared_ptr<CompareStill>;

// What the colour studio shows and edits besides the grades themselves,
// which live in the reel's composition.
struct ColorStudioState {
  ColorTarget target = ColorTarget::clip;
  std::optional<std::string> selectedNodeId;
  bool pickingColor = false;
  bool showMatte = false;
  bool bypassGrades = false;
  std::vector<CompareStillPtr> stills;  // in the order they were grabbed
  CompareStillPtr selectedStill;
  double splitPosition = 0.5;
  std::optional<GradeGraph> copiedGrade;
};

// The colour studio's shared state over the editor's timeline controller:
// which grade is edited, the selected node, the view flags, the compare
// stills and the copied grade. Grades are read from and committed to the
// timeline controller, so they are undoable and saved like every edit.
// Every setter notifies once. Main thread only.
class ColorStudioController : public Notifier<ColorStudioState> {
 public:
  explicit ColorStudioController(TimelineController& timeline);
  ~ColorStudioController() override;

  TimelineController& timeline() const { return timeline_; }
  ColorTarget target() const { return state().target; }
  const std::optional<std::string>& selectedNodeId() const { return state().selectedNodeId; }
  bool pickingColor() const { return state().pickingColor; }
  bool showMatte() const { return state().showMatte; }
  bool bypassGrades() const { return state().bypassGrades; }
  const std::vector<CompareStillPtr>& stills() const { return state().stills; }
  const CompareStillPtr& selectedStill() const { return state().selectedStill; }
  double splitPosition() const { return state().splitPosition; }
  const std::optional<GradeGraph>& copiedGrade() const { return state().copiedGrade; }

  // The main-sequence segment the clip target grades at a timeline time: the
  // selected segment while the reel still has it; else none in a gap (and
  // before the first segment, or past the main sequence while later layers
  // run on), else the last placement starting at or before the time.
  std::optional<std::string> clipAt(int64_t timeMs) const;
  // The graph shown and edited; the empty graph without a target segment.
  GradeGraph gradeFor(int64_t timeMs) const;
  // Stores the graph for the current target as one edit; with a key,
  // consecutive edits of one key join one undo step.
  void setGrade(int64_t timeMs, const GradeGraph& graph,
                const std::optional<std::string>& key = std::nullopt);
  // Puts the graph on every segment of the reel as one edit; the count.
  int applyToAllClips(const GradeGraph& graph);

  void setTarget(ColorTarget target);
  void selectNode(std::optional<std::string> id);
  void setBypass(bool bypass);
  void setPickingColor(bool picking);
  void setShowMatte(bool show);
  void setCopiedGrade(std::optional<GradeGraph> graph);
  void addStill(CompareStillPtr still);
  void removeStill(const CompareStillPtr& still);
  void selectStill(CompareStillPtr still);
  void setSplitPosition(double value);

  // Lets go of every still's picture; nothing is told afterwards and the
  // setters do nothing.
  void dispose();
  bool disposed() const { return disposed_; }

 private:
  template <class Change>
  void change(Change&& apply);

  TimelineController& timeline_;
  bool disposed_ = false;
};

}  // namespace tandrel
