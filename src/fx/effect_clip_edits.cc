/*
 * Finds effect items and edits them by changing a copy and handing it to updateItem, with an undo
 * key made from the clip's id and a suffix for the kind of edit.
 */
#include "fx/effect_clip_edits.h"

#include "fx/panel_undo_keys.h"
#include "timeline/ops/item_updates.h"
#include "timeline/reel_composition.h"

namespace tandrel {

std::optional<EffectClip> findEffectClip(const ReelComposition& composition,
                                         const std::string& id) {
  for (const EffectClip& clip : composition.effects) {
    if (clip.id == id) return clip;
  }
  return std::nullopt;
}

void setEffectClipRange(TimelineController& controller, const EffectClip& clip, int64_t startMs,
                        int64_t endMs) {
  // Keeps the stored duration above zero: 1500 to 4000 gives 2500, while 1500 to 1500 changes
  // nothing.
  if (endMs <= startMs) return;
  EffectClip next = clip;
  next.start = startMs;
  next.duration = endMs - startMs;
  updateItem(controller, next, panelUndoKey(clip.id, PanelUndoKind::item, "range"));
}

void setEffectClipIntensity(TimelineController& controller, const EffectClip& clip,
                            double intensity) {
  // Every other field goes to updateItem as the caller's clip has it.
  EffectClip next = clip;
  next.intensity = intensity;
  updateItem(controller, next, panelUndoKey(clip.id, PanelUndoKind::item, "k"));
}

}  // namespace tandrel
