/*
 * Lays out a row of category buttons that either share the width given or scroll between two arrow
 * buttons. Label widths are measured up front, and every size allocation passes them to
 * libraryTabBarLayout, whose result sets the button widths and whether the row scrolls. The row's
 * horizontal adjustment holds the scroll position: arrow clicks move it through the tween, the
 * wheel moves it at once, and its signals bring the arrows' sensitivity up to date. A click on a
 * tab only calls onChoose_; the highlight waits for setCurrent.
 */
#include "editor/ui/library/library_tab_bar.h"

#include <glibmm/main.h>
#include <pangomm/layout.h>

#include <gtkmm/adjustment.h>
#include <algorithm>
#include <cmath>

#include "controls/easing.h"
#include "controls/ui/frame_tween.h"
#include "controls/ui/library_tab_button.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/scroll_delta.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

constexpr int kArrowWidth = 24;
constexpr CubicCurve kTabArrowCurve{0.0, 0.0, 0.58, 1.0};

// The label's width as one line of 10.5 px text of the tab's weight.
double tabLabelWidth(Gtk::Widget& widget, const std::string& text) {
  auto layout = widget.create_pango_layout(text);
  Pango::FontDescription font = widget.get_style_context()->get_font();
  font.set_absolute_size(10.5 * PANGO_SCALE);
  font.set_weight(Pango::Weight(500));
  layout->set_font_description(font);
  int width = 0;
  int height = 0;
  layout->get_size(width, height);
  // Pango measures in units of 1/1024 px, so 30720 becomes 30 px; dividing as a double keeps the
  // fraction.
  return static_cast<double>(width) / PANGO_SCALE;
}

Gtk::Button* makeArrow(const std::string& icon, const std::string& tooltip) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->get_style_context()->add_class("library-tab-arrow");
  button->set_size_request(kArrowWidth, -1);
  button->add(*Gtk::make_managed<MaterialIcon>(icon, 18));
  nameIconButton(*button, tooltip);
  // A show_all on a parent must not reveal the arrows: applyLayout shows them only while the row
  // scrolls.
  button->set_no_show_all(true);
  return button;
}

}  // namespace

LibraryTabBar::LibraryTabBar(LibraryTab current, std::function<void(LibraryTab)> onChoose)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), current_(current), onChoose_(std::move(onChoose)) {
  set_name("library-tab-bar");
  const auto& texts = currentTexts();
  left_ = makeArrow("chevron_left", texts.libraryScrollLeft());
  right_ = makeArrow("chevron_right", texts.libraryScrollRight());
  left_->set_name("library-tab-left");
  right_->set_name("library-tab-right");
  row_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  // EXTERNAL shows no scrollbar yet lets the tabs be wider than the row; NEVER across would make
  // the row demand their full width.
  row_->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
  row_->set_hexpand(true);
  row_->set_propagate_natural_height(true);
  tabs_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  row_->add(*tabs_);
  for (LibraryTab tab : kLibraryTabs) {
    auto* button = Gtk::make_managed<LibraryTabButton>(libraryTabIcon(tab), libraryTabLabel(tab),
                                                       tab == current_, 56, [this, tab] {
                                                         if (onChoose_) onChoose_(tab);
                                                       });
    button->set_tooltip_text(libraryTabLabel(tab));
    button->set_can_focus(true);
    buttons_.push_back(button);
    tabs_->pack_start(*button, Gtk::PACK_SHRINK);
  }
  pack_start(*left_, Gtk::PACK_SHRINK);
  pack_start(*row_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*right_, Gtk::PACK_SHRINK);

  auto adjustment = row_->get_hadjustment();
  tween_ = std::make_unique<FrameTween>(*this, 200, kTabArrowCurve, 0.0, [this](double value) {
    row_->get_hadjustment()->set_value(value);
  });
  adjustment->signal_value_changed().connect([this] { updateArrows(); });
  // The range also moves without the value, for instance when the row is resized, so both signals
  // are needed.
  adjustment->signal_changed().connect([this] { updateArrows(); });
  left_->signal_clicked().connect([this] { scrollBy(false); });
  right_->signal_clicked().connect([this] { scrollBy(true); });
  row_->add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  // Connected ahead of the default handler, so that returning true keeps the scrolled window from
  // scrolling as well.
  row_->signal_scroll_event().connect(sigc::mem_fun(*this, &LibraryTabBar::onWheel), false);
  measure();
  signal_style_updated().connect([this] {
    measure();
    // Forgetting the applied widths makes the next allocation set them again after a style change.
    applied_.clear();
    queue_resize();
  });
}

