#pragma once

#include <gtkmm/bin.h>

#include <functional>

namespace tandrel {

// Gives its child a height that follows the width: width / ratio, plus what
// `extra` answers (a bar below a 16:9 video, for instance), or what a
// function of the width answers.
class RatioBin : public Gtk::Bin {
 public:
  explicit RatioBin(double ratio, std::function<int()> extra = {})
      : heightFor_([ratio, extra = std::move(extra)](int width) {
          return int(width / ratio) + (extra ? extra() : 0);
        }) {}
  explicit RatioBin(std::function<int(int width)> heightFor) : heightFor_(std::move(heightFor)) {}

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
  }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (const Gtk::Widget* child = get_child()) child->get_preferred_width(minimum, natural);
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    minimum = natural = heightFor_(width);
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
  std::function<int(int)> heightFor_;
};

}  // namespace tandrel
