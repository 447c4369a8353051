#include "controls/ui/resizable_pane.h"

#include <glibmm/main.h>
#include <gtkmm/separator.h>

#include <cmath>

#include "controls/inspector_providers.h"
#include "core/container.h"

namespace tandrel {

namespace {
constexpr int kHandle = 7;
}  // namespace

ResizablePane::ResizablePane(tandrel::Container& container, PaneDefinition definition,
                             Gtk::Widget& child)
    : Gtk::Box(definition.edge == PaneEdge::top ? Gtk::ORIENTATION_VERTICAL
                                                : Gtk::ORIENTATION_HORIZONTAL,
               0),
      sizes_(container.read(paneSizesProvider)),
      layout_(std::move(definition), *sizes_) {
  get_style_context()->add_class("resizable-pane");
  const bool across = horizontal();
  handle_.get_style_context()->add_class("pane-handle");
  handle_.set_size_request(across ? kHandle : -1, across ? -1 : kHandle);
  auto* line = Gtk::manage(
      new Gtk::Separator(across ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL));
  line->set_halign(across ? Gtk::ALIGN_CENTER : Gtk::ALIGN_FILL);
  line->set_valign(across ? Gtk::ALIGN_FILL : Gtk::ALIGN_CENTER);
  handle_.add(*line);
  handle_.signal_realize().connect([this, across] {
    auto window = handle_.get_window();
    window->set_cursor(
        Gdk::Cursor::create(window->get_display(), across ? "col-resize" : "row-resize"));
  });

  child.set_hexpand(true);
  child.set_vexpand(true);
  // The pane keeps its shown size along its axis: the child's expanding
  // must not give it a share of the free space beside it, where, packed
  // without filling, it would stand in the middle of that share.
  if (across) {
    set_hexpand(false);
  } else {
    set_vexpand(false);
  }
  if (layout_.definition().edge == PaneEdge::right) {
    pack_start(*Gtk::manage(&child), Gtk::PACK_EXPAND_WIDGET);
    pack_start(handle_, Gtk::PACK_SHRINK);
  } else {
    pack_start(handle_, Gtk::PACK_SHRINK);
    pack_start(*Gtk::manage(&child), Gtk::PACK_EXPAND_WIDGET);
  }

  drag_ = Gtk::GestureDrag::create(handle_);
  drag_->set_button(GDK_BUTTON_PRIMARY);
  drag_->signal_drag_begin().connect([this](double, double) { lastOffset_ = 0; });
  drag_->signal_drag_update().connect(sigc::mem_fun(*this, &ResizablePane::onDragUpdate));
  clicks_ = Gtk::GestureMultiPress::create(handle_);
  clicks_->set_button(GDK_BUTTON_PRIMARY);
  clicks_->signal_pressed().connect([this](int presses, double, double) {
    if (presses != 2) return;
    layout_.reset();
    queue_resize();
  });
}

ResizablePane::~ResizablePane() { windowResized_.disconnect(); }

void ResizablePane::windowSize(double& width, double& height) const {
  width = height = 0;
  // The toplevel's window, never Gtk::Window::get_size, which measures the
  // window (and so this pane) again. Before the window exists the pane asks
  // for its minimum; it is measured again once the window is allocated.
  auto* top = const_cast<ResizablePane*>(this)->get_toplevel();
  if (!top || !top->get_is_toplevel()) return;
  if (auto window = top->get_window()) {
    width = window->get_width();
    height = window->get_height();
  }
}

double ResizablePane::shownSize() const {
  double width = 0;
  double height = 0;
  windowSize(width, height);
  return layout_.shown(width, height);
}

void ResizablePane::onDragUpdate(double offsetX, double offsetY) {
  const double offset = horizontal() ? offsetX : offsetY;
  double movement = std::isfinite(offset) ? offset - lastOffset_ : 0;
  lastOffset_ = offset;
  // Right to left the box mirrors the pane: its handle still faces the
  // content beside it, so a drag towards that content still grows it.
  if (horizontal() && get_direction() == Gtk::TEXT_DIR_RTL) movement = -movement;
  double width = 0;
  double height = 0;
  windowSize(width, height);
  layout_.drag(movement, width, height);
  queue_resize();
}

void ResizablePane::get_preferred_width_vfunc(int& minimum, int& natural) const {
  if (!horizontal()) {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    return;
  }
  minimum = static_cast<int>(std::ceil(layout_.definition().minSize)) + kHandle;
  lastShown_ = shownSize();
  natural = std::max(minimum, static_cast<int>(std::lround(lastShown_)) + kHandle);
}

void ResizablePane::get_preferred_height_vfunc(int& minimum, int& natural) const {
  if (horizontal()) {
    Gtk::Box::get_preferred_height_vfunc(minimum, natural);
    return;
  }
  minimum = static_cast<int>(std::ceil(layout_.definition().minSize)) + kHandle;
  lastShown_ = shownSize();
  natural = std::max(minimum, static_cast<int>(std::lround(lastShown_)) + kHandle);
}

void ResizablePane::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void ResizablePane::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

void ResizablePane::on_hierarchy_changed(Gtk::Widget* previous) {
  Gtk::Box::on_hierarchy_changed(previous);
  windowResized_.disconnect();
  auto* top = get_toplevel();
  if (top && top->get_is_toplevel()) {
    // Re-clamped to the new window size on every resize.
    windowResized_ = top->signal_size_allocate().connect([this](Gtk::Allocation&) {
      // Measured again after this allocation: a resize queued inside
      // one is lost.
      if (shownSize() != lastShown_) {
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &ResizablePane::queue_resize));
      }
    });
  }
}

}  // namespace tandrel
