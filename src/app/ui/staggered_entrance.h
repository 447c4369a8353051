#pragma once

#include <gtkmm/bin.h>

namespace tandrel {

// One item of a list that enters after the ones before it: driven by a
// controller value shared by the list (0 to 1, run once), the item's own
// progress starts at index × 0.06 (at most 0.6) and takes 0.4 of the
// controller's run, eased out. The item slides up from a quarter of its
// height below its place and fades in with that progress.
class StaggeredEntrance : public Gtk::Bin {
 public:
  explicit StaggeredEntrance(int index);

  // The item's eased progress for the shared controller value.
  static double progressAt(int index, double controllerValue);

  int index() const { return index_; }
  double progress() const { return progress_; }
  void setControllerValue(double value);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_add(Gtk::Widget* child) override;

 private:
  void apply();

  int index_;
  double progress_ = 0;
};

}  // namespace tandrel
