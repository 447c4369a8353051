/*
 * Measures and places two children either side by side or on two lines. The height request and the
 * allocation both go through place(), so they agree on when the row wraps and how wide each child
 * is. Hidden children take no space and no spacing.
 */
#include "controls/ui/wrap_row.h"

#include <algorithm>

namespace tandrel {

WrapRow::WrapRow(Gtk::Widget& first, Gtk::Widget& second, int spacing, int lineSpacing)
    : spacing_(spacing), lineSpacing_(lineSpacing) {
  // The row has no window of its own and draws on its parent's.
  set_has_window(false);
  set_redraw_on_allocate(false);
  // add() ends in on_add, which fills first_ and then second_, so the order of these calls decides
  // the sides.
  add(first);
  add(second);
}

WrapRow::~WrapRow() {
  // A row deleted before its children lets them go; one destroyed by its
  // parent has already removed them.
  for (Gtk::Widget* child : {first_, second_}) {
    if (child) child->unparent();
  }
  first_ = second_ = nullptr;
}

bool WrapRow::wraps(int width, int firstNatural, int secondNatural, int spacing) {
  // Naturals of 200 and 100 with spacing 12 need 312: a width of 312 keeps one line, 311 wraps.
  return width < firstNatural + spacing + secondNatural;
}

WrapRow::Placement WrapRow::place(int width) const {
  Placement out;
  const bool first = shown(first_);
  const bool second = shown(second_);
  int firstMinimum = 0;
  int firstNatural = 0;
  int secondMinimum = 0;
  int secondNatural = 0;
  if (first) first_->get_preferred_width(firstMinimum, firstNatural);
  if (second) second_->get_preferred_width(secondMinimum, secondNatural);
  if (first && second) {
    out.wrapped = wraps(width, firstNatural, secondNatural, spacing_);
    if (out.wrapped) {
      out.firstWidth = std::max(firstMinimum, width);
      out.secondWidth = std::max(secondMinimum, std::min(secondNatural, width));
    } else {
      out.secondWidth = secondNatural;
      // The first group takes all that is left: a width of 400 gives it 400 - 12 - 100 = 288. As
      // the row does not wrap here, that is at least its natural width.
      out.firstWidth = width - spacing_ - secondNatural;
    }
  } else {
    // With one child shown there is nothing to wrap, so wrapped stays false and no spacing is
    // counted.
    out.firstWidth = first ? std::max(firstMinimum, width) : 0;
    out.secondWidth = second ? std::max(secondMinimum, std::min(secondNatural, width)) : 0;
  }
  if (first) {
    first_->get_preferred_height_for_width(out.firstWidth, out.firstHeight, out.firstNaturalHeight);
  }
  if (second) {
    second_->get_preferred_height_for_width(out.secondWidth, out.secondHeight,
                                            out.secondNaturalHeight);
  }
  return out;
}

Gtk::SizeRequestMode WrapRow::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void WrapRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  natural = 0;
  int count = 0;
  for (const Gtk::Widget* child : {first_, second_}) {
    if (!shown(child)) continue;
    int m = 0;
    int n = 0;
    child->get_preferred_width(m, n);
    // The minimum is the wider child's, since the row can wrap, while the natural width is that of
    // one line. Minimums of 80 and 60 with naturals of 200 and 100 and spacing 12 give 80 and 312.
    minimum = std::max(minimum, m);
    natural += n;
    ++count;
  }
  if (count == 2) natural += spacing_;
}

void WrapRow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  const Placement p = place(width);
  if (p.wrapped) {
    minimum = p.firstHeight + lineSpacing_ + p.secondHeight;
    natural = p.firstNaturalHeight + lineSpacing_ + p.secondNaturalHeight;
  } else {
    minimum = std::max(p.firstHeight, p.secondHeight);
    natural = std::max(p.firstNaturalHeight, p.secondNaturalHeight);
  }
}

void WrapRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int width = 0;
  int naturalWidth = 0;
  // Without a given width the height is that for the minimum width, where two shown children
  // normally need both lines.
  get_preferred_width_vfunc(width, naturalWidth);
  get_preferred_height_for_width_vfunc(width, minimum, natural);
}

void WrapRow::get_preferred_width_for_height_vfunc(int /*height*/, int& minimum,
                                                   int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void WrapRow::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  const int width = allocation.get_width();
  const int height = allocation.get_height();
  const Placement p = place(width);
  wrapped_ = p.wrapped;
  const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
  // x from the start edge, mirrored right to left.
  const auto put = [&](Gtk::Widget& child, int x, int y, int w, int h) {
    // Right to left, a child at x 0 that is 288 wide in a row of 400 starts at 400 - 0 - 288 =
    // 112.
    const int left = rtl ? width - x - w : x;
    Gtk::Allocation box(allocation.get_x() + left, allocation.get_y() + y, w, std::max(1, h));
    child.size_allocate(box);
  };
  if (p.wrapped) {
    // The first line grows from its minimum towards its natural height, but leaves the second line
    // its minimum. With height 100, line spacing 8, minimums of 30 and a natural of 40 it gets
    // min(40, 62) = 40, and the second line gets 52 from y 48.
    const int firstHeight = std::max(
        p.firstHeight, std::min(p.firstNaturalHeight, height - lineSpacing_ - p.secondHeight));
    put(*first_, 0, 0, p.firstWidth, firstHeight);
    const int top = firstHeight + lineSpacing_;
    // When the second group's minimum exceeds the width, it starts at 0 and overflows at the end
    // edge only.
    put(*second_, std::max(0, width - p.secondWidth), top, p.secondWidth, height - top);
    return;
  }
  if (shown(first_)) put(*first_, 0, 0, p.firstWidth, height);
  if (shown(second_)) put(*second_, width - p.secondWidth, 0, p.secondWidth, height);
}

void WrapRow::forall_vfunc(gboolean /*includeInternals*/, GtkCallback callback, gpointer data) {
  // A callback may remove the child it is given (destruction).
  Gtk::Widget* const children[] = {first_, second_};
  for (Gtk::Widget* child : children) {
    if (child) callback(child->gobj(), data);
  }
}

void WrapRow::on_add(Gtk::Widget* child) {
  if (!first_) {
    first_ = child;
  } else if (!second_) {
    second_ = child;
  } else {
    // A third child is refused and stays without a parent.
    g_warning("WrapRow holds two children");
    return;
  }
  child->set_parent(*this);
  queue_resize();
}

void WrapRow::on_remove(Gtk::Widget* child) {
  if (child != first_ && child != second_) return;
  const bool wasVisible = child->get_visible();
  // May drop the last reference to the child; below this only its address is compared, which is
  // why its visibility is read first.
  child->unparent();
  (child == first_ ? first_ : second_) = nullptr;
  if (wasVisible && get_visible()) queue_resize();
}

GType WrapRow::child_type_vfunc() const { return second_ ? G_TYPE_NONE : Gtk::Widget::get_type(); }

}  // namespace tandrel
