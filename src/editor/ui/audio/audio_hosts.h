#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Gtk {
class Widget;
}

namespace tandrel {

class Container;
class TimelineController;
struct InspectorTarget;

// A shared handle on a controller that the caller keeps alive: it owns
// nothing, and whoever keeps a weak handle from it sees it expire once the
// last widget holding it is gone.
std::shared_ptr<TimelineController> unownedController(TimelineController& controller);

// The widgets the audio family hands to the editor's hosts (managed).
// The library's audio tab: the Audio panel reading the tab's time.
Gtk::Widget* buildAudioTab(Container& container, TimelineController& controller,
                           const std::string& projectId, std::function<int64_t()> time);
// The inspector of a selected audio clip.
Gtk::Widget* buildAudioClipInspector(const InspectorTarget& target);
// The reverse switch of a segment in the clip inspector.
Gtk::Widget* buildReverseClipControl(Container& container, TimelineController& controller,
                                     const std::string& segmentId);

}  // namespace tandrel
