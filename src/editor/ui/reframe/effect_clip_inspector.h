#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <string>

namespace tandrel {

class InspectorHeader;
class LabeledSlider;
class TimeRangeField;
class TimelineController;

// The inspector of an effect item on an effect track: a header naming the
// effect, its time range and its intensity. Edits commit through the
// controller with the keys id + "-range" and id + "-k". Rows are built once
// and updated in place whenever the controller loads a composition; while
// the composition holds no effect item with the id the inspector shows
// nothing. The controller outlives the inspector. Main thread only.
class EffectClipInspector : public Gtk::Box {
 public:
  EffectClipInspector(TimelineController& controller, std::string itemId);
  ~EffectClipInspector() override;

  InspectorHeader& header() { return *header_; }
  TimeRangeField& rangeRow() { return *range_; }
  LabeledSlider& intensityRow() { return *intensity_; }
  bool showsItem() const { return content_->get_visible(); }

 private:
  void refresh();

  TimelineController& controller_;
  std::string itemId_;
  std::uint64_t listener_ = 0;
  Gtk::Box* content_ = nullptr;
  InspectorHeader* header_ = nullptr;
  TimeRangeField* range_ = nullptr;
  LabeledSlider* intensity_ = nullptr;
};

}  // namespace tandrel
