#pragma once

#include <gtkmm/flowbox.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tandrel {

// A wrapping row of outlined buttons, in order; an action that is absent
// gives a disabled button.
class InspectorActionRow : public Gtk::FlowBox {
 public:
  using Action = std::pair<std::string, std::function<void()>>;
  explicit InspectorActionRow(const std::vector<Action>& actions);

  // Replaces the buttons' labels and actions in place.
  void setActions(const std::vector<Action>& actions);

 private:
  std::vector<std::function<void()>> actions_;
};

}  // namespace tandrel
