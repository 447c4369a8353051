#pragma once

#include <gtkmm/label.h>

#include <string>

namespace tandrel {

// A hint line of an inspector in small muted text.
class InspectorHint : public Gtk::Label {
 public:
  explicit InspectorHint(const std::string& text);
};

}  // namespace tandrel
