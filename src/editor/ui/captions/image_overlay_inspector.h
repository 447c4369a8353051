#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "editor/inspector_hosts.h"
#include "timeline/ops/overlay_inspector.h"

namespace tandrel {

class ChromaKeyPanel;
class InspectorHeader;
class InspectorSection;
class MaskPanel;
class TimeRangeField;
class TimelineController;
class ToggleRow;
class TransformPanel;
struct ImageOverlay;
template <class T>
class LabeledDropdown;

// The inspector of an image or sticker overlay: header (sticker or image),
// time span, the transform panel with two placements, entry and exit
// animation with Ken Burns motion, and the mask and chroma key sections
// (collapsed at first). Edits commit through the controller under the
// image's id, "-" and a field word; blend changes and resets commit without
// a key, so each is its own undo step. Rows are built once and updated in
// place on every change of the controller and of the playhead, and moved to
// another image by setItem. While the composition holds no image with the id
// it shows nothing. The controller outlives the inspector. Main thread only.
class ImageOverlayInspector : public Gtk::Box, public PlayheadFollower {
 public:
  explicit ImageOverlayInspector(const InspectorTarget& target);
  ~ImageOverlayInspector() override;

  void setPlayhead(int64_t playheadMs) override;
  // Shows the image with the id from now on (text typed in a value box for
  // the previous one is committed to it first).
  void setItem(const std::string& itemId);
  const std::string& itemId() const { return itemId_; }

  InspectorHeader& header() { return *header_; }
  TimeRangeField& rangeRow() { return *range_; }
  TransformPanel& transformPanel() { return *transform_; }
  LabeledDropdown<OverlayAnimation>& entryRow() { return *entry_; }
  LabeledDropdown<OverlayAnimation>& exitRow() { return *exit_; }
  ToggleRow& kenBurnsRow() { return *kenBurns_; }
  InspectorSection& maskSection() { return *maskSection_; }
  MaskPanel& maskPanel() { return *mask_; }
  InspectorSection& chromaKeySection() { return *chromaSection_; }
  ChromaKeyPanel& chromaKeyPanel() { return *chroma_; }
  bool showsItem() const { return content_->get_visible(); }
  int refreshCount() const { return refreshes_; }

 private:
  std::optional<ImageOverlay> inspected() const;
  OverlayInspector handlers() const { return {controller_, itemId_, playheadMs_}; }
  // Commits the inspected image changed by `change` with the key; nothing
  // when the change leaves it as it was.
  void commit(const std::function<void(ImageOverlay&)>& change,
              const std::optional<std::string>& key);
  std::string keyOf(const std::string& field) const { return itemId_ + "-" + field; }
  void refresh();
  void refreshTransform(const ImageOverlay& image);

  TimelineController& controller_;
  std::string itemId_;
  int64_t playheadMs_;
  std::function<void(int64_t)> seek_;
  int canvasWidth_ = 0;
  int canvasHeight_ = 0;
  std::uint64_t listener_ = 0;
  int refreshes_ = 0;
  Gtk::Box* content_ = nullptr;
  InspectorHeader* header_ = nullptr;
  TimeRangeField* range_ = nullptr;
  TransformPanel* transform_ = nullptr;
  LabeledDropdown<OverlayAnimation>* entry_ = nullptr;
  LabeledDropdown<OverlayAnimation>* exit_ = nullptr;
  ToggleRow* kenBurns_ = nullptr;
  InspectorSection* maskSection_ = nullptr;
  MaskPanel* mask_ = nullptr;
  InspectorSection* chromaSection_ = nullptr;
  ChromaKeyPanel* chroma_ = nullptr;
};

}  // namespace tandrel
