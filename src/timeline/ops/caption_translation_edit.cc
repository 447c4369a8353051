/*
 * Puts a translation on a copy of the caption track, carries it into the lines the track holds,
 * and hands the copy back in one update.
 */
#include "timeline/ops/caption_translation_edit.h"

#include "captions/caption_track.h"
#include "timeline/caption_words.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

void setCaptionTranslation(TimelineController& controller,
                           const std::optional<CaptionTranslation>& translation, bool enable) {
  CaptionTrack track = controller.composition().captions;
  track.translation = translation;
  // A track without lines stays without them; no empty list is created here.
  if (track.lines) {
    track.lines = SharedList<CaptionLine>(attachTranslation(track.lines->toVector(), translation));
  }
  if (enable) track.enabled = true;
  updateCaptionTrack(controller, std::move(track));
}

}  // namespace tandrel
