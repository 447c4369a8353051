#pragma once

#include <vector>

#include "core/subscription.h"
#include "editor/ui/timeline/timeline_view.h"

namespace tandrel {

class EditorScreenState;

// The editor's timeline pane: a TimelineView kept configured from the
// editor's state. It listens to the state's narrow signals and hands the
// view a new configuration, or only the playhead.
class TimelinePane : public TimelineView {
 public:
  explicit TimelinePane(EditorScreenState& state);

 private:
  void configure();

  EditorScreenState& state_;
  std::vector<Subscription> subscriptions_;
};

}  // namespace tandrel
