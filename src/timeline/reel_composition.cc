/*
 * Implements the edits and queries of a composition, where an edit copies the value and replaces
 * only the lists or entries it touches. Helpers hand back the same shared list when nothing
 * changed, and withDefaultTracks depends on that sharing to tell which lists it may skip.
 * Templates do the work common to the item kinds, while small overloads pick the list or the way
 * of moving for each kind.
 */
#include "timeline/reel_composition.h"

#include <algorithm>
#include <initializer_list>

namespace tandrel {

// The reference may point into this composition's map, so it must not be kept longer than the
// composition.
const SegmentSettings& ReelComposition::segmentSettings(const std::string& segmentId) const {
  const SegmentSettings* settings = settingsBySegment.find(segmentId);
  return settings ? *settings : defaultSegmentSettings();
}

ReelComposition ReelComposition::withSegmentSettings(const std::string& segmentId,
                                                     const SegmentSettings& settings) const {
  // An existing entry is overwritten and a missing one added, in a copy of the map, so
  // compositions sharing the old map do not see the change.
  auto map = settingsBySegment.toMap();
  map[segmentId] = settings;
  ReelComposition copy = *this;
  copy.settingsBySegment = std::move(map);
  return copy;
}

std::optional<Track> ReelComposition::trackById(std::string_view id) const {
  // The main track is not in the list and is answered first, so a listed track using its id would
  // not be found.
  if (id == kMainTrackId) return mainTrack;
  for (const Track& track : tracks) {
    if (track.id == id) return track;
  }
  return std::nullopt;
}

namespace {

struct DefaultTrack {
  std::string_view id;
  TrackKind kind;
  std::string name;
};

// Resolves item track ids against the track list, appending default tracks
// as they are first needed.
class TrackResolver {
 public:
  // Works on a copy of the list, so appending leaves the composition's own tracks alone. The kinds
  // are indexed by id to spare a search of the list for each item.
  explicit TrackResolver(const SharedList<Track>& tracks) : tracks_(tracks.toVector()) {
    for (const Track& track : tracks_) kinds_[track.id] = track.kind;
  }

  // The item's own track id when it names a track of an allowed kind, else
  // the id of the default track `fallback()` gives (appended when missing).
  template <class Fallback>
  std::string_view resolve(const std::string& trackId, std::initializer_list<TrackKind> allowed,
                           const Fallback& fallback) {
    // A known id is not enough: a text item naming a video track falls through to its default
    // track.
    if (auto it = kinds_.find(trackId); it != kinds_.end()) {
      if (std::find(allowed.begin(), allowed.end(), it->second) != allowed.end()) return trackId;
    }
    const DefaultTrack track = fallback();
    auto it = kinds_.find(track.id);
    // The first item that needs a default track appends it; later ones find its id in the map, so
    // it is added once.
    if (it == kinds_.end()) {
      tracks_.push_back(Track{std::string(track.id), track.kind, track.name});
      it = kinds_.emplace(std::string(track.id), track.kind).first;
    }
    // The view refers to a map key. Nodes of a std::map stay in place when others are inserted, so
    // it remains valid while more tracks are appended.
    return it->first;
  }

  // The track list, shared with the original when nothing was appended.
  SharedList<Track> tracks(const SharedList<Track>& original) && {
    // Tracks are only ever appended, so an equal size means an unchanged list. Returning the
    // original keeps sharesWith true for the next call.
    if (tracks_.size() == original.size()) return original;
    return std::move(tracks_);
  }

