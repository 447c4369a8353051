#pragma once

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/brand_colors.h"

namespace tandrel {

class FrameTween;

// A tile of the library's text, effects, transitions and filters lists: a
// preview area 1.45 times as wide as high, clipped to rounded corners over a
// dark gradient, with an add button that fades in while the pointer is over
// the tile, and a label of at most two lines under it. A selected tile has a
// 2 px primary border and a primary label, a hovered or focused one a 1 px
// primary border; border and label ease to a new state over 120 ms. With a
// tap action every click runs it; without one a double click runs the add
// action. Enter or Space does the same as a click (the add action for tiles
// without a tap action).
class LibraryTile : public Gtk::EventBox {
 public:
  struct Actions {
    std::function<void()> tap;  // optional
    std::function<void()> add;
    std::function<void(bool)> hover;  // optional
  };

  // The preview is managed and fills the preview area.
  LibraryTile(Gtk::Widget& preview, const std::string& label, Actions actions,
              bool selected = false);
  ~LibraryTile() override;

  void setSelected(bool selected);
  bool selected() const { return selected_; }
  bool hovered() const { return hovered_; }
  Gtk::Button& addButton() { return *add_; }
  // The add button's tooltip, shown after the pointer rested on the button
  // for 200 ms; null before it first showed.
  Gtk::Window* addTip() const { return addTip_.get(); }
  Gtk::Label& label() { return *label_; }
  Gtk::Widget& preview() { return preview_; }
  // The border's width and colour as drawn now (eased between states).
  double borderWidth() const;
  Rgba borderColor() const;

 protected:
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  class Frame;
  class Border;
  class Clip;
  void setHovered(bool hovered);
  void emphasisChanged();
  void showAddTip();
  void hideAddTip();
  void styleLabelAt(double selected);

  Gtk::Widget& preview_;
  Actions actions_;
  bool selected_ = false;
  bool hovered_ = false;
  Border* border_;
  Gtk::Button* add_;
  Gtk::Label* label_;
  // The add button's opacity, fading in and out over 120 ms.
  std::unique_ptr<FrameTween> addFade_;
  // How selected and how hovered (or focused) the tile shows, 0 to 1.
  std::unique_ptr<FrameTween> selectedTween_;
  std::unique_ptr<FrameTween> hoverTween_;
  std::unique_ptr<Gtk::Window> addTip_;
  sigc::connection addTipDelay_;
  // Handlers that reach the members above: cut before they are destroyed
  // (removing a focused tile from its parent still sends it a focus-out).
  std::vector<sigc::connection> handlers_;
};

// The landscape under which the filter tiles show their looks: a sky, a band
// of sand and grass, and a sun. Drawn to fill the box given.
void drawFilterSampleScene(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                           double width, double height);

// The scene as a widget.
class FilterSampleScene : public Gtk::DrawingArea {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

}  // namespace tandrel