LibraryTabBar::~LibraryTabBar() = default;

void LibraryTabBar::measure() {
  natural_.clear();
  for (LibraryTab tab : kLibraryTabs) {
    natural_.push_back(libraryTabWidth(tabLabelWidth(*this, libraryTabLabel(tab))));
  }
}

LibraryTabButton& LibraryTabBar::tabButton(LibraryTab tab) {
  // The tab's enum value is the index, so kLibraryTabs, which fills buttons_, must list the tabs
  // in enum order from 0.
  return *buttons_[static_cast<std::size_t>(tab)];
}

void LibraryTabBar::setCurrent(LibraryTab tab) {
  current_ = tab;
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    buttons_[i]->setSelected(kLibraryTabs[i] == tab);
}

void LibraryTabBar::on_size_allocate(Gtk::Allocation& allocation) {
  // Must come before the base class allocates, so that the box shares out the width with the
  // arrows' visibility and the button widths already settled.
  applyLayout(allocation.get_width());
  Gtk::Box::on_size_allocate(allocation);
}

void LibraryTabBar::applyLayout(int width) {
  const LibraryTabBarLayout layout = libraryTabBarLayout(natural_, width);
  if (layout.scrolling != scrolling_) {
    scrolling_ = layout.scrolling;
    left_->set_visible(scrolling_);
    right_->set_visible(scrolling_);
    if (!scrolling_) {
      // A row that fits has no arrows to scroll back with, so it returns to the start; tween and
      // adjustment are reset together to agree.
      tween_->jumpTo(0);
      row_->get_hadjustment()->set_value(0);
    }
  }
  // Size requests changed during an allocation can queue another resize, so they are touched only
  // when the widths differ.
  if (layout.widths != applied_) {
    applied_ = layout.widths;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      buttons_[i]->set_size_request(applied_[i], -1);
    }
  }
  updateArrows();
}

void LibraryTabBar::updateArrows() {
  auto adjustment = row_->get_hadjustment();
  const double range = adjustment->get_upper() - adjustment->get_page_size();
  // Before the row's first allocation the range is not known yet.
  const std::optional<double> maxPosition =
      adjustment->get_page_size() > 0 ? std::optional<double>(range) : std::nullopt;
  const TabArrowState state = tabArrowState(adjustment->get_value(), maxPosition);
  if (left_->get_sensitive() != state.left) left_->set_sensitive(state.left);
  if (right_->get_sensitive() != state.right) right_->set_sensitive(state.right);
}

void LibraryTabBar::scrollBy(bool towardsEnd) {
  auto adjustment = row_->get_hadjustment();
  // Quick clicks add up: if the first click is heading for 400 and the second comes at 150, the
  // next target is worked out from 400.
  const double from = tween_->running() ? tween_->target() : adjustment->get_value();
  const double maxPosition = adjustment->get_upper() - adjustment->get_page_size();
  // The position may have moved without the tween, so an idle tween first takes up the position on
  // screen.
  if (!tween_->running()) tween_->jumpTo(adjustment->get_value());
  tween_->animateTo(tabArrowTarget(from, adjustment->get_page_size(), maxPosition, towardsEnd));
}

bool LibraryTabBar::onWheel(GdkEventScroll* event) {
  if (!scrolling_ || event == nullptr) return false;
  const ScrollDelta delta = scrollDeltaPixels(*event);
  // Vertical movement wins; the horizontal delta counts only when dy is 0.
  const double by = delta.dy != 0 ? delta.dy : delta.dx;
  if (by == 0) return false;
  auto adjustment = row_->get_hadjustment();
  // Keeps the upper bound from falling below 0, which std::clamp does not allow. With a maximum of
  // 200, a step of 50 from 180 stops at 200.
  const double maxPosition = std::max(0.0, adjustment->get_upper() - adjustment->get_page_size());
  tween_->jumpTo(std::clamp(adjustment->get_value() + by, 0.0, maxPosition));
  adjustment->set_value(tween_->value());
  // The event is consumed even at either end of the row, so the wheel does not go on to scroll
  // something around the bar.
  return true;
}

}  // namespace tandrel
