#pragma once

#include <gtkmm/box.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/ui/inspector/keyframe_graph.h"
#include "timeline/keyframe.h"
#include "timeline/timeline_enums.h"

namespace Gtk {
class Button;
}

namespace tandrel {

class CompactValueField;
class Container;
class InspectorSection;
class KeyframeNavigator;
class KeyframeSlot;
class LabeledFieldRow;
class SliderWithField;
class ToggleRow;
template <class T>
class LabeledDropdown;

// What an inspector gives the transform panel about its item. The panel
// holds no item and commits nothing: every change goes to these callbacks.
struct TransformPanelData {
  // The transform at the playhead (`scale` is the width, a fraction of the
  // canvas width).
  TransformSample transform;
  double stretch = 1;  // vertical stretch, 1 = the item's own aspect
  // The whole new transform and its change key ("w", "x", "y", "rot", "op",
  // "align").
  std::function<void(const TransformSample&, const std::string& key)> onTransformChange;
  std::function<void(double stretch)> onStretchChange;
  std::function<void(bool transform, bool blending)> onReset;
  // The item's keys (times relative to its start); none when the item
  // cannot be keyframed.
  std::optional<KeyframeList> keyframes;
  int64_t startMs = 0;
  int64_t endMs = 0;
  std::function<void()> addKeyframe;
  // The keyframe list's edits; empty when the item offers none.
  KeyframeGraph::OnChanged editKeyframes;
  std::optional<OverlayBlend> blend;  // none: the item has no blend mode
  std::function<void(OverlayBlend)> onBlendChange;
  double heightFraction = 0;  // the item's height as a fraction of the canvas height
  bool showScale = true;
  bool showUniform = true;
  bool showOpacity = true;
};

struct TransformPreset {
  std::string label;
  std::function<void()> action;
};

// The transform and blending sections of an item's inspector (scale and
// vertical stretch, uniform switch, position in pixels from the canvas
// centre, rotation, alignment, presets, opacity and blend), a keyframe
// button at the end of each animatable row, and the keyframe list. Rows are
// built once; setData() updates them in place and shows or hides the
// conditional ones. Main thread only.
class TransformPanel : public Gtk::Box {
 public:
  TransformPanel(tandrel::Container& container, TransformPanelData data,
                 std::vector<TransformPreset> presets, int64_t playheadMs, int canvasWidth,
                 int canvasHeight, std::function<void(int64_t)> seek);
  ~TransformPanel() override;

  // Call first when the panel starts showing another item (typed text goes
  // to the item it was typed for), then give that item's data.
  void setOwner(const std::string& owner);
  void setData(TransformPanelData data, int64_t playheadMs);

  SliderWithField& scaleRow() { return *scale_; }
  SliderWithField& scaleYRow() { return *scaleY_; }
  ToggleRow& uniformRow() { return *uniform_; }
  CompactValueField& positionX() { return *posX_; }
  CompactValueField& positionY() { return *posY_; }
  SliderWithField& rotationRow() { return *rotation_; }
  SliderWithField& opacityRow() { return *opacity_; }
  LabeledDropdown<OverlayBlend>& blendRow() { return *blendRow_; }
  Gtk::Button& alignButton(int index) { return *align_[std::size_t(index)]; }
  InspectorSection& transformSection() { return *transformSection_; }
  InspectorSection& blendingSection() { return *blendingSection_; }
  InspectorSection& keyframeSection() { return *keyframeSection_; }
  KeyframeGraph& keyframeGraph() { return *graph_; }
  // The keyframe slots of the scale, second scale, position, rotation and
  // opacity rows.
  const std::vector<KeyframeSlot*>& keyframeSlots() const { return slots_; }

 private:
  void refresh();
  void changeTransform(const std::string& key, const TransformSample& transform);

  TransformPanelData data_;
  int64_t playheadMs_;
  int canvasWidth_;
  int canvasHeight_;
  std::function<void(int64_t)> seek_;
  InspectorSection* transformSection_ = nullptr;
  InspectorSection* blendingSection_ = nullptr;
  InspectorSection* keyframeSection_ = nullptr;
  SliderWithField* scale_ = nullptr;
  SliderWithField* scaleY_ = nullptr;
  Gtk::Widget* scaleYLine_ = nullptr;
  ToggleRow* uniform_ = nullptr;
  Gtk::Widget* scaleLine_ = nullptr;
  CompactValueField* posX_ = nullptr;
  CompactValueField* posY_ = nullptr;
  SliderWithField* rotation_ = nullptr;
  SliderWithField* opacity_ = nullptr;
  Gtk::Widget* opacityLine_ = nullptr;
  LabeledDropdown<OverlayBlend>* blendRow_ = nullptr;
  std::array<Gtk::Button*, 6> align_{};
  KeyframeGraph* graph_ = nullptr;
  std::vector<KeyframeSlot*> slots_;
};

// The end of an animatable row: the item's keyframe buttons when the item
// can be keyframed, else a small gap.
class KeyframeSlot : public Gtk::Box {
 public:
  KeyframeSlot();
  // Without keys: the gap.
  void update(const std::optional<KeyframeList>& keyframes, int64_t startMs, int64_t endMs,
              int64_t playheadMs, std::function<void()> onToggle,
              std::function<void(int64_t)> onSeek);
  bool showsButtons() const;

 private:
  KeyframeNavigator* navigator_;
  Gtk::Widget* gap_;
};

}  // namespace tandrel
