/*
 * Builds the audio widgets for hosts that hold the controller by plain reference, wrapping it in a
 * non-owning shared handle because the widgets expect a shared_ptr.
 */
#include "editor/ui/audio/audio_hosts.h"

#include <utility>

#include "editor/inspector_hosts.h"
#include "editor/ui/audio/audio_clip_inspector.h"
#include "editor/ui/audio/audio_panel.h"
#include "fx/ui/reverse_clip_control.h"

namespace tandrel {

std::shared_ptr<TimelineController> unownedController(TimelineController& controller) {
  // The empty deleter leaves the controller alone when the last handle goes. Each call starts a
  // reference count of its own, so weak handles from one call expire independently of those from
  // another.
  return std::shared_ptr<TimelineController>(&controller, [](TimelineController*) {});
}

Gtk::Widget* buildAudioTab(Container& container, TimelineController& controller,
                           const std::string& projectId, std::function<int64_t()> time) {
  // The panel and its actions share this one handle.
  const auto shared = unownedController(controller);
  auto* panel = Gtk::make_managed<AudioPanel>(container, shared, projectId, time ? time() : 0,
                                              audioPanelActions(container, shared));
  panel->followPlayhead(std::move(time));
  return panel;
}

Gtk::Widget* buildAudioClipInspector(const InspectorTarget& target) {
  return Gtk::make_managed<AudioClipInspector>(
      target.container, unownedController(target.controller), target.id, target.playheadMs);
}

Gtk::Widget* buildReverseClipControl(Container& container, TimelineController& controller,
                                     const std::string& segmentId) {
  return Gtk::make_managed<ReverseClipControl>(container, unownedController(controller), segmentId);
}

}  // namespace tandrel
