/*
 * Moves a video between the main sequence and the overlay tracks, or from one overlay track to
 * another, converting between segment and clip where needed. moveSegmentToTrack finds the item,
 * checks the locks and picks one of three paths: clip to main sequence, segment to track, or clip
 * to track. Each path builds the new state on copies and commits once at its end, so an early
 * return leaves the controller unchanged. The item keeps its id through a conversion, which lets
 * its settings and the selection still refer to it.
 */
#include "timeline/ops/segment_tracks.h"

#include <algorithm>

#include "timeline/model_helpers.h"
#include "timeline/ops/selection.h"
#include "timeline/ops/tracks.h"
#include "timeline/segment_clip_conversion.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline/track_helpers.h"

namespace tandrel {
namespace {

// The composition with the target video track, and its id; nothing when the
// target names a track that is missing, locked or not for videos.
std::optional<std::pair<ReelComposition, std::string>> withTargetTrack(
    const ReelComposition& composition, const TrackDropTarget& target,
    const std::function<std::string()>& makeTrackId) {
  // A target holds either the id of an existing track or, when this pointer is null, the index at
  // which a new one goes in.
  if (const std::string* id = target.trackId()) {
    const auto track = composition.trackById(*id);
    if (!track || track->kind != TrackKind::video || track->locked) return std::nullopt;
    return std::pair(composition, *id);
  }
  const int videoTracks =
      int(std::count_if(composition.tracks.begin(), composition.tracks.end(),
                        [](const Track& t) { return t.kind == TrackKind::video; }));
  // The new track exists only in the returned composition, so it vanishes if a later check refuses
  // the move. Its number is the count of video tracks plus one: with two present it gets 3.
  Track added;
  added.id = makeTrackId();
  added.kind = TrackKind::video;
  added.name = trackKindLabel(TrackKind::video) + " " + std::to_string(videoTracks + 1);
  auto tracks = composition.tracks.toVector();
  // An index outside the list is brought to its nearest end, which keeps the insert position
  // valid.
  const int at = clampTo(*target.newTrackIndex(), 0, int(tracks.size()));
  tracks.insert(tracks.begin() + at, added);
  ReelComposition result = composition;
  result.tracks = SharedList<Track>(std::move(tracks));
  return std::pair(std::move(result), added.id);
}

std::optional<SelectedItem> videoClipToSegment(TimelineController& controller,
                                               const VideoClip& clip, int64_t startMs,
                                               const MediaLookup& media,
                                               std::optional<std::string> key) {
  // Without an asset id, a lookup or an answer from it the clip cannot become a segment, and the
  // move is refused before anything is built.
  const auto facts = clip.assetId && media ? media(*clip.assetId) : std::nullopt;
  if (!facts) return std::nullopt;
  const Reel& reel = controller.reel();
  std::vector<ReelSegment> hooks;
  std::vector<ReelSegment> clips;
  // Hooks are set apart because the insert index counts clip segments only. Joining the lists
  // again with hooks first keeps the dropped clip from landing among them.
  for (const ReelSegment& s : reel.segments) (s.isHook() ? hooks : clips).push_back(s);
  const size_t at = clipInsertIndex(controller.layout(), clips, startMs);
  clips.insert(clips.begin() + std::ptrdiff_t(at), videoClipAsSegment(clip, *facts));
  hooks.insert(hooks.end(), clips.begin(), clips.end());

  const ReelComposition& composition = controller.composition();
  // Stored under the clip's id, which is also the id under which the new segment looks up its
  // settings.
  ReelComposition next = composition.withSegmentSettings(
      clip.id, videoClipSegmentSettings(reel, composition, clip, *facts));
  std::vector<VideoClip> videos = composition.videos.toVector();
  // Taken out of the overlays in the same snapshot that adds the segment, or the id would exist in
  // both places.
  std::erase_if(videos, [&](const VideoClip& v) { return v.id == clip.id; });
  next.videos = SharedList<VideoClip>(std::move(videos));
  // The clip belongs to the snapshot the commit replaces.
  SelectedItem result{SelectionKind::segment, clip.id};
  controller.commitSnapshot(EditorSnapshot{reel.withSegments(std::move(hooks)), std::move(next)},
                            std::move(key));
  return result;
}

std::optional<SelectedItem> segmentToTrack(TimelineController& controller,
                                           const ReelSegment& segment, ReelComposition composition,
                                           const std::string& trackId, int64_t startMs,
                                           const MediaLookup& media,
                                           std::optional<std::string> key) {
  const Reel& reel = controller.reel();
  const auto facts = media ? media(segment.assetId) : std::nullopt;
  // The main sequence may not become empty, so its only segment stays.
  if (reel.segments.size() < 2 || !facts) return std::nullopt;
  VideoClip clip = segmentToVideoClip(reel, composition, segment, *facts, trackId, startMs);
  // Tested against the passed composition, which already holds a newly added track.
  if (!isTrackFree(composition, trackId, startMs, clip.end(), clip.id)) return std::nullopt;

  std::vector<ReelSegment> remaining = reel.segments.toVector();
  std::erase_if(remaining, [&](const ReelSegment& s) { return s.id == segment.id; });
  Reel nextReel = reel.withSegments(std::move(remaining));
  // With the magnet off, the remaining segments keep the starts they had before the move, so the
  // gaps are recomputed for the shorter reel. With it on, the gaps are left as they are.
  if (!controller.mainMagnet()) {
    composition.gaps =
        gapsForStartTimes(nextReel, composition, controller.layout().startTimesById());
  }
  std::vector<VideoClip> videos = composition.videos.toVector();
  videos.push_back(std::move(clip));
  composition.videos = SharedList<VideoClip>(std::move(videos));
  // Built before the commit, since segment refers to the reel that the commit replaces.
  SelectedItem result{SelectionKind::video, segment.id};
  controller.commitSnapshot(EditorSnapshot{std::move(nextReel), std::move(composition)},
                            std::move(key));
  return result;
}

}  // namespace

std::optional<SelectedItem> moveSegmentToTrack(
    TimelineController& controller, const std::string& itemId, const TrackDropTarget& target,
    const MediaLookup& media, std::optional<std::string> key,
    const std::function<std::string()>& makeTrackId, int64_t startMs) {
  const ReelComposition& composition = controller.composition();
  const auto& segments = controller.reel().segments;
  const auto segment = std::find_if(segments.begin(), segments.end(),
                                    [&](const ReelSegment& s) { return s.id == itemId; });
  const auto clip = std::find_if(composition.videos.begin(), composition.videos.end(),
                                 [&](const VideoClip& v) { return v.id == itemId; });
  // An id is looked up among the segments first, and a clip counts only when no segment has it.
  const bool isSegment = segment != segments.end();
  const bool isClip = !isSegment && clip != composition.videos.end();
  if (!isSegment && !isClip) return std::nullopt;
  // This is the lock of the track the clip leaves. The track it goes to is checked in
  // withTargetTrack.
  if (isClip && isTrackLocked(controller, clip->trackId)) return std::nullopt;
  const bool toMain = target.trackId() && *target.trackId() == kMainTrackId;
  const bool mainLocked = composition.mainTrack.locked;
  // A locked main track neither gives up a segment nor takes in a clip, while moves between
  // overlay tracks go on.
  if (mainLocked && (isSegment || toMain)) return std::nullopt;
  const int64_t start = std::max<int64_t>(startMs, 0);

  if (toMain) {
    // The segment is already on the main sequence; changing its place there is not done by this
    // function.
    if (isSegment) return std::nullopt;
    return videoClipToSegment(controller, *clip, start, media, std::move(key));
  }
  auto withTrack = withTargetTrack(composition, target, makeTrackId);
  if (!withTrack) return std::nullopt;
  // References into withTrack, which therefore has to outlive both paths below.
  auto& [next, trackId] = *withTrack;
  if (isSegment) {
    return segmentToTrack(controller, *segment, std::move(next), trackId, start, media,
                          std::move(key));
  }
  const VideoClip moved = moveItemTo(*clip, trackId, start);
  // Asked of next and not of the controller's composition, since a new track exists only in next.
  // The same composition is then committed, so the track arrives together with the clip.
  if (!isTrackFree(next, trackId, moved.start, moved.end(), moved.id)) return std::nullopt;
  const std::string id = moved.id;
  controller.commit(replaceItemById(next, moved), std::move(key));
  return SelectedItem{SelectionKind::video, id};
}

}  // namespace tandrel
