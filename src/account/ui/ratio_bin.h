#pragma once

#include <gtkmm/bin.h>

#include <functional>

namespace tandrel {

// Gives its child a height that follows the width: width / ratio, plus what
// `extra` answers (a bar below a 16:9 video, for instance).
class RatioBin : public Gtk::Bin {
 public:
  explicit RatioBin(double ratio, std::function<int()> extra = {})
      : ratio_(ratio), extra_(std::move(extra)) {}

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
  }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child()) child->get_preferred_width(minimum, natural);
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    minimum = natural = int(width / ratio_) + (extra_ ? extra_() : 0);
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    int width = 0;
    int naturalWidth = 0;
    get_preferred_width_vfunc(width, naturalWidth);
    get_preferred_height_for_width_vfunc(naturalWidth, minimum, natural);
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    set_allocation(allocation);
    if (Gtk::Widget* child = get_child(); child && child->get_visible()) {
      child->size_allocate(allocation);
    }
  }

 private:
  double ratio_;
  std::function<int()> extra_;
};

}  // namespace tandrel
