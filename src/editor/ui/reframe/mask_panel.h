#pragma once

#include <gtkmm/box.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "fx/mask_values.h"

namespace tandrel {

class LabeledSlider;
class ToggleRow;
template <class T>
class LabeledDropdown;

// The mask rows of an overlay's inspector: the "Shape" list ("None" first),
// and while a mask exists its position, size (not for a line), rotation,
// feather and invert rows. It keeps no mask of its own: every change passes
// the new mask (or none) and its change key to onChange, and the owner shows
// the stored mask again with setValue(). Rows are built once and shown or
// hidden in place. Main thread only.
class MaskPanel : public Gtk::Box {
 public:
  using OnChange = std::function<void(const std::optional<PowerWindow>&, const std::string& key)>;

  MaskPanel(std::optional<PowerWindow> mask, OnChange onChange);
  ~MaskPanel() override;

  // Call first when the panel starts showing another item, then setValue.
  void setOwner(const std::string& owner);
  void setValue(std::optional<PowerWindow> mask);
  void setOnChange(OnChange onChange) { onChange_ = std::move(onChange); }

  LabeledDropdown<std::optional<MaskShape>>& shapeRow() { return *shape_; }
  LabeledSlider& valueRow(MaskValue value) { return *sliders_[std::size_t(value)]; }
  ToggleRow& invertRow() { return *invert_; }

 private:
  void refresh();
  void report(const MaskChange& change);

  std::optional<PowerWindow> mask_;
  OnChange onChange_;
  LabeledDropdown<std::optional<MaskShape>>* shape_ = nullptr;
  Gtk::Box* details_ = nullptr;
  std::array<LabeledSlider*, 6> sliders_{};
  ToggleRow* invert_ = nullptr;
};

}  // namespace tandrel
