#pragma once

#include <cstdint>
#include <memory>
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
  // Whether the constructor configures the view, or leaves that (the lanes
  // and their tiles, the larger half of the pane's making) to configure().
  enum class Configure { now, later };

  explicit TimelinePane(EditorScreenState& state, Configure when = Configure::now);

  // Hands the view the editor state's configuration; the pane also does so
  // on each change of the state it shows.
  void configure();

 private:
  EditorScreenState& state_;
  // The editor's caption cues as handed to the view: the state's own list
  // (no copy), under an owner of its own for each version of the list, so
  // the view tells a list changed in place from the same one.
  std::shared_ptr<const CaptionCueList> cues_;
  std::uint64_t cuesVersion_ = 0;  // of the editor's cues handed over
  std::vector<Subscription> subscriptions_;
};

}  // namespace tandrel
