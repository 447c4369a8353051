/*
 * Turns a dropped library item into a timeline item, a main-sequence segment or a change to a
 * segment, and answers what to select. For a new overlay item a track is found first, then the
 * item is filled in, appended to its list and committed. Finding a track may itself commit a new
 * one, so the composition must be read again afterwards and references into the old one must not
 * be followed. Copies of existing items take the same path.
 */
#include "timeline/ops/library_items.h"

#include <algorithm>

#include "core/reel_summary.h"
#include "timeline/ops/tracks.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// The least room an asset is given, even close to or past the end of the layers.
constexpr int64_t kMinRoomMs = 3000;
constexpr int64_t kDefaultAssetMs = 3000;
constexpr int64_t kTextMs = 2500;
constexpr int64_t kImageMs = 3000;
constexpr int64_t kLongestSfxMs = 30000;

// The member pointer selects the list to extend, so one function serves all item kinds. The
// composition is fetched here, after any track was made, because an earlier copy would lose that
// track.
template <class Item>
SelectedItem appendAndCommit(TimelineController& controller,
                             SharedList<Item> ReelComposition::*list, Item item,
                             SelectionKind kind) {
  // Takes the id before the item is moved away below.
  SelectedItem selection{kind, item.id};
  ReelComposition next = controller.composition();
  next.*list = (next.*list).withAppended(std::move(item));
  controller.commit(std::move(next));
  return selection;
}

// A named track decides alone. Without one, only an insertion at the playhead can reach the main
// sequence, and then only in a video reel or one that has no segments yet.
bool goesIntoMainSequence(const TimelineController& controller,
                          const std::optional<std::string>& trackId, bool atPlayhead) {
  if (trackId) return *trackId == kMainTrackId;
  return atPlayhead &&
         (controller.reel().kind == ReelKind::video || controller.reel().segments.empty());
}

// The role follows the whole recording: a 45000 ms sound cut to 10000 ms by the room is still
// music, while one of exactly 30000 ms is sfx.
SelectedItem addAudioAsset(TimelineController& controller, const AssetDropItem& asset, int64_t t,
                           int64_t length, const MakeId& makeId,
                           const std::optional<std::string>& trackId) {
  AudioClip clip;
  // The first id is for a track that may have to be made, the second for the clip; the first is
  // drawn even if an existing track serves.
  clip.trackId = trackForSpan(controller, {TrackKind::audio}, t, t + length, makeId(), trackId);
  clip.id = makeId();
  clip.path = asset.localPath;
  // The recorded duration decides, not the length the room allows.
  clip.role = asset.durationMs <= kLongestSfxMs ? AudioRole::sfx : AudioRole::music;
  clip.start = t;
  clip.duration = length;
  clip.label = asset.title;
  return appendAndCommit(controller, &ReelComposition::audioClips, std::move(clip),
                         SelectionKind::audio);
}

// Texts and images have fixed lengths and are not shortened to the room left.
SelectedItem addText(TimelineController& controller, const TextDropItem& item, int64_t t,
                     const MakeId& makeId, const std::optional<std::string>& trackId) {
  TextOverlay text;
  text.trackId = trackForSpan(controller, {TrackKind::text}, t, t + kTextMs, makeId(), trackId);
  text.id = makeId();
  text.text = item.text;
  text.start = t;
  text.end = t + kTextMs;
  text.style = item.style.value_or(CaptionStyle{});
  text.animation = TextAnimation::pop;
  return appendAndCommit(controller, &ReelComposition::texts, std::move(text), SelectionKind::text);
}

SelectedItem addImage(TimelineController& controller, const ImageDropItem& item, int64_t t,
                      const MakeId& makeId, const std::optional<std::string>& trackId) {
  // A sticker may go only on a sticker track; another image may also go on a video track.
  const std::vector<TrackKind> kinds = item.sticker
                                           ? std::vector{TrackKind::sticker}
                                           : std::vector{TrackKind::video, TrackKind::sticker};
  ImageOverlay image;
  image.trackId = trackForSpan(controller, kinds, t, t + kImageMs, makeId(), trackId);
  image.id = makeId();
  image.path = item.path;
  image.start = t;
  image.end = t + kImageMs;
  image.width = item.sticker ? 0.3 : 0.5;
  return appendAndCommit(controller, &ReelComposition::images, std::move(image),
                         SelectionKind::image);
}

