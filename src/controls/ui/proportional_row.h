#pragma once

#include <gtkmm/container.h>

#include <vector>

namespace tandrel {

// Lays its children side by side in shares of the width given by their
// weights (5 and 4: five ninths and four ninths), each child at least its
// minimum width, the others' shares shrinking to make room. The row asks
// for the sum of its children's minimum widths, so one wide child never
// widens the window by the others' shares (as a homogeneous grid does).
// Children keep their order, which is also the order Tab moves in.
class ProportionalRow : public Gtk::Container {
 public:
  ProportionalRow();
  ~ProportionalRow() override;
  ProportionalRow(const ProportionalRow&) = delete;
  ProportionalRow& operator=(const ProportionalRow&) = delete;

  // Adds the child (managed or not) with its weight (at least 1).
  void append(Gtk::Widget& child, int weight);

  // The widths of children of the given weights and minimum widths in a row
  // of the given width: shares of the width, a share below its child's
  // minimum raised to it and the rest shared again by weight; whole pixels
  // that add up to the width when it holds all minimums.
  static std::vector<int> widths(int width, const std::vector<int>& weights,
                                 const std::vector<int>& minimums);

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
  struct Entry {
    Gtk::Widget* widget;
    int weight;
  };
  std::vector<Entry> visibleEntries() const;
  std::vector<int> widthsFor(int width, const std::vector<Entry>& entries) const;

  std::vector<Entry> children_;
  int nextWeight_ = 1;
};

}  // namespace tandrel
