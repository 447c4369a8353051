#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "editor/inspector_hosts.h"
#include "timeline/ops/overlay_inspector.h"

namespace tandrel {

class CaptionPresetChooser;
class CaptionStyleEditor;
class Container;
class InspectorHeader;
class InspectorHint;
class MultiLineField;
class TimeRangeField;
class TimelineController;
class TransformPanel;
struct TextOverlay;
template <class T>
class LabeledDropdown;

// The inspector of a text overlay: header, content (text and time span),
// preset lettering, entry animation and loop, the transform panel and the
// style editor. Every edit commits through the controller under the text's
// id, "-" and a field word, so a burst of one control is one undo step.
// Rows are built once and updated in place on every change of the
// controller and of the playhead, and moved to another text by setItem; a
// text field being typed in keeps its text. While the composition holds no
// text with the id it shows nothing. The controller outlives the inspector.
// Main thread only.
class TextOverlayInspector : public Gtk::Box, public PlayheadFollower {
 public:
  explicit TextOverlayInspector(const InspectorTarget& target);
  ~TextOverlayInspector() override;

  void setPlayhead(int64_t playheadMs) override;
  // Shows the text with the id from now on (text typed in a value box for
  // the previous one is committed to it first).
  void setItem(const std::string& itemId);
  const std::string& itemId() const { return itemId_; }

  InspectorHeader& header() { return *header_; }
  MultiLineField& textField() { return *text_; }
  TimeRangeField& rangeRow() { return *range_; }
  CaptionPresetChooser& presets() { return *presets_; }
  LabeledDropdown<TextAnimation>& animationRow() { return *animation_; }
  LabeledDropdown<TextLoop>& loopRow() { return *loop_; }
  InspectorHint& animationHint() { return *hint_; }
  TransformPanel& transformPanel() { return *transform_; }
  CaptionStyleEditor& styleEditor() { return *style_; }
  bool showsItem() const { return content_->get_visible(); }
  // How many times the rows were updated from the model (for the benchmark).
  int refreshCount() const { return refreshes_; }

 private:
  std::optional<TextOverlay> inspected() const;
  OverlayInspector handlers() const { return {controller_, itemId_, playheadMs_}; }
  // Commits the inspected text changed by `change` under id + "-" + field;
  // nothing when the change leaves it as it was.
  void commit(const std::function<void(TextOverlay&)>& change, const std::string& field);
  void refresh();
  void refreshTransform(const TextOverlay& text);

  TimelineController& controller_;
  std::string itemId_;
  int64_t playheadMs_;
  std::function<void(int64_t)> seek_;
  int canvasHeight_ = 0;
  std::uint64_t listener_ = 0;
  bool updatingText_ = false;
  int refreshes_ = 0;
  Gtk::Box* content_ = nullptr;
  InspectorHeader* header_ = nullptr;
  MultiLineField* text_ = nullptr;
  TimeRangeField* range_ = nullptr;
  CaptionPresetChooser* presets_ = nullptr;
  LabeledDropdown<TextAnimation>* animation_ = nullptr;
  LabeledDropdown<TextLoop>* loop_ = nullptr;
  InspectorHint* hint_ = nullptr;
  TransformPanel* transform_ = nullptr;
  CaptionStyleEditor* style_ = nullptr;
};

}  // namespace tandrel