SelectedItem addVideoAsset(TimelineController& controller, const AssetDropItem& asset, int64_t t,
                           int64_t length, const MakeId& makeId,
                           const std::optional<std::string>& trackId) {
  VideoClip clip;
  clip.trackId = trackForSpan(controller, {TrackKind::video}, t, t + length, makeId(), trackId);
  clip.id = makeId();
  clip.path = asset.localPath;
  clip.start = t;
  clip.duration = length;
  clip.keepAudio = asset.hasAudio;
  clip.assetId = asset.assetId;
  // Built before the clip is moved into the list, since its id is needed afterwards.
  SelectedItem selection{SelectionKind::video, clip.id};
  addVideoClip(controller, std::move(clip));
  return selection;
}

// Copies of overlay items for another place: what the item looks and sounds
// like comes along; its id, track, link, look and keys do not.
VideoClip copyOf(const VideoClip& o, int64_t start, int64_t) {
  // Fields not named here start at the type's defaults, so a field added to the type must be added
  // here as well to be copied. The names have to follow the order of declaration. The keyframes
  // come along unchanged. The end is not needed, because this kind stores a duration.
  return VideoClip{.voiceEffect = o.voiceEffect,
                   .path = o.path,
                   .scaleY = o.scaleY,
                   .blend = o.blend,
                   .clipEffects = o.clipEffects,
                   .keyframes = o.keyframes,
                   .start = start,
                   .duration = o.duration,
                   .sourceIn = o.sourceIn,
                   .x = o.x,
                   .y = o.y,
                   .width = o.width,
                   .rotation = o.rotation,
                   .opacity = o.opacity,
                   .volume = o.volume,
                   .keepAudio = o.keepAudio,
                   .assetId = o.assetId};
}

// Images and texts store an end instead of a duration, so the caller passes one already shifted.
ImageOverlay copyOf(const ImageOverlay& o, int64_t start, int64_t end) {
  return ImageOverlay{.path = o.path,
                      .scaleY = o.scaleY,
                      .blend = o.blend,
                      .keyframes = o.keyframes,
                      .rotation = o.rotation,
                      .animationIn = o.animationIn,
                      .animationOut = o.animationOut,
                      .start = start,
                      .end = end,
                      .x = o.x,
                      .y = o.y,
                      .width = o.width,
                      .opacity = o.opacity,
                      .kenBurns = o.kenBurns};
}

TextOverlay copyOf(const TextOverlay& o, int64_t start, int64_t end) {
  return TextOverlay{.keyframes = o.keyframes,
                     .text = o.text,
                     .start = start,
                     .end = end,
                     .style = o.style,
                     .x = o.x,
                     .y = o.y,
                     .rotation = o.rotation,
                     .animation = o.animation};
}

AudioClip copyOf(const AudioClip& o, int64_t start, int64_t) {
  return AudioClip{.voiceEffect = o.voiceEffect,
                   .path = o.path,
                   .role = o.role,
                   .start = start,
                   .duration = o.duration,
                   .sourceOffset = o.sourceOffset,
                   .volume = o.volume,
                   .fadeIn = o.fadeIn,
                   .fadeOut = o.fadeOut,
                   .label = o.label};
}

EffectClip copyOf(const EffectClip& o, int64_t start, int64_t) {
  return EffectClip{
      .type = o.type, .start = start, .duration = o.duration, .intensity = o.intensity};
}

// The pointer only selects the overload by its type and is never followed. The return types
// differ, as each list has its own element type.
auto listOf(const VideoClip*) { return &ReelComposition::videos; }
auto listOf(const ImageOverlay*) { return &ReelComposition::images; }
auto listOf(const TextOverlay*) { return &ReelComposition::texts; }
auto listOf(const AudioClip*) { return &ReelComposition::audioClips; }
auto listOf(const EffectClip*) { return &ReelComposition::effects; }

}  // namespace

