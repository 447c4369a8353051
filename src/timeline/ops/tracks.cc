/*
 * Finds what lies on a track, picks a track for a new span and edits the track list. Items name
 * their track by id and tracks hold no items, so lookups filter the composition's items and
 * deleting a track has to go through the item lists too. Edits change a copy of the composition
 * and commit it. Choosing a track is mostly a query, but it commits a new track when none fits.
 */
#include "timeline/ops/tracks.h"

#include <algorithm>

#include "timeline/reel_composition.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"
#include "timeline/track_helpers.h"

namespace tandrel {
namespace {

template <class Item>
SharedList<Item> withoutTrack(const SharedList<Item>& items, const std::string& trackId) {
  if (std::none_of(items.begin(), items.end(),
                   [&](const Item& item) { return item.trackId == trackId; })) {
    // With nothing to remove, the given list itself is handed back and no new one is built.
    return items;
  }
  std::vector<Item> kept;
  for (const Item& item : items) {
    if (item.trackId != trackId) kept.push_back(item);
  }
  return SharedList<Item>(std::move(kept));
}

bool isAllowed(const std::vector<TrackKind>& allowed, TrackKind kind) {
  return std::find(allowed.begin(), allowed.end(), kind) != allowed.end();
}

}  // namespace

std::pair<int64_t, int64_t> timelineItemSpan(const ItemRef& item) {
  return {itemStart(item), itemEnd(item)};
}

std::vector<TrackKind> allowedTrackKinds(const ItemRef& item) {
  switch (selectionKindOf(item)) {
    case SelectionKind::image:
      // The order matters: a track created for an image takes the first kind, video, though a
      // sticker track can hold it too.
      return {TrackKind::video, TrackKind::sticker};
    case SelectionKind::text:
      return {TrackKind::text};
    case SelectionKind::audio:
      return {TrackKind::audio};
    case SelectionKind::effect:
      return {TrackKind::effect};
    default:
      return {TrackKind::video};
  }
}

// Filters the items of the whole composition on each call, so avoid it in tight loops. The refs
// point into the composition and must not be used after it is gone.
std::vector<ItemRef> itemsOnTrack(const ReelComposition& composition, const std::string& trackId) {
  std::vector<ItemRef> found = allItems(composition);
  std::erase_if(found, [&](const ItemRef& item) { return itemTrackId(item) != trackId; });
  return found;
}

bool isTrackFree(const ReelComposition& composition, const std::string& trackId, int64_t startMs,
                 int64_t endMs, const std::optional<std::string>& ignoredId) {
  const auto items = itemsOnTrack(composition, trackId);
  return std::all_of(items.begin(), items.end(), [&](const ItemRef& item) {
    // For the span 2000-3000, an item ending at 2000 or starting at 3000 leaves the track free,
    // while one ending at 2001 blocks it. The ignored id lets an item be tested against the track
    // it already lies on.
    return (ignoredId && idOf(item) == *ignoredId) || itemEnd(item) <= startMs ||
           itemStart(item) >= endMs;
  });
}

std::string trackForSpan(TimelineController& controller, const std::vector<TrackKind>& allowed,
                         int64_t startMs, int64_t endMs, const std::string& newTrackId,
                         const std::optional<std::string>& preferredTrackId) {
  const ReelComposition& composition = controller.composition();
  const auto fits = [&](const Track& track) {
    // No ignored id is passed, so an item already in the composition blocks its own place.
    return isAllowed(allowed, track.kind) && !track.locked &&
           isTrackFree(composition, track.id, startMs, endMs);
  };
  const auto& tracks = composition.tracks;
  if (preferredTrackId) {
    const auto preferred = std::find_if(tracks.begin(), tracks.end(), [&](const Track& track) {
      return track.id == *preferredTrackId;
    });
    if (preferred != tracks.end() && fits(*preferred)) return preferred->id;
  }
  const auto first = std::find_if(tracks.begin(), tracks.end(), fits);
  if (first != tracks.end()) return first->id;
  // An empty list of kinds fits no track, so it ends here with a new video track.
  return addTrack(controller, allowed.empty() ? TrackKind::video : allowed.front(), newTrackId);
}

std::string addTrack(TimelineController& controller, TrackKind kind, std::string id) {
  ReelComposition next = controller.composition();
  auto tracks = next.tracks.toVector();
  const auto sameKind =
      std::count_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.kind == kind; });
  Track added;
  added.id = std::move(id);
  added.kind = kind;
  added.name = trackKindLabel(kind) + " " + std::to_string(sameKind + 1);
  // Copied, not moved, because the id is still needed for the return value.
  tracks.push_back(added);
  next.tracks = SharedList<Track>(std::move(tracks));
  controller.commit(std::move(next));
  return added.id;
}

void updateTrack(TimelineController& controller, const Track& track,
                 std::optional<std::string> key) {
  ReelComposition next = controller.composition();
  // The main track is stored apart from the list, so a search through tracks would not find it.
  if (track.isMain()) {
    next.mainTrack = track;
  } else {
    auto tracks = next.tracks.toVector();
    for (Track& t : tracks) {
      if (t.id == track.id) t = track;
    }
    next.tracks = SharedList<Track>(std::move(tracks));
  }
  controller.commit(std::move(next), std::move(key));
}

void deleteTrack(TimelineController& controller, const std::string& trackId) {
  ReelComposition next = controller.composition();
  auto tracks = next.tracks.toVector();
  std::erase_if(tracks, [&](const Track& t) { return t.id == trackId; });
  next.tracks = SharedList<Track>(std::move(tracks));
  // Each item list needs its own line here; a list left out would keep items naming a track that
  // no longer exists. One commit covers the track and its items together.
  next.videos = withoutTrack(next.videos, trackId);
  next.texts = withoutTrack(next.texts, trackId);
  next.images = withoutTrack(next.images, trackId);
  next.audioClips = withoutTrack(next.audioClips, trackId);
  next.effects = withoutTrack(next.effects, trackId);
  controller.commit(std::move(next));
}

void moveTrack(TimelineController& controller, const std::string& trackId, int index) {
  auto tracks = controller.composition().tracks.toVector();
  const auto found =
      std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.id == trackId; });
  if (found == tracks.end()) return;
  Track moved = *found;
  tracks.erase(found);
  // The index counts places after the track has been taken out: moving A to 2 in A B C D gives B C
  // A D. The upper limit is the shortened size, which stands for the end.
  const auto at = clampTo<std::ptrdiff_t>(index, 0, std::ptrdiff_t(tracks.size()));
  tracks.insert(tracks.begin() + at, std::move(moved));
  ReelComposition next = controller.composition();
  next.tracks = SharedList<Track>(std::move(tracks));
  controller.commit(std::move(next));
}

}  // namespace tandrel
