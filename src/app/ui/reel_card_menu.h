#pragma once

#include <functional>
#include <string>
#include <vector>

#include "controls/guarded_action.h"
#include "core/reel_summary.h"

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;

// One entry of a reel card's menu: its action name and label. An entry
// whose feature is missing is disabled and says why.
struct ReelMenuItem {
  std::string action;
  std::string label;
  bool enabled = true;
  std::string disabledReason;
};

// "export", "schedule", "rename", "duplicate", "delete" in that order.
std::vector<ReelMenuItem> reelCardMenuItems(Gtk::Widget& context, Container& container);

// Shows the reel's last render in the file manager (off the main loop).
// The summary must have a render path.
void revealReelRender(const ReelSummary& summary);

// Runs one menu action for the reel; `done` follows when it has finished
// (also when nothing was done) with the store's error if any. Unknown
// actions do nothing. Dialogs open only while the context is shown.
void handleReelMenuAction(const ReelSummary& summary, Gtk::Widget& context, Container& container,
                          const std::string& action, std::function<void(Result<void>)> done = {});

}  // namespace tandrel
