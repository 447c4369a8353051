/*
 * Builds the rows of the timeline, with their tiles, from the reel's composition, its layout and
 * the caption cues. timelineLanes() gathers three sources: tiles of the tracks' items, caption
 * tiles and the main sequence's tiles. Each source keeps its last result in the shared cache
 * together with the inputs it came from, and reuses what those inputs show to be unchanged. Lists
 * pass through finishTiles(), which gives them the order and running ends that hit testing depends
 * on. Reused lists stay shared, which lets laneChange() recognise an untouched lane without
 * comparing tiles.
 */
#include "editor/timeline/timeline_lanes.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "captions/caption_cue.h"
#include "core/db/row_records.h"
#include "l10n/current_texts.h"
#include "timeline/editor_snapshot.h"
#include "timeline/item_lookup.h"
#include "timeline/model_helpers.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline/track_helpers.h"

namespace tandrel {

namespace {

constexpr uint32_t kHookColor = 0xFFB020;
constexpr uint32_t kClipColor = 0x3DA5F4;
constexpr uint32_t kVideoColor = 0x0097A7;
constexpr uint32_t kStickerColor = 0xFF8F00;
constexpr uint32_t kImageColor = 0x3F51B5;
constexpr uint32_t kTextColor = 0x9C27B0;
constexpr uint32_t kMusicColor = 0x388E3C;
constexpr uint32_t kSoundEffectColor = 0x607D8B;
constexpr uint32_t kVoiceOverColor = 0xEF6C00;
constexpr uint32_t kEffectColor = 0xC2185B;
constexpr uint32_t kCaptionColor = 0x009688;

uint32_t colorOf(AudioRole role) {
  switch (role) {
    case AudioRole::music:
      return kMusicColor;
    case AudioRole::sfx:
      return kSoundEffectColor;
    case AudioRole::voiceOver:
      return kVoiceOverColor;
  }
  // Reached only by a role that has no case above.
  return kMusicColor;
}

// " • ✨ " and the effects' labels, when there are effects.
void appendEffects(std::string& label, const SharedList<ClipEffect>& effects) {
  if (effects.empty()) return;
  label += " \u2022 \u2728 ";
  bool first = true;
  for (const ClipEffect& effect : effects) {
    if (!first) label += ", ";
    label += effectTypeLabel(effect.type);
    first = false;
  }
}

std::vector<int64_t> keyframeTimes(const KeyframeList& keys, int64_t startMs) {
  std::vector<int64_t> times;
  times.reserve(keys.size());
  // Keyframe times count from the item's start and the tile wants timeline times: a key at 500 in
  // an item starting at 2000 gives 2500.
  for (const Keyframe& key : keys) times.push_back(startMs + key.time);
  std::sort(times.begin(), times.end());
  return times;
}

// Whether an item is in a group or has linked items.
bool isLinked(const TimelineController& controller, bool linkage, const std::string& id,
              const std::optional<std::string>& linkId) {
  const ReelComposition& composition = controller.composition();
  // Groups count whether or not linkage is switched on; link ids count only while it is.
  if (!composition.groups.empty() && groupContaining(composition, id)) return true;
  // Only an item carrying a link id can have linked items.
  return linkage && linkId && !controller.linkedItemIds(id).empty();
}

// A movable, trimmable item tile.
TimelineTile itemTile(const std::string& id, SelectionKind kind, int64_t start, int64_t end,
                      std::string label, uint32_t color) {
  TimelineTile tile;
  tile.id = id;
  tile.kind = kind;
  tile.startMs = start;
  tile.endMs = end;
  tile.label = std::move(label);
  tile.color = color;
  tile.draggable = true;
  tile.trimmable = true;
  return tile;
}

const MediaAsset* assetOf(const std::map<std::string, MediaAsset>& assets, const std::string& id) {
  // The pointer leads into the map, so it holds only while that entry stays in place.
  const auto it = assets.find(id);
  return it == assets.end() ? nullptr : &it->second;
}

// Sorted by start (stable: the items' own order among equal starts) with
// the running latest end.
std::pair<SharedList<TimelineTile>, SharedList<int64_t>> finishTiles(
    std::vector<TimelineTile> tiles) {
  const auto byStart = [](const TimelineTile& a, const TimelineTile& b) {
    return a.startMs < b.startMs;
  };
  // Items are mostly listed in time order already; tiles are large to move.
  if (!std::is_sorted(tiles.begin(), tiles.end(), byStart)) {
    std::stable_sort(tiles.begin(), tiles.end(), byStart);
  }
  std::vector<int64_t> reach;
  reach.reserve(tiles.size());
  // Ends of 5000, 3000 and 8000 give 5000, 5000 and 8000. The result never falls, so tilesNear()
  // can search it by halves even when a long tile covers later short ones. Starting at the lowest
  // value makes the first entry the first tile's own end.
  int64_t latest = INT64_MIN;
  for (const TimelineTile& tile : tiles) {
    latest = std::max(latest, tile.endMs);
    reach.push_back(latest);
  }
  return {SharedList<TimelineTile>(std::move(tiles)), SharedList<int64_t>(std::move(reach))};
}

bool mainMuted(const ReelComposition& composition) {
  return composition.audioMix.muteMain || composition.mainTrack.muted;
}

// The media file whose waveform a main tile shows, if any.
const std::string* mainWaveform(const std::map<std::string, MediaAsset>& assets,
                                const PlacedSegment& p, bool muted) {
  if (muted) return nullptr;
  const MediaAsset* asset = assetOf(assets, p.segment.assetId);
  return asset ? &asset->localPath : nullptr;
}

TimelineTile mainTile(const TimelineController& controller,
                      const std::map<std::string, MediaAsset>& assets, TimelineLaneFlags flags,
                      bool muted, const PlacedSegment& p) {
  const ReelComposition& composition = controller.composition();
  TimelineTile tile;
  tile.id = p.segment.id;
  tile.kind = SelectionKind::segment;
  tile.startMs = p.startMs;
  tile.endMs = p.endMs();
  std::string label = segmentLabel(p, composition);
  appendEffects(label, p.settings.effects);
  tile.label = std::move(label);
  tile.color = p.segment.isHook() ? kHookColor : kClipColor;
  // Not draggable as an item: tileModeOf() tests that flag first and would otherwise answer
  // itemMove instead of segmentMove.
  tile.draggable = false;
  // With the magnet on, the select tool shows no trim handles on main tiles. The ripple and roll
  // handles do not depend on this flag.
  tile.trimmable = !flags.mainMagnet;
  tile.assetId = p.segment.assetId;
  tile.sourceInMs = p.segment.startMs;
  tile.sourceOutMs = p.segment.endMs;
  tile.speed = p.settings.speed;
  tile.keyframeTimesMs = keyframeTimes(p.keyframesInPlacement(), p.startMs);
  if (const std::string* waveform = mainWaveform(assets, p, muted)) tile.waveformSource = *waveform;
  tile.linked = isLinked(controller, flags.linkage, p.segment.id, p.settings.linkId);
  return tile;
}

// Whether the tile made for `was` shows `now` once moved to its start: the
// same segment with the same settings and length. A segment with a link id
// is made anew while linkage is on (its badge follows the other items).
bool tileCarriesOver(const PlacedSegment& was, const PlacedSegment& now, bool linkage) {
  if (linkage && now.settings.linkId) return false;
  // The address test is a shortcut for two layouts that share the same placement. The start is
  // left out on purpose, since a carried tile is shifted to its new one.
  return &was == &now || (was.durationMs == now.durationMs && was.segment == now.segment &&
                          was.settings == now.settings);
}

// The main lane's tiles. With the cache's tiles of an earlier layout under
// the same switches, the placements at the head and the tail that carry
// over keep their tiles (moved to their new starts; the label is shared),
// and only the run between them is made; unchanged tiles keep their lists.
CaptionTileCache::Tiles mainLaneTiles(const TimelineController& controller,
                                      const std::map<std::string, MediaAsset>& assets,
                                      TimelineLaneFlags flags, CaptionTileCache& cache) {
  const ReelComposition& composition = controller.composition();
  // What main tiles depend on besides their own placement. The assets map is not among it, so
  // carryOver() checks each waveform path itself.
  CaptionTileCache::MainInputs inputs{controller.currentSnapshot(),
                                      controller.layoutShared(),
                                      mainMuted(composition),
                                      flags.mainMagnet,
                                      flags.linkage,
                                      currentTexts().localeName()};
  const auto& now = inputs.layout->placements;
  const CaptionTileCache::MainInputs& last = cache.main;
  const auto& kept = cache.mainTiles.first;
  // Groups and compound clips must still be the same shared lists, because the linked badge and
  // the label are read from them and not from the placement. On first use the cached snapshot is
  // null and everything is made.
  const bool carry = last.from && last.layout && last.muted == inputs.muted &&
                     last.magnet == inputs.magnet && last.linkage == inputs.linkage &&
                     last.locale == inputs.locale &&
                     last.from->composition.groups.sharesWith(composition.groups) &&
                     last.from->composition.compoundClips.sharesWith(composition.compoundClips) &&
                     kept.size() == last.layout->placements.size();
  const std::vector<PlacedSegment> none;
  const auto& was = carry ? last.layout->placements : none;
  // Placements [0, head) and [now.size() - tail, now.size()) carry over.
  std::size_t head = 0;
  const std::size_t common = std::min(was.size(), now.size());
  const auto carries = [&](std::size_t w, std::size_t n) {
    // Kept tiles were sorted by start while placements have their own order, so id and start
    // confirm that tile w really was made for placement w.
    return kept[w].id == now[n].segment.id && kept[w].startMs == was[w].startMs &&
           tileCarriesOver(was[w], now[n], flags.linkage);
  };
  while (head < common && carries(head, head)) ++head;
  // Limited to what the head left over, so no placement is counted twice. With one segment
  // inserted third among four, head is 2, tail is 2 and a single tile is made.
  std::size_t tail = 0;
  while (tail < common - head && carries(was.size() - 1 - tail, now.size() - 1 - tail)) ++tail;

  std::vector<TimelineTile> tiles;
  tiles.reserve(now.size());
  // Stays true only if the finished list would equal the kept one, in which case the kept list is
  // returned and remains shared.
  bool same = was.size() == now.size();
  const auto carryOver = [&](std::size_t w, const PlacedSegment& p) {
    TimelineTile& tile = tiles.emplace_back(kept[w]);
    // A segment that grew by 400 ms pushes the later ones by 400. Start, end and keyframes shift
    // together, as all three are timeline times.
    const int64_t shift = p.startMs - was[w].startMs;
    if (shift != 0) {
      same = false;
      tile.startMs += shift;
      tile.endMs += shift;
      for (int64_t& time : tile.keyframeTimesMs) time += shift;
    }
    // The asset's file may be another one in another assets map.
    const std::string* waveform = mainWaveform(assets, p, inputs.muted);
    // Without a waveform now, the tile differs if it had one; with one, it differs if the path is
    // another.
    if (!waveform ? tile.waveformSource.has_value() : tile.waveformSource != *waveform) {
      same = false;
      tile.waveformSource = waveform ? std::optional<TileText>(*waveform) : std::nullopt;
    }
  };
  for (std::size_t i = 0; i < head; ++i) carryOver(i, now[i]);
  cache.mainTilesBuilt = now.size() - head - tail;
  for (std::size_t i = head; i < now.size() - tail; ++i) {
    // The comparison below reads kept[i] only while `same` holds, which implies equal sizes, so
    // the index exists.
    tiles.push_back(mainTile(controller, assets, flags, inputs.muted, now[i]));
    // A tile made again as it was (a linked segment's) keeps the list.
    same = same && tiles.back() == kept[i];
  }
  for (std::size_t i = now.size() - tail; i < now.size(); ++i) {
    // Counts from the end of both lists. With 4 placements before and 5 now, i = 4 gives 3; the
    // unsigned difference wraps below zero and the addition brings it back.
    carryOver(i - now.size() + was.size(), now[i]);
  }
  // Must follow the last use of `was`, which refers into the layout that this assignment may
  // release.
  cache.main = std::move(inputs);
  // Likewise `kept` refers to the list replaced here, so the new tiles are complete by now.
  if (!(carry && same)) cache.mainTiles = finishTiles(std::move(tiles));
  return cache.mainTiles;
}

using TrackIdSet = std::unordered_set<std::string>;

// The tiles of every track (or of the tracks in `only`), by track id, in
// the item kinds' order.
std::unordered_map<std::string, std::vector<TimelineTile>> trackTiles(
    const TimelineController& controller, bool linkage, const TrackIdSet* only) {
  // A null `only` means every track, while an empty set means that none needs new tiles.
  if (only && only->empty()) return {};
  const ReelComposition& composition = controller.composition();
  std::unordered_map<std::string, TrackKind> kinds;
  for (const Track& track : composition.tracks) kinds.emplace(track.id, track.kind);
  // Filled kind by kind, and finishTiles() sorts stably, so a video comes before an image that
  // starts at the same time on one track. Items whose track id no track has collect here too, but
  // trackLaneTiles() does not ask for them.
  std::unordered_map<std::string, std::vector<TimelineTile>> byTrack;
  const auto skipped = [only](const std::string& trackId) {
    return only && !only->contains(trackId);
  };
  for (const VideoClip& v : composition.videos) {
    if (skipped(v.trackId)) continue;
    std::string label = fileNameOf(v.path);
    appendEffects(label, v.clipEffects);
    TimelineTile tile =
        itemTile(v.id, SelectionKind::video, v.start, v.end(), std::move(label), kVideoColor);
    tile.assetId = v.assetId;
    tile.sourceInMs = v.sourceIn;
    tile.speed = v.speed;
    tile.keyframeTimesMs = keyframeTimes(v.keyframes, v.start);
    // The waveform appears only if the clip's sound is kept and its volume is above zero.
    if (v.keepAudio && v.volume > 0) tile.waveformSource = v.path;
    tile.linked = isLinked(controller, linkage, v.id, v.linkId);
    byTrack[v.trackId].push_back(std::move(tile));
  }
  for (const ImageOverlay& image : composition.images) {
    if (skipped(image.trackId)) continue;
    const auto kind = kinds.find(image.trackId);
    // The colour follows the track's kind, not the image itself. An image on an unknown track gets
    // the image colour.
    const bool sticker = kind != kinds.end() && kind->second == TrackKind::sticker;
    TimelineTile tile = itemTile(image.id, SelectionKind::image, image.start, image.end,
                                 fileNameOf(image.path), sticker ? kStickerColor : kImageColor);
    tile.keyframeTimesMs = keyframeTimes(image.keyframes, image.start);
    // Images carry no link id here, so only a group can mark them as linked. The same goes for
    // texts and effects.
    tile.linked = isLinked(controller, linkage, image.id, std::nullopt);
    byTrack[image.trackId].push_back(std::move(tile));
  }
  for (const TextOverlay& text : composition.texts) {
    if (skipped(text.trackId)) continue;
    TimelineTile tile =
        itemTile(text.id, SelectionKind::text, text.start, text.end, text.text, kTextColor);
    tile.keyframeTimesMs = keyframeTimes(text.keyframes, text.start);
    tile.linked = isLinked(controller, linkage, text.id, std::nullopt);
    byTrack[text.trackId].push_back(std::move(tile));
  }
  for (const AudioClip& a : composition.audioClips) {
    if (skipped(a.trackId)) continue;
    TimelineTile tile = itemTile(a.id, SelectionKind::audio, a.start, a.end(),
                                 a.label.empty() ? fileNameOf(a.path) : a.label, colorOf(a.role));
    tile.sourceInMs = a.sourceOffset;
    tile.isAudio = true;
    tile.waveformSource = a.path;
    tile.keyframeTimesMs.reserve(a.volumeKeyframes.size());
    for (const VolumeKeyframe& key : a.volumeKeyframes) {
      tile.keyframeTimesMs.push_back(a.start + key.time);
    }
    std::sort(tile.keyframeTimesMs.begin(), tile.keyframeTimesMs.end());
    tile.linked = isLinked(controller, linkage, a.id, a.linkId);
    byTrack[a.trackId].push_back(std::move(tile));
  }
  for (const EffectClip& e : composition.effects) {
    if (skipped(e.trackId)) continue;
    TimelineTile tile = itemTile(e.id, SelectionKind::effect, e.start, e.end(),
                                 effectTypeLabel(e.type), kEffectColor);
    tile.linked = isLinked(controller, linkage, e.id, std::nullopt);
    byTrack[e.trackId].push_back(std::move(tile));
  }
  return byTrack;
}

TimelineLane trackLane(const Track& track) {
  TimelineLane lane;
  lane.track = track;
  lane.label = track.name.empty() ? trackKindLabel(track.kind) : track.name;
  lane.icon = trackKindIcon(track.kind);
  lane.height = TimelineLane::kTrackHeight;
  lane.locked = track.locked;
  return lane;
}

// Adds to `dirty` the tracks of the items of a list that is no longer the
// same shared list, before and after.
template <class Item>
void markChangedTracks(const SharedList<Item>& before, const SharedList<Item>& after,
                       TrackIdSet& dirty) {
  if (before.sharesWith(after)) return;
  // Both lists are walked because an item that went from track A to track B changes both, and a
  // deleted one appears only in the old list.
  for (const Item& item : before) dirty.insert(item.trackId);
  for (const Item& item : after) dirty.insert(item.trackId);
}

template <class Item>
bool anyLinkId(const SharedList<Item>& items) {
  return std::any_of(items.begin(), items.end(),
                     [](const Item& item) { return item.linkId.has_value(); });
}

// The track lanes, by track id: from the cache for the tracks whose items
// are all in lists shared with the cached snapshot, made anew for the
// others.
std::unordered_map<std::string, CaptionTileCache::Tiles> trackLaneTiles(
    const TimelineController& controller, bool linkage, CaptionTileCache& cache) {
  const ReelComposition& composition = controller.composition();
  // Null until a first build has stored its snapshot. It is read below only after that has been
  // ruled out.
  const ReelComposition* before = cache.tracksFrom ? &cache.tracksFrom->composition : nullptr;
  // Every track anew: nothing kept, other tracks or groups, another linkage
  // switch, or linked clips (whose badge follows the segments' settings).
  const bool all =
      !before || cache.tracksLinkage != linkage || !before->tracks.sharesWith(composition.tracks) ||
      !before->groups.sharesWith(composition.groups) ||
      (linkage && (anyLinkId(composition.videos) || anyLinkId(composition.audioClips)));
  TrackIdSet dirty;
  if (!all) {
    markChangedTracks(before->videos, composition.videos, dirty);
    markChangedTracks(before->images, composition.images, dirty);
    markChangedTracks(before->texts, composition.texts, dirty);
    markChangedTracks(before->audioClips, composition.audioClips, dirty);
    markChangedTracks(before->effects, composition.effects, dirty);
  }
  auto made = trackTiles(controller, linkage, all ? nullptr : &dirty);
  std::unordered_map<std::string, CaptionTileCache::Tiles> tiles;
  cache.trackLanesBuilt = 0;
  for (const Track& track : composition.tracks) {
    // A second track with the same id shows nothing again.
    if (tiles.contains(track.id)) continue;
    if (all || dirty.contains(track.id)) {
      const auto found = made.find(track.id);
      // A changed track whose last item has gone gets an empty list, not its old tiles.
      tiles[track.id] =
          finishTiles(found == made.end() ? std::vector<TimelineTile>{} : std::move(found->second));
      ++cache.trackLanesBuilt;
    } else {
      const auto kept = cache.byTrack.find(track.id);
      tiles[track.id] = kept == cache.byTrack.end() ? CaptionTileCache::Tiles{} : kept->second;
    }
  }
  // A copy, which shares the lists, because timelineLanes() moves the tiles out of the returned
  // map. byTrack, tracksFrom and tracksLinkage belong together: the next call judges the kept
  // tiles by the snapshot and switch stored here.
  cache.byTrack = tiles;
  cache.tracksFrom = controller.currentSnapshot();
  cache.tracksLinkage = linkage;
  return tiles;
}

TimelineTile captionTile(const CaptionCue& cue) {
  TimelineTile tile;
  tile.id = cue.lineId;
  tile.kind = SelectionKind::captions;
  tile.startMs = cueStart(cue);
  tile.endMs = cueEnd(cue);
  // Room for each word and one separator, so the label is filled without growing.
  std::size_t length = 0;
  for (const TimedWord& word : cue.words) length += word.text.size() + 1;
  std::string label;
  label.reserve(length);
  for (const TimedWord& word : cue.words) {
    // The space depends on the label so far and not on the word's index, so empty words at the
    // front add none. tileShowsCueText() has to follow the same rule.
    if (!label.empty()) label += ' ';
    label += word.text;
  }
  tile.label = std::move(label);
  tile.color = kCaptionColor;
  // A cue without a line id has nothing an edit could be addressed to, so its tile can be neither
  // moved nor trimmed.
  tile.draggable = tile.trimmable = cue.lineId.has_value();
  return tile;
}

// Whether the tile shows the cue's line and words as captionTile() would,
// at whatever times, without making a tile.
bool tileShowsCueText(const TimelineTile& tile, const CaptionCue& cue) {
  if (tile.id != cue.lineId) return false;
  // The words joined by single spaces, as captionTile() joins them.
  std::string_view rest = tile.label.str();
  bool started = false;
  for (const TimedWord& word : cue.words) {
    if (started) {
      if (rest.empty() || rest.front() != ' ') return false;
      rest.remove_prefix(1);
    }
    // Words are short: a loop of their own, not a call per word.
    const std::string& text = word.text;
    if (text.size() > rest.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (rest[i] != text[i]) return false;
    }
    rest.remove_prefix(text.size());
    // Mirrors the test for a non-empty label in captionTile().
    started = started || !word.text.empty();
  }
  // Anything left over means that the tile shows more words than the cue has.
  return rest.empty();
}

// Brings the kept caption tiles to the cues when each lane's tiles still
// show its cues' lines and words, in the order of its cues, and only times
// differ: a cue that moved gets a copy of its tile at the new times (the
// label is shared, not made again) and a lane none of whose cues moved
// keeps its list. The result is what a build from nothing makes. False,
// changing nothing, otherwise.
bool retimeCaptionTiles(CaptionTileCache& cache, const CaptionCueList& cues) {
  struct LaneRetime {
    const SharedList<TimelineTile>* kept = nullptr;
    std::size_t next = 0;
    // The lane's tiles once one of its cues moved.
    std::optional<std::vector<TimelineTile>> moved;
  };
  std::map<std::string_view, LaneRetime> lanes;
  // Keys and list pointers refer into the cache, which stays untouched until all checks have
  // passed. That is what lets a false return leave it unchanged.
  for (const auto& [key, tiles] : cache.byKey) lanes[key].kept = &tiles.first;
  for (const CaptionCue& cue : cues) {
    const auto lane = lanes.find(cue.trackKey);
    if (lane == lanes.end()) return false;
    LaneRetime& at = lane->second;
    const auto& kept = at.kept->items();
    // Cues are matched by position: the nth cue of a lane must fit its nth tile. An added cue or a
    // changed word fails here and leads to a full build.
    if (at.next >= kept.size() || !tileShowsCueText(kept[at.next], cue)) return false;
    const int64_t start = cueStart(cue);
    const int64_t end = cueEnd(cue);
    const TimelineTile& tile = kept[at.next];
    // The first moved cue starts the copy, taking over the unmoved tiles before it. Until then
    // nothing is copied, so an unmoved lane costs only comparisons.
    if (!at.moved && (tile.startMs != start || tile.endMs != end)) {
      at.moved.emplace();
      at.moved->reserve(kept.size());
      at.moved->assign(kept.begin(), kept.begin() + std::ptrdiff_t(at.next));
    }
    if (at.moved) {
      at.moved->push_back(tile);
      at.moved->back().startMs = start;
      at.moved->back().endMs = end;
    }
    ++at.next;
  }
  for (const auto& [key, at] : lanes) {
    // Cues have run out while tiles remain, so a line was removed.
    if (at.next != at.kept->size()) return false;
  }
  for (auto& [key, at] : lanes) {
    // New times can change the order and do change the ends, so the list is sorted and its running
    // ends are made again. Replacing the value leaves the map's keys, which `lanes` views, in
    // place.
    if (at.moved) cache.byKey.find(key)->second = finishTiles(std::move(*at.moved));
  }
  return true;
}

void appendCaptionLanes(std::vector<TimelineLane>& lanes, const ReelComposition& composition,
                        const std::shared_ptr<const CaptionCueList>& cues,
                        CaptionTileCache& cache) {
  // Without captions there are no caption lanes, not even the main one. The cache keeps its tiles
  // for when they return.
  if (!composition.captions.enabled || !cues || cues->empty()) return;
  // The cheap way first. If it succeeds, the cues are recorded as current and the full build below
  // is skipped.
  if (!sameCueList(cache.cues, cues) && retimeCaptionTiles(cache, *cues)) cache.cues = cues;
  if (!sameCueList(cache.cues, cues)) {
    std::map<std::string, std::vector<TimelineTile>> byKey;
    // Tiles are large to move: each lane's list is made at its size.
    std::map<std::string_view, std::size_t> counts;
    for (const CaptionCue& cue : *cues) ++counts[cue.trackKey];
    for (const auto& [key, count] : counts) byKey[std::string(key)].reserve(count);
    for (const CaptionCue& cue : *cues) byKey[cue.trackKey].push_back(captionTile(cue));
    cache.byKey.clear();
    for (auto& [key, tiles] : byKey) cache.byKey[key] = finishTiles(std::move(tiles));
    cache.cues = cues;
  }
  for (const std::string& key : captionLaneKeys(composition.captions)) {
    const auto tiles = cache.byKey.find(key);
    // The empty key is the main caption lane, which is shown even without tiles; a further lane
    // needs at least one cue.
    if (!key.empty() && tiles == cache.byKey.end()) continue;
    TimelineLane lane;
    lane.captionKey = key;
    lane.label = captionLaneLabel(key);
    lane.icon = "subtitles";
    lane.height = TimelineLane::kTrackHeight;
    if (tiles != cache.byKey.end()) std::tie(lane.tiles, lane.reachMs) = tiles->second;
    lanes.push_back(std::move(lane));
  }
}

}  // namespace

const std::string& TileText::emptyText() {
  // Static, so the returned reference stays valid after the call.
  static const std::string empty;
  return empty;
}

std::ostream& operator<<(std::ostream& out, const TileText& label) { return out << label.str(); }

bool sameCueList(const std::shared_ptr<const CaptionCueList>& a,
                 const std::shared_ptr<const CaptionCueList>& b) {
  // Compares identity, not contents: two equal lists built separately count as different. The
  // owner tests also require one shared ownership, and two empty pointers count as the same.
  return a.get() == b.get() && !a.owner_before(b) && !b.owner_before(a);
}

std::string speedText(double speed) {
  char buffer[32];
  // Writes the shortest digits that read back as the same value, with a point in every locale. A
  // speed of 2 gives "2" and becomes "2.0" below, while 1.25 stays as it is.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, speed);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string segmentLabel(const PlacedSegment& placement, const ReelComposition& composition) {
  std::vector<std::string> parts;
  if (placement.segment.isHook()) parts.emplace_back("HOOK");
  // A segment's own label counts only if the segment is a compound clip. A hook at speed 1.5 that
  // is none reads "HOOK · 1.5x".
  if (composition.compoundClips.find(placement.segment.id) && !placement.segment.label.empty()) {
    parts.push_back(placement.segment.label);
  }
  if (placement.settings.speed != 1) parts.push_back(speedText(placement.settings.speed) + "x");
  if (parts.empty()) return currentTexts().clip();
  std::string label = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) label += " \u00B7 " + parts[i];
  return label;
}

