#pragma once

#include <gtkmm/box.h>

#include <vector>

#include "core/subscription.h"

namespace tandrel {

class EditorScreenState;
class InspectorPanel;

// The editor's "editor.properties" pane: the inspector panel over the open
// reel's controller, made once the reel has loaded, following the playhead.
class InspectorPane : public Gtk::Box {
 public:
  explicit InspectorPane(EditorScreenState& state);
  ~InspectorPane() override;

  InspectorPanel* panel() const { return panel_; }

 private:
  void ensurePanel();

  EditorScreenState& state_;
  InspectorPanel* panel_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

}  // namespace tandrel
