#pragma once

#include <gtkmm/box.h>

#include <vector>

#include "core/subscription.h"

namespace tandrel {

class EditorScreenState;
class LibraryPanel;

// The editor's library pane: holds the library panel, made once the reel is
// loaded and kept for the screen's life.
class LibraryPane : public Gtk::Box {
 public:
  explicit LibraryPane(EditorScreenState& state);
  ~LibraryPane() override;

  LibraryPanel* panel() const { return panel_; }

 private:
  void ensurePanel();

  EditorScreenState& state_;
  LibraryPanel* panel_ = nullptr;
  std::vector<Subscription> subscriptions_;
};

}  // namespace tandrel
