#pragma once

#include <memory>
#include <string>

#include "controls/number_field_model.h"
#include "controls/ui/labeled_field_row.h"

namespace tandrel {

class CompactSlider;
class ValueEntry;

// A labelled numeric row: a compact slider and a 52 px number box that shows
// and reads the value through the row's display format, steps with the arrow
// keys and commits only finite values that changed. A double click on the
// slider reports the default value. Panels update a row in place with the
// setters instead of building it again.
class LabeledSlider : public LabeledFieldRow {
 public:
  LabeledSlider(const std::string& label, NumberFieldConfig config);
  ~LabeledSlider() override;

  // Call first when the row starts showing another item (see
  // ValueEntry::switchOwner), then give the item's value and callback.
  void setOwner(const std::string& owner);
  void setValue(double value);
  void setOnChanged(std::function<void(double)> onChanged);

  const NumberFieldModel& model() const { return model_; }
  CompactSlider& slider() { return *slider_; }
  ValueEntry& numberBox() { return *box_; }

 private:
  bool onKey(GdkEventKey* event);
  bool onSliderPress(GdkEventButton* event);
  bool onSliderRelease(GdkEventButton* event);
  void reportDefault();
  void showValue();

  NumberFieldModel model_;
  CompactSlider* slider_;
  ValueEntry* box_;
};

}  // namespace tandrel