std::string captionLaneLabel(std::string_view key) {
  if (key.empty()) return currentTexts().captionLaneMain();
  const int64_t number = captionLaneNumber(key);
  // The lane number is 64 bits wide and the text takes an int, so it is limited first instead of
  // being cut off.
  return currentTexts().captionTrackName(
      static_cast<int>(std::clamp<int64_t>(number, INT_MIN, INT_MAX)));
}

std::optional<LaneChange> laneChange(const TimelineLane& before, const TimelineLane& after) {
  if (before.captionKey != after.captionKey || before.track != after.track ||
      before.mainTrack != after.mainTrack || before.isMain != after.isMain ||
      before.label != after.label || before.icon != after.icon || before.height != after.height ||
      before.locked != after.locked) {
    // A difference in the lane's own data gives a default LaneChange, with no range worked out
    // from the tiles.
    return LaneChange{};
  }
  // Shared lists are equal without a look at the tiles, which is why the builders above keep lists
  // wherever they can.
  if (before.tiles.sharesWith(after.tiles)) return std::nullopt;
  const auto& was = before.tiles.items();
  const auto& now = after.tiles.items();
  const std::size_t common = std::min(was.size(), now.size());
  std::size_t head = 0;
  while (head < common && was[head] == now[head]) ++head;
  std::size_t tail = 0;
  while (tail < common - head && was[was.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
  if (head + tail == was.size() && head + tail == now.size()) return std::nullopt;
  // Starts inside out so that the first tile sets both ends. At least one tile is left between
  // head and tail in one of the lists, as the case of none returned above.
  LaneChange change{INT64_MAX, INT64_MIN};
  // Old and new tiles both count, since the place a tile left changes as well. One moved from
  // 1000–2000 to 3000–4000 gives 1000–4000.
  for (const auto* tiles : {&was, &now}) {
    for (std::size_t i = head; i < tiles->size() - tail; ++i) {
      change.fromMs = std::min(change.fromMs, (*tiles)[i].startMs);
      change.toMs = std::max(change.toMs, (*tiles)[i].endMs);
    }
  }
  return change;
}

bool tileOffersHandles(const TimelineTile& tile, const TimelineLane& lane) {
  return tile.trimmable && !lane.locked;
}

std::vector<TimelineLane> timelineLanes(const TimelineController& controller,
                                        const std::map<std::string, MediaAsset>& assetsById,
                                        const std::shared_ptr<const CaptionCueList>& captionCues,
                                        CaptionTileCache& captionCache, TimelineLaneFlags flags) {
  const ReelComposition& composition = controller.composition();
  auto byTrack = trackLaneTiles(controller, flags.linkage, captionCache);
  // The first track of an id shows its tiles; a second one shows nothing.
  const auto laneOf = [&byTrack](const Track& track) {
    TimelineLane lane = trackLane(track);
    const auto tiles = byTrack.find(track.id);
    if (tiles != byTrack.end()) {
      std::tie(lane.tiles, lane.reachMs) = std::move(tiles->second);
      // Erasing the entry is what leaves a second track of the same id empty, and the tiles have
      // been moved out of it anyway.
      byTrack.erase(tiles);
    }
    return lane;
  };
  std::vector<TimelineLane> lanes;
  lanes.reserve(composition.tracks.size() + 4);
  const auto& tracks = composition.tracks.items();
  // Walked backwards, so the last track in the list becomes the top lane. Captions follow, then
  // the main lane, then the audio tracks in list order.
  for (auto track = tracks.rbegin(); track != tracks.rend(); ++track) {
    if (track->kind != TrackKind::audio) lanes.push_back(laneOf(*track));
  }
  appendCaptionLanes(lanes, composition, captionCues, captionCache);

  TimelineLane main;
  main.isMain = true;
  main.mainTrack = composition.mainTrack;
  main.label = currentTexts().mainVideo();
  main.icon = "movie";
  main.height = TimelineLane::kMainHeight;
  main.locked = composition.mainTrack.locked;
  // Runs on every call, and the cache decides how many tiles are really made.
  std::tie(main.tiles, main.reachMs) = mainLaneTiles(controller, assetsById, flags, captionCache);
  lanes.push_back(std::move(main));

  for (const Track& track : tracks) {
    if (track.kind == TrackKind::audio) lanes.push_back(laneOf(track));
  }
  return lanes;
}

std::string_view trackKindIcon(TrackKind kind) {
  switch (kind) {
    case TrackKind::video:
      return "video_library";
    case TrackKind::sticker:
      return "emoji_emotions";
    case TrackKind::text:
      return "title";
    case TrackKind::audio:
      return "music_note";
    case TrackKind::effect:
      return "auto_awesome";
  }
  // Reached only by a kind that has no case above.
  return "video_library";
}

}  // namespace tandrel
