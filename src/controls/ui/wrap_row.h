#pragma once

#include <gtkmm/container.h>

namespace tandrel {

// Two groups on one row: the first at the start, the second at the end,
// while the width holds both at their natural widths; in a shorter width
// the second moves to a line of its own under the first, still at the end.
// So the row asks only for its wider group's minimum width and never makes
// a screen scroll sideways. It takes no keys of its own: arrow keys stay
// with the screen, Tab goes through the first group, then the second.
class WrapRow : public Gtk::Container {
 public:
  // Both children are added (managed or not); spacing is the least gap
  // between the groups on one line, lineSpacing the gap between the lines.
  WrapRow(Gtk::Widget& first, Gtk::Widget& second, int spacing, int lineSpacing);
  ~WrapRow() override;
  WrapRow(const WrapRow&) = delete;
  WrapRow& operator=(const WrapRow&) = delete;

  // Whether groups of these natural widths need two lines in the width.
  static bool wraps(int width, int firstNatural, int secondNatural, int spacing);
  // Whether the second group stands on a line of its own now.
  bool wrapped() const { return wrapped_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override;

 private:
  // Where the two groups go in a width: their widths and heights, and
  // whether the second has a line of its own.
  struct Placement {
    bool wrapped = false;
    int firstWidth = 0;
    int secondWidth = 0;
    int firstHeight = 0;
    int secondHeight = 0;
    int firstNaturalHeight = 0;
    int secondNaturalHeight = 0;
  };
  Placement place(int width) const;
  bool shown(const Gtk::Widget* child) const { return child && child->get_visible(); }

  Gtk::Widget* first_ = nullptr;
  Gtk::Widget* second_ = nullptr;
  int spacing_;
  int lineSpacing_;
  bool wrapped_ = false;
};

}  // namespace tandrel
