/*
 * Copies the look of one selected thing and pastes it onto others. Segments hand over their whole
 * SegmentSettings, while overlay videos and images share ItemAttributes, and which of the two was
 * copied decides what can receive it. Pasting gathers its changes in one composition and commits
 * at most once.
 */
#include "timeline/ops/item_attributes.h"

#include "timeline/item_lookup.h"
#include "timeline/reel_composition.h"
#include "timeline/selected_item.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

// Works for videos and images alike through their shared field names. The clip effects come as a
// parameter because the image call has none to give.
template <class Item>
ItemAttributes attributesOf(const Item& item, SharedList<ClipEffect> clipEffects) {
  return ItemAttributes{
      .blend = item.blend,
      .clipEffects = std::move(clipEffects),
      .transform = {item.opacity, item.rotation, item.width, item.x, item.y},
      .scaleY = item.scaleY,
  };
}

// The look of the attributes on an overlay video or image, without keyframes.
template <class Item>
Item withLook(Item item, const ItemAttributes& look) {
  item.x = look.transform.x;
  item.y = look.transform.y;
  item.width = look.transform.scale;
  item.rotation = look.transform.rotation;
  item.opacity = look.transform.opacity;
  item.scaleY = look.scaleY;
  item.blend = look.blend;
  // The target's own keyframes go; id, times and the other fields not set here stay its own.
  item.keyframes = {};
  return item;
}

// The copied settings with the target segment's own transition, volume and
// link, and no keyframes.
SegmentSettings pastedSettings(SegmentSettings pasted, const SegmentSettings& own) {
  // Whatever is not restored here comes from the copied segment, including speed, hold and voice
  // effect.
  pasted.transition = own.transition;
  pasted.transitionMs = own.transitionMs;
  pasted.volume = own.volume;
  pasted.linkId = own.linkId;
  pasted.keyframes = {};
  return pasted;
}

}  // namespace

std::optional<CopiedAttributes> copyAttributes(const TimelineController& controller,
                                               const SelectedItem& item) {
  if (!item.id) return std::nullopt;
  const ReelComposition& composition = controller.composition();
  // Segments are told apart by their kind, as their look lives in the settings and not in an item.
  if (item.kind == SelectionKind::segment) return composition.segmentSettings(*item.id);
  const auto found = findItemById(composition, *item.id);
  if (!found) return std::nullopt;
  if (const auto* video = std::get_if<const VideoClip*>(&*found)) {
    return attributesOf(**video, (*video)->clipEffects);
  }
  if (const auto* image = std::get_if<const ImageOverlay*>(&*found)) {
    return attributesOf(**image, {});
  }
  // Other items, such as texts and audio clips, have no look to copy.
  return std::nullopt;
}

int pasteAttributes(TimelineController& controller, const CopiedAttributes& attributes,
                    const std::vector<SelectedItem>& selection) {
  ReelComposition next = controller.composition();
  int count = 0;
  for (const SelectedItem& entry : selection) {
    if (!entry.id) continue;
    const std::string& id = *entry.id;
    if (const auto* settings = std::get_if<SegmentSettings>(&attributes)) {
      if (entry.kind != SelectionKind::segment || !controller.isSegmentId(id)) continue;
      // Reads and writes next, so each entry builds on the ones before. A repeated id is pasted
      // and counted again.
      next = next.withSegmentSettings(id, pastedSettings(*settings, next.segmentSettings(id)));
      ++count;
      continue;
    }
    // std::get throws on any other alternative, so a third kind of copied attributes would need
    // its own branch first.
    const auto& look = std::get<ItemAttributes>(attributes);
    const auto found = findItemById(next, id);
    if (!found) continue;
    if (const auto* video = std::get_if<const VideoClip*>(&*found)) {
      VideoClip changed = withLook(**video, look);
      // A look copied from an image carries no clip effects, so pasting it onto a video removes
      // the video's own.
      changed.clipEffects = look.clipEffects;
      next = replaceItemById(next, changed);
      ++count;
    } else if (const auto* image = std::get_if<const ImageOverlay*>(&*found)) {
      next = replaceItemById(next, withLook(**image, look));
      ++count;
    }
  }
  // When nothing in the selection could take the attributes, no undo step is made.
  if (count > 0) controller.commit(std::move(next));
  return count;
}

}  // namespace tandrel
