/*
 * Reads and writes position, scale, rotation and opacity at a timeline time, for main segments and
 * overlay items. A write becomes a keyframe when the target is animated and otherwise goes to its
 * static fields. Segments need their layout placement to translate the time, while overlay items
 * just subtract their start.
 */
#include "timeline/ops/transforms.h"

#include <type_traits>
#include <utility>

#include "timeline/item_lookup.h"
#include "timeline/keyframe_edits.h"
#include "timeline/ops/item_updates.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// The item with the sample as its static transform (a text takes only x, y
// and rotation), or as a key at the timeline time when it is animated.
template <class Item>
Item transformedAt(Item item, const TransformSample& sample, int64_t timeMs) {
  // An item starting at 2000 and changed at 3500 gets a key at 1500. Its static fields stay as
  // they were.
  if (!item.keyframes.empty()) {
    item.keyframes = insertKeyframe(item.keyframes, Keyframe::linear(timeMs - item.start, sample));
    return item;
  }
  return withStaticTransform(std::move(item), sample);
}

}  // namespace

template <class Item>
Item withStaticTransform(Item item, const TransformSample& sample) {
  item.x = sample.x;
  item.y = sample.y;
  item.rotation = sample.rotation;
  // Decided at compile time, so the width and opacity lines are not compiled for a text.
  if constexpr (!std::is_same_v<Item, TextOverlay>) {
    item.width = sample.scale;
    item.opacity = sample.opacity;
  }
  return item;
}

// The template's body is in this source file, so other files can link only against the types
// instantiated here; a further type needs its own line.
template VideoClip withStaticTransform(VideoClip, const TransformSample&);
template ImageOverlay withStaticTransform(ImageOverlay, const TransformSample&);
template TextOverlay withStaticTransform(TextOverlay, const TransformSample&);

TransformSample segmentTransformAt(const TimelineController& controller,
                                   const std::string& segmentId, int64_t timeMs) {
  if (const PlacedSegment* placement = controller.layout().placementOf(segmentId)) {
    return placement->transformAt(timeMs);
  }
  return controller.composition().segmentSettings(segmentId).staticSample();
}

void setSegmentTransformAt(TimelineController& controller, const std::string& segmentId,
                           const TransformSample& sample, int64_t timeMs,
                           const std::optional<std::string>& key) {
  SegmentSettings settings = controller.composition().segmentSettings(segmentId);
  const PlacedSegment* placement = controller.layout().placementOf(segmentId);
  if (!settings.keyframes.empty() && placement) {
    // The key is inserted on the placement's time scale, and the whole list is then turned back
    // into the form the settings store. Putting it straight into settings.keyframes would mix two
    // time scales.
    const int64_t at = placement->placementTime(timeMs);
    const KeyframeList inPlacement =
        insertKeyframe(placement->keyframesInPlacement(), Keyframe::linear(at, sample));
    settings.keyframes = placement->keyframesFromPlacement(inPlacement);
  } else {
    // An animated segment that is not laid out also ends here: its static values change and its
    // keys are kept.
    settings.offsetX = sample.x;
    settings.offsetY = sample.y;
    settings.scale = sample.scale;
    settings.rotation = sample.rotation;
    settings.opacity = sample.opacity;
  }
  controller.commit(controller.composition().withSegmentSettings(segmentId, settings), key);
}

void setItemTransformAt(TimelineController& controller, const std::string& itemId,
                        const TransformSample& sample, int64_t timeMs,
                        const std::optional<std::string>& key) {
  const auto item = findItemById(controller.composition(), itemId);
  if (!item) return;
  std::visit(
      [&](const auto* found) {
        using Item = std::remove_cvref_t<decltype(*found)>;
        // Audio and effect clips have no transform. The test must be constexpr, or transformedAt
        // would be instantiated for them too.
        if constexpr (!std::is_same_v<Item, AudioClip> && !std::is_same_v<Item, EffectClip>) {
          updateItem(controller, transformedAt(*found, sample, timeMs), key);
        }
      },
      *item);
}

}  // namespace tandrel
