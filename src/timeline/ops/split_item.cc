/*
 * Cuts one overlay item into two and commits the result as a single change. After the checks, the
 * item's concrete type picks a split overload; the shared template divides the time span, and the
 * overload then adjusts what belongs to that kind, such as source offsets, fades and links. The
 * first piece takes the old item's place, and the second is appended to the list of the same kind.
 */
#include "timeline/ops/split_item.h"

#include <utility>

#include "timeline/item_lookup.h"
#include "timeline/keyframe_edits.h"
#include "timeline/ops/linked_retime.h"
#include "timeline/ops/selection.h"
#include "timeline/reel_composition.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

constexpr int64_t kMinPieceMs = 100;

// What a split needs: the cut time, its offset into the item, the item's end
// and the id of the second piece.
struct Cut {
  int64_t time;
  int64_t offset;
  int64_t end;
  // A reference, so a Cut must not outlive the string given to splitItem.
  const std::string& newId;
};

// Link "a" cut at 1500 gives "a@1500"; cutting that piece again at 2000 gives "a@1500@2000".
std::optional<std::string> secondLinkId(const std::optional<std::string>& linkId, int64_t time) {
  if (!linkId) return std::nullopt;
  return *linkId + "@" + std::to_string(time);
}

// The two pieces with their new spans; the second is enabled and its
// keyframes count from its own start.
template <class Item>
std::pair<Item, Item> pieces(const Item& item, const Cut& cut) {
  Item first = item;
  Item second = item;
  second.id = cut.newId;
  second.start = cut.time;
  // Some kinds store a duration, others an end. An item from 1000 to 4000 cut at 2500 gets
  // durations of 1500 and 1500; with a stored end, the second piece already has the right one from
  // the copy.
  if constexpr (requires { item.duration; }) {
    first.duration = cut.offset;
    second.duration = cut.end - cut.time;
  } else {
    first.end = cut.time;
  }
  if constexpr (requires { item.keyframes; }) {
    second.keyframes = offsetKeyframes(item.keyframes, cut.offset);
  }
  if constexpr (requires { item.disabled; }) second.disabled = false;
  return {first, second};
}

std::pair<EffectClip, EffectClip> split(const EffectClip& item, const Cut& cut) {
  return pieces(item, cut);
}

std::pair<VideoClip, VideoClip> split(const VideoClip& item, const Cut& cut) {
  auto [first, second] = pieces(item, cut);
  first.animationOut = OverlayAnimation::none;
  // Timeline time is scaled by speed to reach source time: 1000 ms into a clip at speed 2 with
  // sourceIn 500, the second piece starts at source 2500.
  second.sourceIn = item.sourceIn + roundMs(double(cut.offset) * item.speed);
  second.animationIn = OverlayAnimation::none;
  second.chromaKey.reset();
  second.backgroundMatte.reset();
  second.mask.reset();
  second.reframe.reset();
  second.linkId = secondLinkId(item.linkId, cut.time);
  return {first, second};
}

std::pair<AudioClip, AudioClip> split(const AudioClip& item, const Cut& cut) {
  auto [first, second] = pieces(item, cut);
  first.fadeOut = 0;
  second.sourceOffset = item.sourceOffset + cut.offset;
  second.fadeIn = 0;
  second.volumeKeyframes = {};
  second.remixPieces = {};
  second.linkId = secondLinkId(item.linkId, cut.time);
  // A fade kept from the whole clip can be longer than its shortened piece, so both pieces have
  // their fades fitted again.
  return {withFadesWithin(first), withFadesWithin(second)};
}

std::pair<ImageOverlay, ImageOverlay> split(const ImageOverlay& item, const Cut& cut) {
  auto [first, second] = pieces(item, cut);
  first.animationOut = OverlayAnimation::none;
  second.animationIn = OverlayAnimation::none;
  second.chromaKey.reset();
  second.mask.reset();
  return {first, second};
}

std::pair<TextOverlay, TextOverlay> split(const TextOverlay& item, const Cut& cut) {
  auto [first, second] = pieces(item, cut);
  second.loop = TextLoop::none;
  return {first, second};
}

// The composition's list of each item kind.
constexpr auto listOf(const VideoClip&) { return &ReelComposition::videos; }
constexpr auto listOf(const ImageOverlay&) { return &ReelComposition::images; }
constexpr auto listOf(const TextOverlay&) { return &ReelComposition::texts; }
constexpr auto listOf(const AudioClip&) { return &ReelComposition::audioClips; }
constexpr auto listOf(const EffectClip&) { return &ReelComposition::effects; }

}  // namespace

bool splitItem(TimelineController& controller, const std::string& itemId, int64_t timeMs,
               const std::string& newId) {
  const ReelComposition& current = controller.composition();
  const auto item = findItemById(current, itemId);
  if (!item) return false;
  if (isTrackLocked(controller, itemTrackId(*item))) return false;
  if (const auto* audio = std::get_if<const AudioClip*>(&*item)) {
    // The second piece starts with an empty envelope, so splitting such a clip would lose its
    // level curve after the cut.
    if (!(*audio)->volumeKeyframes.empty()) return false;
  }
  const int64_t start = itemStart(*item);
  const int64_t end = itemEnd(*item);
  // Also rejects times outside the item, where one difference is negative. An item of 250 ms can
  // be cut from 100 to 150 ms after its start.
  if (timeMs - start < kMinPieceMs || end - timeMs < kMinPieceMs) return false;

  const Cut cut{timeMs, timeMs - start, end, newId};
  ReelComposition next = std::visit(
      [&](const auto* found) {
        auto [first, second] = split(*found, cut);
        ReelComposition result = replaceItemById(current, first);
        auto& list = result.*listOf(second);
        list = list.withAppended(std::move(second));
        return result;
      },
      *item);
  controller.commit(std::move(next));
  return true;
}

}  // namespace tandrel
