/*
 * Turns the timeline's effective layout into a list of files to play, each with in and out points,
 * a rate and a tail, and maps a timeline time onto that list. A seek rebuilds the whole list, so
 * its entry index and offsets hold only against the playlist returned in the same plan. Entries
 * are made one placement at a time, and a gap is charged to the tail of the entry before it.
 * Nothing is kept between calls, and a state without a timeline gives an empty result.
 */
#include "preview/preview_playlist.h"

#include <algorithm>

#include "preview/editor_playback_state.h"
#include "timeline/audio_levels.h"
#include "timeline/placed_segment.h"
#include "timeline/speed_curve.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// An empty proxy path counts as no proxy. The disk is not checked here.
std::string playablePathOf(const MediaAssets& assets, const std::string& assetId) {
  const auto found = assets.find(assetId);
  if (found == assets.end()) return {};
  const MediaAsset& asset = found->second;
  if (asset.proxyPath && !asset.proxyPath->empty()) return *asset.proxyPath;
  return asset.localPath;
}

}  // namespace

PlaybackEntry playbackEntryFor(const EditorPlaybackState& state, const PlacedSegment& placement,
                               int64_t extraTailMs) {
  const ReelSegment& segment = placement.segment;
  const SegmentSettings& settings = placement.settings;
  // The overlap is timeline time, so it is converted to an offset in the source before it can
  // shift an in point.
  const int64_t after = placement.sourceOffsetAt(placement.overlapMs);
  const int64_t span = placement.sourceSpanMs();
  PlaybackEntry entry;
  entry.rate = settings.speed;
  if (settings.speedCurve != SpeedCurve::none) {
    // A zero span would divide by zero, so it reads the curve at its start. With after = 500 and
    // span = 2000 the curve is read at 0.25, and its value there multiplies the set speed.
    const double progress = span > 0 ? double(after) / double(span) : 0.0;
    entry.rate *= speedCurveValueAt(settings.speedCurve, progress);
  }
  if (auto reversed = placement.reversedSourcePath()) {
    // The reversed copy holds just the segment, from its out point back.
    entry.path = std::move(*reversed);
    // Positions in the reversed copy count from its own start, so startMs is not added: after =
    // 500 and span = 5000 play 500 to 5000.
    entry.inMs = after;
    entry.outMs = span;
  } else {
    entry.path = playablePathOf(*state.assets, segment.assetId);
    entry.inMs = segment.startMs + after;
    entry.outMs = segment.endMs;
  }
  entry.tailMs = extraTailMs + settings.holdMs;
  return entry;
}

std::vector<PlaybackEntry> buildPreviewPlaylist(const EditorPlaybackState& state) {
  if (!state.timeline) return {};
  const TimelineLayout& layout = state.timeline->effectiveLayout();
  const auto& placements = layout.placements;
  if (placements.empty()) {
    return {PlaybackEntry{
        .path = {}, .inMs = 0, .outMs = 0, .rate = 1.0, .tailMs = layout.layerEndMs()}};
  }
  std::vector<PlaybackEntry> entries;
  entries.reserve(placements.size() + 1);
  if (layout.startsUncovered()) {
    // The loop below reads only the gaps after a placement, so the gap before the first needs this
    // entry. In and out are equal: no footage runs and the tail alone fills gapMs.
    const PlaybackEntry first = playbackEntryFor(state, placements.front());
    entries.push_back(PlaybackEntry{.path = first.path,
                                    .inMs = first.inMs,
                                    .outMs = first.inMs,
                                    .rate = 1.0,
                                    .tailMs = placements.front().gapMs});
  }
  for (std::size_t i = 0; i < placements.size(); ++i) {
    // gapMs lies before its placement, so the previous entry holds over it: a hold of 200 followed
    // by a gap of 300 gives a tail of 500.
    const int64_t extra =
        i + 1 < placements.size() ? placements[i + 1].gapMs : layout.tailAfterMain();
    entries.push_back(playbackEntryFor(state, placements[i], extra));
  }
  return entries;
}

std::optional<PreviewSeekPlan> planPreviewSeek(const EditorPlaybackState& state, int64_t timeMs) {
  if (!state.timeline) return std::nullopt;
  const TimelineLayout& layout = state.timeline->effectiveLayout();
  if (layout.layerEndMs() <= 0) return std::nullopt;
  const auto& placements = layout.placements;
  // The leading zero-length entry shifts every segment's entry by one.
  const std::size_t lead = layout.startsUncovered() ? 1 : 0;
  PreviewSeekPlan plan;
  plan.playlist = buildPreviewPlaylist(state);
  if (!placements.empty() && (lead == 0 || timeMs >= placements.front().startMs)) {
    const std::size_t j = soundingPlacementIndex(layout, timeMs);
    const PlacedSegment& p = placements[j];
    const int64_t inner = p.sourceOffsetAt(p.overlapMs);
    const int64_t at = p.sourceOffsetAt(timeMs - p.startMs);
    // This is the rate the entry itself carries, with the speed curve read at the entry's start
    // and not at timeMs.
    plan.rate = playbackEntryFor(state, p).rate;
    plan.entryIndex = lead + j;
    // The entry begins at inner, not at the segment's start. With inner = 500 and a span of 3000,
    // at = 1700 seeks to 1200, and at = 400, still inside the overlap, seeks to 0.
    plan.seekOffsetMs = clampTo<int64_t>(at - inner, 0, p.sourceSpanMs() - inner);
    const int64_t elapsed = timeMs - p.startMs;
    // In the held frame or the gap after it.
    plan.tailOffsetMs = elapsed > p.playingMs() ? elapsed - p.playingMs() : 0;
    return plan;
  }
  // The leading gap, or a reel of overlays only: the still of entry 0 counts
  // on from the time; 1 ms at least so that it starts at 0 too.
  plan.tailOffsetMs = std::max<int64_t>(timeMs, 1);
  return plan;
}

}  // namespace tandrel
