#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "controls/ui/material_icon.h"

namespace tandrel {

struct TimelineLane;

// The header of one lane in the column beside the lanes: the lane's icon
// and label, as high as the lane. Updated in place while the lane keeps its
// place and height.
class TimelineLaneHeader : public Gtk::Box {
 public:
  static constexpr int kWidth = 170;

  explicit TimelineLaneHeader(const TimelineLane& lane);
  void update(const TimelineLane& lane);
  const Gtk::Label& label() const { return label_; }

 private:
  MaterialIcon icon_;
  Gtk::Label label_;
};

}  // namespace tandrel
