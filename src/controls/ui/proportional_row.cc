/*
 * Divides the row's width among its visible children by weight and gives each the row's full
 * height. Measuring a height and allocating both go through widthsFor, which gathers the
 * children's minimum widths and hands them to the static widths, so a height is measured for the
 * same split that is later allocated at that width. children_ holds the order and weights, and
 * splits are computed anew on each request.
 */
#include "controls/ui/proportional_row.h"

#include <algorithm>

namespace tandrel {

ProportionalRow::ProportionalRow() {
  // Without a window of its own the row draws in its parent's, so child allocations must be offset
  // by the row's own x and y.
  set_has_window(false);
  set_redraw_on_allocate(false);
}

ProportionalRow::~ProportionalRow() {
  // A row deleted before its children lets them go; one destroyed by its
  // parent has already removed them.
  const auto children = children_;
  children_.clear();
  for (const auto& entry : children) entry.widget->unparent();
}

void ProportionalRow::append(Gtk::Widget& child, int weight) {
  // add() takes no weight, so on_add picks it up from nextWeight_; the reset afterwards gives a
  // child added by plain add() weight 1.
  nextWeight_ = std::max(1, weight);
  add(child);
  nextWeight_ = 1;
}

std::vector<int> ProportionalRow::widths(int width, const std::vector<int>& weights,
                                         const std::vector<int>& minimums) {
  const size_t count = weights.size();
  std::vector<int> out(count, 0);
  std::vector<bool> fixed(count, false);
  // Children whose share is below their minimum take the minimum; the rest
  // share what is left, until every share holds its minimum.
  for (bool changed = true; changed;) {
    // Each repeat has fixed at least one more child, so the loop ends. Width 100, weights 1 and 1,
    // minimums 70 and 10: both shares are 50, the first child is fixed at 70, and the second pass
    // gives the other the remaining 30.
    changed = false;
    int left = width;
    int weightLeft = 0;
    for (size_t i = 0; i < count; ++i) {
      if (fixed[i]) {
        left -= minimums[i];
      } else {
        weightLeft += weights[i];
      }
    }
    for (size_t i = 0; i < count && weightLeft > 0; ++i) {
      if (fixed[i]) continue;
      // Fixed minimums can exceed the width and make left negative; counted as 0, it leaves the
      // others their minimums and the row overflows: width 50, equal weights and minimums 60 and
      // 10 give 60 and 10.
      const double share = double(std::max(0, left)) * weights[i] / weightLeft;
      if (share < minimums[i]) {
        fixed[i] = true;
        changed = true;
      }
    }
    if (changed) continue;
    // Whole pixels: each child ends where its share of the running total ends.
    double start = 0;
    int placed = 0;
    for (size_t i = 0; i < count; ++i) {
      if (fixed[i]) {
        out[i] = minimums[i];
        continue;
      }
      start += double(std::max(0, left)) * weights[i] / std::max(1, weightLeft);
      // Rounding the running end instead of each share keeps the sum exact: width 10 over three
      // equal weights ends at 3, 7 and 10, giving 3, 4 and 3, where rounding each share would add
      // up to 9.
      const int end = int(start + 0.5);
      out[i] = end - placed;
      placed = end;
    }
  }
  return out;
}

std::vector<ProportionalRow::Entry> ProportionalRow::visibleEntries() const {
  std::vector<Entry> visible;
  for (const auto& entry : children_) {
    // Hidden children take no share; the results of widthsFor match this filtered list by index,
    // not children_.
    if (entry.widget->get_visible()) visible.push_back(entry);
  }
  return visible;
}

std::vector<int> ProportionalRow::widthsFor(int width, const std::vector<Entry>& entries) const {
  std::vector<int> weights;
  std::vector<int> minimums;
  for (const auto& entry : entries) {
    int minimum = 0;
    int natural = 0;
    entry.widget->get_preferred_width(minimum, natural);
    weights.push_back(entry.weight);
    minimums.push_back(minimum);
  }
  return widths(width, weights, minimums);
}

Gtk::SizeRequestMode ProportionalRow::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void ProportionalRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  natural = 0;
  for (const auto& entry : visibleEntries()) {
    int m = 0;
    int n = 0;
    entry.widget->get_preferred_width(m, n);
    minimum += m;
    natural += n;
  }
}

void ProportionalRow::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                           int& natural) const {
  minimum = 0;
  natural = 0;
  const auto entries = visibleEntries();
  const auto widths = widthsFor(width, entries);
  for (size_t i = 0; i < entries.size(); ++i) {
    int m = 0;
    int n = 0;
    entries[i].widget->get_preferred_height_for_width(widths[i], m, n);
    minimum = std::max(minimum, m);
    natural = std::max(natural, n);
  }
}

void ProportionalRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // With no width given, the height is that of the row at its minimum width.
  int width = 0;
  int naturalWidth = 0;
  get_preferred_width_vfunc(width, naturalWidth);
  get_preferred_height_for_width_vfunc(width, minimum, natural);
}

void ProportionalRow::get_preferred_width_for_height_vfunc(int /*height*/, int& minimum,
                                                           int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void ProportionalRow::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const auto entries = visibleEntries();
  const auto widths = widthsFor(allocation.get_width(), entries);
  // Right to left, the first child stands at the right end.
  const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
  int x = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const int left = rtl ? allocation.get_width() - x - widths[i] : x;
    Gtk::Allocation child(allocation.get_x() + left, allocation.get_y(), widths[i],
                          allocation.get_height());
    entries[i].widget->size_allocate(child);
    x += widths[i];
  }
}

void ProportionalRow::forall_vfunc(gboolean /*includeInternals*/, GtkCallback callback,
                                   gpointer data) {
  // A callback may remove the child it is given (destruction).
  const auto children = children_;
  for (const auto& entry : children) callback(entry.widget->gobj(), data);
}

void ProportionalRow::on_add(Gtk::Widget* child) {
  children_.push_back({child, nextWeight_});
  child->set_parent(*this);
  queue_resize();
}

void ProportionalRow::on_remove(Gtk::Widget* child) {
  const auto it = std::find_if(children_.begin(), children_.end(),
                               [child](const Entry& entry) { return entry.widget == child; });
  if (it == children_.end()) return;
  // Read before unparent(), which drops the row's reference to the child and may end its life.
  const bool wasVisible = child->get_visible();
  child->unparent();
  children_.erase(it);
  if (wasVisible && get_visible()) queue_resize();
}

GType ProportionalRow::child_type_vfunc() const { return Gtk::Widget::get_type(); }

}  // namespace tandrel
