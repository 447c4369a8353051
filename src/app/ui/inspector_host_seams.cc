/*
 * Fills a table of inspector hooks with concrete widgets and commands; some entries take a
 * function directly, the others are small lambdas that adapt a constructor or a longer argument
 * list.
 */
#include "app/ui/inspector_host_seams.h"

#include <gtkmm/widget.h>

#include "controls/ui/widget_life_token.h"
#include "editor/ui/audio/audio_hosts.h"
#include "editor/ui/reframe/auto_zoom_command.h"
#include "editor/ui/reframe/video_clip_inspector.h"
#include "fx/ui/scene_cut_section.h"

namespace tandrel {

InspectorHosts inspectorHosts() {
  InspectorHosts hosts;
  hosts.audioClip = buildAudioClipInspector;
  hosts.reverseClipControl = buildReverseClipControl;
  hosts.videoClip = [](const InspectorTarget& target) -> Gtk::Widget* {
    return Gtk::make_managed<VideoClipInspector>(target);
  };
  hosts.sceneCutSection = [](Container& container, TimelineController& controller) -> Gtk::Widget* {
    return Gtk::make_managed<SceneCutSection>(container, controller);
  };
  hosts.runAutoZoom = [](Gtk::Widget& context, Container& container,
                         TimelineController& controller) {
    // The token is taken from the context when the command runs, not when the table is filled.
    runAutoZoom(context, container, controller, std::nullopt, screenLifeToken(context));
  };
  return hosts;
}

}  // namespace tandrel