 private:
  std::vector<Track> tracks_;
  std::map<std::string, TrackKind, std::less<>> kinds_;
};

// Each item of the list with its resolved track id; the list itself (shared)
// when no item moves, checked without copying any item.
template <class Item, class Fallback>
SharedList<Item> resolveAll(const SharedList<Item>& items, TrackResolver& resolver,
                            std::initializer_list<TrackKind> allowed, Fallback fallbackFor) {
  const auto resolve = [&](const Item& item) {
    return resolver.resolve(item.trackId, allowed, [&] { return fallbackFor(item); });
  };
  // Resolving also appends missing tracks. An item that already names "video-1" when no such track
  // exists gets it appended but does not count as moved, so its list stays shared. The test stops
  // at the first item that moves, and the loop below resolves the rest.
  const bool moved = std::any_of(items.begin(), items.end(),
                                 [&](const Item& item) { return resolve(item) != item.trackId; });
  if (!moved) return items;
  std::vector<Item> resolved = items.toVector();
  // The view may refer to this very trackId, so a separate string is made before assigning.
  for (Item& item : resolved) item.trackId = std::string(resolve(item));
  return resolved;
}

DefaultTrack audioTrackFor(AudioRole role) {
  // The role's number is the index, so the ids must follow the order of AudioRole.
  static constexpr std::string_view ids[] = {"audio-music", "audio-sfx", "audio-vo"};
  return {ids[std::size_t(role)], TrackKind::audio, std::string(builtInLabel(role))};
}

template <class Item>
SharedList<Item> withoutDisabled(const SharedList<Item>& items) {
  // Looking first lets the common list without disabled items stay shared instead of being
  // rebuilt.
  if (std::none_of(items.begin(), items.end(), [](const Item& i) { return i.disabled; })) {
    return items;
  }
  std::vector<Item> kept;
  std::copy_if(items.begin(), items.end(), std::back_inserter(kept),
               [](const Item& i) { return !i.disabled; });
  return kept;
}

template <class Item>
SharedList<Item> replacedById(const SharedList<Item>& items, const Item& item) {
  std::vector<Item> replaced = items.toVector();
  bool found = false;
  for (Item& existing : replaced) {
    if (existing.id == item.id) {
      existing = item;
      found = true;
    }
  }
  // Every item with the id is replaced; when none has it, the original list comes back and the
  // item is not added.
  return found ? SharedList<Item>(std::move(replaced)) : items;
}

}  // namespace

ReelComposition ReelComposition::withDefaultTracks(const ReelComposition* resolved) const {
  // With the same track list, a list the resolved composition holds is on
  // its tracks already and appends none.
  const bool sameTracks = resolved && resolved->tracks.sharesWith(tracks);
  const auto video = [](const auto&) {
    return DefaultTrack{"video-1", TrackKind::video, "Video 1"};
  };
  // One resolver serves all five lists, so a track appended for videos is found again by images.
  // The order of the calls below decides the order in which missing tracks are appended.
  TrackResolver resolver(tracks);
  ReelComposition result = *this;
  // The list comes as a pointer to member, so one lambda can read it here, compare it with the
  // resolved composition and write it to the result.
  const auto resolveList = [&](auto ReelComposition::*list,
                               std::initializer_list<TrackKind> allowed, const auto& fallbackFor) {
    if (sameTracks && (this->*list).sharesWith(resolved->*list)) return;
    result.*list = resolveAll(this->*list, resolver, allowed, fallbackFor);
  };
  resolveList(&ReelComposition::videos, {TrackKind::video}, video);
  resolveList(&ReelComposition::images, {TrackKind::video, TrackKind::sticker}, video);
  resolveList(&ReelComposition::texts, {TrackKind::text}, [](const TextOverlay&) {
    return DefaultTrack{"text-1", TrackKind::text, "Teks 1"};
  });
  resolveList(&ReelComposition::audioClips, {TrackKind::audio},
              [](const AudioClip& clip) { return audioTrackFor(clip.role); });
  resolveList(&ReelComposition::effects, {TrackKind::effect}, [](const EffectClip&) {
    return DefaultTrack{"effect-1", TrackKind::effect, "Efek 1"};
  });
  // Must follow the last list: it moves the tracks out of the resolver, which is not usable
  // afterwards.
  result.tracks = std::move(resolver).tracks(tracks);
  return result;
}

// Effects are copied over as they are.
ReelComposition ReelComposition::withoutDisabledItems() const {
  ReelComposition result = *this;
  result.texts = withoutDisabled(texts);
  result.images = withoutDisabled(images);
  result.videos = withoutDisabled(videos);
  result.audioClips = withoutDisabled(audioClips);
  return result;
}

std::vector<Track> ReelComposition::soundTracks() const {
  std::vector<Track> sound{mainTrack};
  for (const Track& track : tracks) {
    // Text, sticker and effect tracks are left out, so a solo on one of them does not count in
    // anySoundTrackSolo.
    if (track.kind == TrackKind::audio || track.kind == TrackKind::video) sound.push_back(track);
  }
  return sound;
}

bool ReelComposition::anySoundTrackSolo() const {
  const auto sound = soundTracks();
  return std::any_of(sound.begin(), sound.end(), [](const Track& t) { return t.solo; });
}

namespace {

// The composition's list of one item kind.
SharedList<VideoClip>& itemList(ReelComposition& c, const VideoClip*) { return c.videos; }
// The pointer only selects the overload by its type and is not read.
SharedList<ImageOverlay>& itemList(ReelComposition& c, const ImageOverlay*) { return c.images; }
SharedList<TextOverlay>& itemList(ReelComposition& c, const TextOverlay*) { return c.texts; }
SharedList<EffectClip>& itemList(ReelComposition& c, const EffectClip*) { return c.effects; }
SharedList<AudioClip>& itemList(ReelComposition& c, const AudioClip*) { return c.audioClips; }

}  // namespace

template <class Item>
ReelComposition replaceItemById(const ReelComposition& composition, const Item& item) {
  ReelComposition result = composition;
  // The address of the item picks the matching list of the copy, so the source composition keeps
  // its own.
  auto& list = itemList(result, &item);
  list = replacedById(list, item);
  return result;
}

// The template's body is visible in this file only, so each item kind is instantiated here. A new
// kind needs a line here and an itemList overload, or its callers will not link.
template ReelComposition replaceItemById(const ReelComposition&, const VideoClip&);
template ReelComposition replaceItemById(const ReelComposition&, const ImageOverlay&);
template ReelComposition replaceItemById(const ReelComposition&, const TextOverlay&);
template ReelComposition replaceItemById(const ReelComposition&, const EffectClip&);
template ReelComposition replaceItemById(const ReelComposition&, const AudioClip&);

namespace {

// For kinds that move by their start alone, with no end to carry along.
template <class Item>
Item movedSpanItem(Item item, const std::string& trackId, int64_t start) {
  item.trackId = trackId;
  item.start = start;
  return item;
}

template <class Item>
Item movedOverlay(Item item, const std::string& trackId, int64_t start) {
  // The end has to be computed while the old start is still there. An overlay at 2000..5000 moved
  // to 10000 ends at 13000; with start set first, the end would come out as 5000.
  item.end = start + (item.end - item.start);
  item.trackId = trackId;
  item.start = start;
  return item;
}

}  // namespace

VideoClip moveItemTo(const VideoClip& item, const std::string& trackId, int64_t start) {
  return movedSpanItem(item, trackId, start);
}
ImageOverlay moveItemTo(const ImageOverlay& item, const std::string& trackId, int64_t start) {
  return movedOverlay(item, trackId, start);
}
TextOverlay moveItemTo(const TextOverlay& item, const std::string& trackId, int64_t start) {
  return movedOverlay(item, trackId, start);
}
EffectClip moveItemTo(const EffectClip& item, const std::string& trackId, int64_t start) {
  return movedSpanItem(item, trackId, start);
}
AudioClip moveItemTo(const AudioClip& item, const std::string& trackId, int64_t start) {
  return movedSpanItem(item, trackId, start);
}

std::vector<ReelSegment> segmentsWithBeauty(const std::vector<ReelSegment>& segments,
                                            const ReelComposition& composition) {
  std::vector<ReelSegment> result;
  // Most reels beautify nothing: no need to order their segments.
  const auto& settings = composition.settingsBySegment;
  // Looks at stored entries only, which is right as long as the default settings beautify nothing.
  // An entry may belong to a segment that is not in the list, so the loop below still tests each
  // segment.
  if (std::none_of(settings.begin(), settings.end(),
                   [](const auto& entry) { return entry.second.beauty.anyAboveZero(); })) {
    return result;
  }
  for (const ReelSegment& segment : orderedSegments(segments)) {
    // Segments with an empty or backwards source span are dropped even when their settings ask for
    // beautify.
    if (segment.endMs > segment.startMs &&
        composition.segmentSettings(segment.id).beauty.anyAboveZero()) {
      result.push_back(segment);
    }
  }
  return result;
}

std::optional<CaptionTrack> captionsWithoutLines(const CaptionTrack& track,
                                                 const std::set<std::string>& lineIds) {
  if (!track.lines) return std::nullopt;
  std::vector<CaptionLine> kept;
  for (const CaptionLine& line : *track.lines) {
    if (!lineIds.contains(line.id)) kept.push_back(line);
  }
  // Equal sizes mean no id matched, and giving nothing tells the caller there is no change to
  // store. Removing every line instead gives a track with an empty list, still marked edited.
  if (kept.size() == track.lines->size()) return std::nullopt;
  CaptionTrack result = track;
  result.lines = SharedList<CaptionLine>(std::move(kept));
  result.edited = true;
  return result;
}

}  // namespace tandrel
