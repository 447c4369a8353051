#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <vector>

#include "editor/library_panel_model.h"

namespace tandrel {

class FrameTween;
class LibraryTabButton;

// The library's category bar: the nine tabs side by side sharing the spare
// width, or, when they do not fit, in a row that scrolls between two arrows
// (an arrow moves it by 0.8 of the visible width over 200 ms; the wheel moves
// it at once). The arrows follow the position in place. Choosing a tab calls
// onChoose; the panel shows the choice with setCurrent.
class LibraryTabBar : public Gtk::Box {
 public:
  LibraryTabBar(LibraryTab current, std::function<void(LibraryTab)> onChoose);
  ~LibraryTabBar() override;

  void setCurrent(LibraryTab tab);
  LibraryTab current() const { return current_; }

  LibraryTabButton& tabButton(LibraryTab tab);
  Gtk::Button& leftArrow() { return *left_; }
  Gtk::Button& rightArrow() { return *right_; }
  Gtk::ScrolledWindow& row() { return *row_; }
  bool scrolling() const { return scrolling_; }
  // The tab widths before the spare width is shared.
  const std::vector<int>& naturalWidths() const { return natural_; }
  // Starts the arrow's animation towards the start or the end.
  void scrollBy(bool towardsEnd);

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void measure();
  void applyLayout(int width);
  void updateArrows();
  bool onWheel(GdkEventScroll* event);

  LibraryTab current_;
  std::function<void(LibraryTab)> onChoose_;
  Gtk::Button* left_;
  Gtk::Button* right_;
  Gtk::ScrolledWindow* row_;
  Gtk::Box* tabs_;
  std::vector<LibraryTabButton*> buttons_;
  std::vector<int> natural_;
  std::vector<int> applied_;
  bool scrolling_ = false;
  std::unique_ptr<FrameTween> tween_;
};

}  // namespace tandrel
