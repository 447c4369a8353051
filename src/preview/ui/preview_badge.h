#pragma once

#include <gtkmm/eventbox.h>

#include <string>

namespace Gtk {
class Label;
}

namespace tandrel {

// A one-line note over the preview (cut with an ellipsis) on a small,
// rounded, slightly translucent badge: the shuttle rate, the range being
// tried out.
class PreviewBadge : public Gtk::EventBox {
 public:
  explicit PreviewBadge(const std::string& text = {});

  void setText(const std::string& text);
  const Gtk::Label& label() const { return *label_; }

 private:
  Gtk::Label* label_;
};

}  // namespace tandrel
