/*
 * Turns a finished drag into a commit by comparing the edited item with the stored one of the same
 * id. The differences at the start and the end edge are what linked clips are moved by. A sound
 * tied to a main-sequence segment takes another path: the change is passed on to the segment, and
 * the edited sound is not stored here.
 */
#include "timeline/ops/item_edit.h"

#include <type_traits>

#include "timeline/item_lookup.h"
#include "timeline/ops/item_moves.h"
#include "timeline/ops/linked_retime.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

// The plain AudioClip overload wins over this template, so only sounds are adjusted before they
// are stored.
template <class Item>
Item stored(const Item& item) {
  return item;
}
// A trimmed sound keeps its fades within its new length.
AudioClip stored(const AudioClip& item) { return withFadesWithin(item); }

// The edit of a sound linked to a main-sequence segment: the same length
// moves the segment (retimeItem); otherwise the moved edge of the segment
// moves by as much, rippling the later segments while the magnet is on.
void editLinkedSegment(TimelineController& controller, const AudioClip& edited,
                       const AudioClip& old, const std::string& segmentId,
                       const std::optional<std::string>& key,
                       const SourceDurationLookup& sourceDuration) {
  if (edited.duration == old.duration) {
    retimeItem(controller, edited.id, key, edited.start, edited.trackId);
    return;
  }
  // One edge is passed on, the start being checked first. With an old span of 1000 to 4000, an
  // edit to 1500 to 4000 gives the start edge and 500; an edit to 1000 to 3500 gives the end edge
  // and -500.
  const bool startMoved = edited.start != old.start;
  const SegmentEdge edge = startMoved ? SegmentEdge::start : SegmentEdge::end;
  const int64_t delta = startMoved ? edited.start - old.start : edited.end() - old.end();
  if (controller.mainMagnet()) {
    setSegmentBounds(controller, segmentId, edge, delta, sourceDuration, key);
  } else {
    trimSegment(controller, segmentId, edge, delta, sourceDuration, key);
  }
}

}  // namespace

template <class Item>
void commitItemEdit(TimelineController& controller, const Item& edited,
                    const std::optional<std::string>& key,
                    const SourceDurationLookup& sourceDuration) {
  const ReelComposition& current = controller.composition();
  // Refers into the current composition, so it has to be read before the commit below.
  const auto old = findItemById(current, edited.id);
  if constexpr (std::is_same_v<Item, AudioClip>) {
    const auto* oldSound = old ? std::get_if<const AudioClip*>(&*old) : nullptr;
    if (oldSound) {
      if (auto segment = linkedSegmentOf(controller, edited.id)) {
        editLinkedSegment(controller, edited, **oldSound, *segment, key, sourceDuration);
        return;
      }
    }
  }
  ReelComposition next = replaceItemById(current, stored(edited));
  if (old) {
    // Each edge has its own difference: 1000 to 3000 edited to 1200 to 3500 passes 200 and 500.
    next = withLinkedClipsRetimed(controller, next, edited.id, edited.start - itemStart(*old),
                                  itemEnd(ItemRef(&edited)) - itemEnd(*old));
  }
  controller.commit(std::move(next), key);
}

// The template's body is in this source file, so an item kind needs an instantiation here to link
// from elsewhere.
template void commitItemEdit(TimelineController&, const VideoClip&,
                             const std::optional<std::string>&, const SourceDurationLookup&);
template void commitItemEdit(TimelineController&, const ImageOverlay&,
                             const std::optional<std::string>&, const SourceDurationLookup&);
template void commitItemEdit(TimelineController&, const TextOverlay&,
                             const std::optional<std::string>&, const SourceDurationLookup&);
template void commitItemEdit(TimelineController&, const EffectClip&,
                             const std::optional<std::string>&, const SourceDurationLookup&);
template void commitItemEdit(TimelineController&, const AudioClip&,
                             const std::optional<std::string>&, const SourceDurationLookup&);

}  // namespace tandrel
