/*
 * Pairs each playback command id with a handler that starts one player operation and detaches its
 * task, so the handler returns at once.
 */
#include "preview/playback_shortcuts.h"

#include "preview/preview_player.h"

namespace tandrel {

ShortcutActionList playbackShortcutActions(PreviewPlayer& player) {
  // Each handler copies this pointer, so the list can be copied or moved while the player stays
  // put.
  PreviewPlayer* p = &player;
  return {
      {"play.playPause", [p] { detach(p->togglePlayStop()); }},
      {"play.reverse", [p] { detach(p->shuttleBack()); }},
      {"play.stop", [p] { detach(p->shuttleStop()); }},
      {"play.forward", [p] { detach(p->shuttleForward()); }},
      {"play.prevFrame", [p] { detach(p->stepFrames(-1)); }},
      {"play.nextFrame", [p] { detach(p->stepFrames(1)); }},
      {"play.back1s", [p] { detach(p->seekBy(-1000)); }},
      {"play.forward1s", [p] { detach(p->seekBy(1000)); }},
      {"play.goStart", [p] { detach(p->seekTo(0)); }},
      {"play.goEnd", [p] { detach(p->goToEnd()); }},
  };
}

}  // namespace tandrel
