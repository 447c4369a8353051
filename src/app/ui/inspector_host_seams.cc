#include "app/ui/inspector_host_seams.h"

#include "editor/ui/audio/audio_hosts.h"

namespace tandrel {

InspectorHosts inspectorHosts() {
  InspectorHosts hosts;
  hosts.audioClip = buildAudioClipInspector;
  hosts.reverseClipControl = buildReverseClipControl;
  return hosts;
}

}  // namespace tandrel
