#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "color/color_enums.h"
#include "color/grade_graph.h"
#include "editor/ui/color/photo_match_panel.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class ColorStudioController;
class Container;
class FaceReframeService;
class InspectorSection;
class LabeledSlider;
struct MaskTrackingRun;
struct MediaAsset;
class ProjectRepository;
class RangeSlider;
class TimelineController;
class ToggleRow;
template <class T>
class LabeledDropdown;

// What the inspector reaches beyond the studio: the photo match node's
// services and, for tracking a window to a face, the projects, the face
// service and a token that holds while the editor is open (a track that
// arrives after it expired is not stored).
struct GradeNodeInspectorServices {
  PhotoMatchServices photoMatch;
  std::shared_ptr<const ProjectRepository> projects;
  std::shared_ptr<const FaceReframeService> faces;
  std::weak_ptr<const void> editorOpen;
};

// The editor of the colour studio's selected node: a section with the
// controls of the node's operation and its opacity, and a section with its
// mask (window, window keyframes, face tracking, qualifier). Every change
// copies the node with one field replaced and hands it to replaceNode with
// the key "<node id>-<field key>" (mask fields "<node id>-mask-<key>"),
// so a drag is one undo step; reset and clearing the mask have no key. The
// owner calls update after every commit: rows keep their widgets and show
// the stored values, clamped to their ranges. View state (curve channel,
// hue curve, hue range, busy) lives as long as the inspector. Main thread
// only.
class GradeNodeInspector : public Gtk::Box {
 public:
  using ReplaceNode =
      std::function<void(const GradeNode& node, const std::optional<std::string>& key)>;
  using ChooseLut = std::function<void(const GradeNode& node)>;

  GradeNodeInspector(tandrel::Container& container, GradeNode node,
                     ColorStudioController& controller, int64_t playheadMs,
                     std::optional<std::string> targetClipId, ReplaceNode replaceNode,
                     ChooseLut chooseLut, GradeNodeInspectorServices services = {});
  ~GradeNodeInspector() override;

  // Shows the node as stored now, in place.
  void update(GradeNode node, int64_t playheadMs, std::optional<std::string> targetClipId);

  const GradeNode& node() const { return node_; }
  // The mask's local time (see inspectorLocalTime).
  int64_t localTime() const;
  CurveChannel curveChannel() const { return channel_; }
  int hueCurve() const { return hueCurve_; }
  HueRange hueRange() const { return hueRange_; }
  bool busy() const { return busy_; }

  // Makes the mask's window follow the largest face of the clip's source
  // span (a background run; see trackedWindowKeyframes).
  void trackMaskToFace();

  // ---- building the sections
  InspectorSection& operationSection() const { return *opSection_; }
  InspectorSection& maskSection() const { return *maskSection_; }
  // The control of a field key ("ev", "curve-red", "hc0", "opacity", ...,
  // mask controls as "mask-<key>": "mask-shape", "mask-cx", "mask-q",
  // "mask-qs", ...); null when it is not built.
  Gtk::Widget* control(const std::string& key) const;
  LabeledSlider* slider(const std::string& key) const;
  Gtk::Button* addKeyframeButton() const { return addKey_; }
  Gtk::Button* clearKeyframesButton() const { return clearKeys_; }
  Gtk::Button* trackButton() const { return track_; }
  Gtk::Button* pickButton() const { return pick_; }
  Gtk::Label* keyframeNote() const { return keyNote_; }
  Gtk::Label* pickHint() const { return pickHint_; }
  Gtk::Label* spatialNote() const { return spatialNote_; }
  Gtk::Widget* windowControls() const { return windowBox_; }
  Gtk::Widget* qualifierControls() const { return qualifierBox_; }

 private:
  struct OpRow;
  void buildOperationSection();
  void buildOperationControls(Gtk::Box& column);
  void refreshOperation();
  void buildMaskSection();
  void refreshMask();

  std::string operationTitle() const;
  void commitOperation(GradeOperation op, const std::string& fieldKey);
  void commitMask(const NodeMask& mask, const std::string& maskKey);
  NodeMask currentMask() const;
  std::optional<PowerWindow> shownWindow() const;
  void editWindow(const std::function<void(PowerWindow&)>& change, const std::string& maskKey);
  void editQualifier(const std::function<void(ColorQualifier&)>& change,
                     const std::string& maskKey);
  void setBusy(bool busy);
  void startTracking(const MaskTrackingRun& run, const MediaAsset& asset,
                     const std::string& projectFolder);

  LabeledSlider& addSlider(Gtk::Box& column, const std::string& key, const std::string& label,
                           double min, double max, std::function<std::string(double)> format,
                           std::function<double(const GradeNode&)> read,
                           std::function<void(double)> changed);
  void remember(const std::string& key, Gtk::Widget& widget);

  tandrel::Container& container_;
  GradeNode node_;
  ColorStudioController& studio_;
  int64_t playheadMs_;
  std::optional<std::string> clipId_;
  ReplaceNode replaceNode_;
  ChooseLut chooseLut_;
  GradeNodeInspectorServices services_;
  // A non-owning handle of the studio's timeline for the photo match
  // panel, which holds its controller weakly: it expires with the inspector.
  std::shared_ptr<TimelineController> timelineHandle_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();

  CurveChannel channel_ = CurveChannel::master;
  HueRange hueRange_ = HueRange::red;
  int hueCurve_ = 0;
  bool busy_ = false;

  GradeNodeKind builtKind_ = GradeNodeKind::primary;
  std::string builtTitle_;
  InspectorSection* opSection_ = nullptr;
  InspectorSection* maskSection_ = nullptr;
  std::map<std::string, Gtk::Widget*> controls_;
  // Show the node's current values in the operation's rows.
  std::vector<std::function<void()>> opRefreshers_;
  std::vector<std::function<void()>> maskRefreshers_;

  Gtk::Box* windowBox_ = nullptr;
  Gtk::Button* addKey_ = nullptr;
  Gtk::Button* clearKeys_ = nullptr;
  Gtk::Button* track_ = nullptr;
  Gtk::Label* keyNote_ = nullptr;
  Gtk::Box* qualifierBox_ = nullptr;
  Gtk::Button* pick_ = nullptr;
  Gtk::Label* pickHint_ = nullptr;
  Gtk::Label* spatialNote_ = nullptr;
};

}  // namespace tandrel
