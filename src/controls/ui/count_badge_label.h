#pragma once

#include <gtkmm/box.h>

#include <string>

namespace Gtk {
class Label;
}

namespace tandrel {

class PillView;

// A label followed, while the count is above 0, by a small rounded badge
// (white at 10 %) with the count in bold.
class CountBadgeLabel : public Gtk::Box {
 public:
  CountBadgeLabel(const std::string& label, int count);
  ~CountBadgeLabel() override;
  CountBadgeLabel(const CountBadgeLabel&) = delete;
  CountBadgeLabel& operator=(const CountBadgeLabel&) = delete;
  void setCount(int count);
  // The badge's text; empty while hidden.
  std::string badgeText() const;

 private:
  int count_ = 0;
  // Owned here (not managed), replaced when the count changes.
  PillView* badge_ = nullptr;
};

}  // namespace tandrel