std::optional<SelectedItem> addLibraryItem(TimelineController& controller,
                                           const LibraryDropItem& item, int64_t timeMs,
                                           const MakeId& makeId, bool atPlayhead,
                                           const std::optional<std::string>& trackId) {
  const int64_t t = std::max<int64_t>(timeMs, 0);
  // With layers ending at 10000, a drop at 4000 has 6000 of room; a drop at 8000 has 2000, which
  // is raised to 3000.
  const int64_t room = std::max(controller.layout().layerEndMs() - t, kMinRoomMs);
  const auto lengthOf = [room](const AssetDropItem& asset) {
    // An asset without a known duration gets 3000 ms, which fits because the room is never less.
    return asset.durationMs > 0 ? std::min(asset.durationMs, room) : kDefaultAssetMs;
  };
  if (const auto* asset = std::get_if<AssetDropItem>(&item)) {
    // An asset without a width is handled as sound and never reaches the main sequence, even if
    // that track is named.
    if (!asset->width)
      return addAudioAsset(controller, *asset, t, lengthOf(*asset), makeId, trackId);
    if (goesIntoMainSequence(controller, trackId, atPlayhead)) {
      // A locked main track takes no new clip.
      if (controller.composition().mainTrack.locked) return std::nullopt;
      // The segment takes the asset's full duration; the room limit applies to overlay clips only.
      return insertClipSegment(controller, *asset, t, makeId);
    }
    return addVideoAsset(controller, *asset, t, lengthOf(*asset), makeId, trackId);
  }
  if (const auto* text = std::get_if<TextDropItem>(&item)) {
    return addText(controller, *text, t, makeId, trackId);
  }
  if (const auto* image = std::get_if<ImageDropItem>(&item)) {
    return addImage(controller, *image, t, makeId, trackId);
  }
  // What is left changes a segment. The helper hands back a composition and a selection, or
  // nothing if the item does not apply, and the commit is made here.
  auto edit = applySegmentLibraryItem(controller, item, t, trackId, atPlayhead);
  if (!edit) return std::nullopt;
  controller.commit(std::move(edit->composition));
  return edit->selection;
}

// Changes the reel, not the composition, and so goes through commitReel. The new segment spans the
// asset from 0 to its full duration.
SelectedItem insertClipSegment(TimelineController& controller, const AssetDropItem& asset,
                               int64_t timeMs, const MakeId& makeId) {
  ReelSegment added;
  added.id = makeId();
  added.assetId = asset.assetId;
  added.type = SegmentType::clip;
  added.startMs = 0;
  added.endMs = asset.durationMs;
  added.label = asset.title;

  // Hooks are set apart so that they stay in front and the insert position counts clips only. With
  // hook h, clips a and b and position 1, the order becomes h, a, new, b.
  std::vector<ReelSegment> hooks;
  std::vector<ReelSegment> clips;
  for (ReelSegment& s : orderedSegments(controller.reel().segments.toVector())) {
    (s.isHook() ? hooks : clips).push_back(std::move(s));
  }
  const std::size_t position = clipInsertIndex(controller.layout(), clips, timeMs);
  clips.insert(clips.begin() + std::ptrdiff_t(position), added);
  hooks.insert(hooks.end(), clips.begin(), clips.end());
  controller.commitReel(controller.reel().withSegments(std::move(hooks)));
  return {SelectionKind::segment, added.id};
}

// The clip must arrive complete, with its id and track set; nothing is filled in or checked here.
void addVideoClip(TimelineController& controller, VideoClip clip) {
  ReelComposition next = controller.composition();
  next.videos = next.videos.withAppended(std::move(clip));
  controller.commit(std::move(next));
}

SelectedItem placeItemCopy(TimelineController& controller, const ItemRef& item, int64_t timeMs,
                           const MakeId& makeId) {
  const auto [start, end] = timelineItemSpan(item);
  // Keeps the length: an item at 2000 to 5000 copied to 9000 ends at 12000.
  const int64_t copyEnd = end + (timeMs - start);
  const auto kinds = allowedTrackKinds(item);
  const std::string preferred = itemTrackId(item);
  const SelectionKind kind = selectionKindOf(item);
  // The copy is taken before a track is made: the commit of a new track
  // replaces the composition the item may live in.
  return std::visit(
      [&](const auto* original) {
        auto copy = copyOf(*original, timeMs, copyEnd);
        // The original's own track is offered as the preferred one. From here on the original may
        // be gone, so only its type is used below.
        copy.trackId = trackForSpan(controller, kinds, timeMs, copyEnd, makeId(), preferred);
        copy.id = makeId();
        return appendAndCommit(controller, listOf(original), std::move(copy), kind);
      },
      item);
}

}  // namespace tandrel
