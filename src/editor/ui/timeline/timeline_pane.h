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
  explicit TimelinePane(EditorScreenState& state);

 private:
  void configure();
  // A list of its own equal to the cues, for the view.
  std::shared_ptr<const CaptionCueList> copyOfCues(const CaptionCueList& cues);

  EditorScreenState& state_;
  // The caption cues handed to the view: the same object while the editor's
  // cues stay equal, so the view keeps its caption tiles.
  std::shared_ptr<const CaptionCueList> cues_;
  // The list given out before cues_: copied over in place (its words and
  // texts keep their room) once nothing else holds it.
  std::shared_ptr<CaptionCueList> spareCues_;
  std::uint64_t cuesVersion_ = 0;  // of the editor's cues last compared
  std::vector<Subscription> subscriptions_;
};

}  // namespace tandrel
