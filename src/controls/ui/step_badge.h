#pragma once

#include <gtkmm/box.h>

#include <string>

#include "controls/ui/text_style.h"

namespace Gtk {
class DrawingArea;
class Label;
}  // namespace Gtk

namespace tandrel {

// One numbered step of a progress overview: a 24 px circle, an 8 px gap
// and the label. Done or active, the circle is filled with the brand
// gradient; done, it holds a white check mark, otherwise the number (white
// when active, white at 54 % when pending, on an unfilled circle with a
// faint border). The label is white at weight 800 when active, white at
// 70 % when done and at 38 % when pending. Updated in place.
class StepBadge : public Gtk::Box {
 public:
  StepBadge(int number, const std::string& label, bool done, bool active);
  ~StepBadge() override;
  StepBadge(const StepBadge&) = delete;
  StepBadge& operator=(const StepBadge&) = delete;

  void setNumber(int number);
  void setLabel(const std::string& label);
  void setState(bool done, bool active);

  bool done() const { return done_; }
  bool active() const { return active_; }
  const TextStyle& labelStyle() const { return labelStyle_; }
  Gtk::Widget& circle();

 private:
  bool drawCircle(const Cairo::RefPtr<Cairo::Context>& cr);
  void showState();

  int number_;
  bool done_;
  bool active_;
  TextStyle labelStyle_;
  Gtk::DrawingArea* circle_;
  Gtk::Label* label_;
};

}  // namespace tandrel
