/*
 * Cuts segments into pieces and builds the snapshots and reels that hold them. Pieces are copies
 * of the segment over a narrower source span, and the inputs stay unchanged because results are
 * new values. splitSegmentRange puts its parts in playing order before it gives them settings,
 * since the transition goes to the part played first and the hold to the part played last.
 * Keyframes run on the source clock, so there each part can carry the whole list; splitKeyframesAt
 * is for callers that want the list itself divided.
 */
#include "timeline/segment_cuts.h"

#include <algorithm>
#include <stdexcept>

#include "timeline/reel_segment.h"
#include "timeline/time_math.h"

namespace tandrel {
namespace {

// A copy of the segment over another source span and id, with the fields a
// new piece takes over.
ReelSegment piece(const ReelSegment& segment, std::string id, int64_t start, int64_t end,
                  bool keepManualCrop) {
  ReelSegment part = segment;
  part.id = std::move(id);
  part.startMs = start;
  part.endMs = end;
  if (!keepManualCrop) part.manualCrop = false;
  return part;
}

}  // namespace

std::vector<ReelSegment> cutSilencesFromSegment(const ReelSegment& segment,
                                                const std::vector<MsRange>& ranges,
                                                int64_t minLengthMs, int64_t marginMs) {
  std::vector<MsRange> kept;
  for (const MsRange& r : ranges) {
    // A range that merely touches an end of the segment does not overlap it.
    if (!(r.start < segment.endMs && r.end > segment.startMs)) continue;
    // The margin leaves some of the range on both sides. At 120 ms, 1000-1400 cuts 1120-1280,
    // while 1000-1200 would turn inside out and is dropped.
    const MsRange narrowed{r.start + marginMs, r.end - marginMs};
    if (narrowed.end > narrowed.start) kept.push_back(narrowed);
  }
  // The loop below moves a cursor forward through the source, so the ranges have to come in order
  // of start.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const MsRange& a, const MsRange& b) { return a.start < b.start; });
  std::vector<ReelSegment> pieces;
  auto emit = [&](int64_t from, int64_t to) {
    // The id goes to the first piece emitted, which need not begin at the segment's start when the
    // head was too short.
    pieces.push_back(piece(segment, pieces.empty() ? segment.id : newId(), from, to, false));
  };
  int64_t cursor = segment.startMs;
  // For a segment 0-5000, cuts 200-1000 and 3000-3500 and a minimum of 300, the head 0-200 is
  // dropped and 1000-3000 and 3500-5000 remain.
  for (const MsRange& r : kept) {
    const int64_t cut = clampTo(r.start, segment.startMs, segment.endMs);
    if (cut - cursor >= minLengthMs) emit(cursor, cut);
    cursor = clampTo(r.end, segment.startMs, segment.endMs);
  }
  if (segment.endMs - cursor >= minLengthMs) emit(cursor, segment.endMs);
  // Nothing cut: the segment itself, its hand-placed crop included.
  const bool uncut = pieces.size() == 1 && pieces[0].startMs == segment.startMs &&
                     pieces[0].endMs == segment.endMs;
  if (pieces.empty() || uncut) return {segment};
  return pieces;
}

std::pair<KeyframeList, KeyframeList> splitKeyframesAt(const KeyframeList& keyframes, int64_t cutMs,
                                                       const TransformSample& fallback) {
  // The front() and back() calls below need at least one key.
  if (keyframes.empty()) return {};
  std::vector<Keyframe> keys = keyframes.toVector();
  // The search and the before and after tests rely on keys sorted by time.
  const auto after =
      std::find_if(keys.begin(), keys.end(), [cutMs](const Keyframe& k) { return k.time > cutMs; });
  if (after != keys.end() && after != keys.begin()) {
    const Keyframe& previous = *std::prev(after);
    // An easing curve describes its whole span and would not keep its shape if each half ran it
    // anew. With a key exactly at the cut the span starts there and stays whole.
    if (previous.time < cutMs && !previous.easing.isLinearEquivalent()) {
      const KeyframeList baked = bakeKeyframeEasing(KeyframeList{previous, *after});
      std::vector<Keyframe> rebuilt(keys.begin(), std::prev(after));
      // The baked keys replace the previous key; their last one is left out because the original
      // key after the cut follows from the old list.
      rebuilt.insert(rebuilt.end(), baked.begin(), std::prev(baked.end()));
      rebuilt.insert(rebuilt.end(), after, keys.end());
      keys = std::move(rebuilt);
    }
  }
  const Keyframe cutKey = Keyframe::linear(cutMs, interpolateKeyframes(keys, cutMs, fallback));
  const auto at = std::find_if(keys.begin(), keys.end(),
                               [cutMs](const Keyframe& k) { return k.time == cutMs; });
  const bool anyBefore = keys.front().time < cutMs;
  const bool anyAfter = keys.back().time > cutMs;
  std::vector<Keyframe> first, second;
  for (const Keyframe& k : keys) {
    if (k.time < cutMs) first.push_back(k);
  }
  if (at != keys.end()) {
    first.push_back(*at);
    second.push_back(*at);
  } else {
    // A cut between keys puts the new key in both lists. Keys at 1000 and 2000 cut at 3000 leave
    // both in the first list and a single key at 3000 in the second, so neither side ends up
    // without keys.
    if (anyAfter) first.push_back(cutKey);
    if (anyBefore) second.push_back(cutKey);
  }
  for (const Keyframe& k : keys) {
    if (k.time > cutMs) second.push_back(k);
  }
  return {KeyframeList(std::move(first)), KeyframeList(std::move(second))};
}

std::vector<ReelSegment> orderPiecesForDirection(std::vector<ReelSegment> pieces,
                                                 const SegmentSettings& settings) {
  if (settings.reversed) std::reverse(pieces.begin(), pieces.end());
  return pieces;
}

std::optional<std::pair<EditorSnapshot, std::string>> splitSegmentRange(
    const EditorSnapshot& snapshot, const std::string& segmentId,
    const std::optional<ReframeSettings>& reframe, std::optional<int64_t> rangeStartMs,
    std::optional<int64_t> rangeEndMs) {
  const auto& segments = snapshot.reel.segments;
  const auto found = std::find_if(segments.begin(), segments.end(),
                                  [&](const ReelSegment& s) { return s.id == segmentId; });
  if (found == segments.end()) return std::nullopt;
  const ReelSegment& segment = *found;
  int64_t in = clampTo(rangeStartMs.value_or(segment.startMs), segment.startMs, segment.endMs);
  int64_t out = clampTo(rangeEndMs.value_or(segment.endMs), segment.startMs, segment.endMs);
  // A remainder below the minimum joins the middle part instead of becoming a piece of its own.
  if (in - segment.startMs < kMinSegmentMs) in = segment.startMs;
  if (segment.endMs - out < kMinSegmentMs) out = segment.endMs;
  // Checked after the snapping, which can lengthen a short range: 200-450 in a segment from 0
  // becomes 0-450 and passes.
  if (out - in < kMinSegmentMs) return std::nullopt;

  const SegmentSettings& settings = snapshot.composition.segmentSettings(segment.id);
  std::vector<ReelSegment> parts;
  const bool hasHead = segment.startMs < in;
  if (hasHead) parts.push_back(piece(segment, segment.id, segment.startMs, in, true));
  // The segment's id stays with the head if there is one, else with the middle part.
  const std::string middleId = hasHead ? newId() : segment.id;
  parts.push_back(piece(segment, middleId, in, out, true));
  if (out < segment.endMs) parts.push_back(piece(segment, newId(), out, segment.endMs, true));
  parts = orderPiecesForDirection(std::move(parts), settings);

  auto settingsMap = snapshot.composition.settingsBySegment.toMap();
  for (size_t i = 0; i < parts.size(); ++i) {
    SegmentSettings partSettings = settings;
    // A range that covers the whole segment leaves one part, which keeps all its settings but the
    // reframe. With more parts, the speed curve, stabilization and reversed path are dropped, as
    // they belong to the uncut span.
    if (parts.size() > 1) {
      partSettings.transition = i == 0 ? settings.transition : TransitionType::cut;
      partSettings.holdMs = i + 1 == parts.size() ? settings.holdMs : 0;
      partSettings.speedCurve = SpeedCurve::none;
      partSettings.stabilization.reset();
      partSettings.reversedPath.reset();
    }
    // An empty reframe clears the middle part's own; the other parts keep the segment's.
    if (parts[i].id == middleId) partSettings.reframe = reframe;
    settingsMap[parts[i].id] = std::move(partSettings);
  }
  std::vector<ReelSegment> list;
  for (const ReelSegment& s : segments) {
    if (s.id == segment.id) {
      list.insert(list.end(), parts.begin(), parts.end());
    } else {
      list.push_back(s);
    }
  }
  ReelComposition composition = snapshot.composition;
  composition.settingsBySegment = std::move(settingsMap);
  return std::pair(
      EditorSnapshot{snapshot.reel.withSegments(std::move(list)), std::move(composition)},
      middleId);
}

std::pair<Reel, ReelComposition> composeReelFromSegments(
    const Reel& reel, const ReelComposition& composition,
    const std::vector<std::string>& segmentIds) {
  std::vector<ReelSegment> chosen;
  std::map<std::string, SegmentSettings> settings;
  for (const std::string& id : segmentIds) {
    const auto found = std::find_if(reel.segments.begin(), reel.segments.end(),
                                    [&](const ReelSegment& s) { return s.id == id; });
    if (found == reel.segments.end())
      throw std::invalid_argument("not a segment of the reel: " + id);
    chosen.push_back(*found);
    // A segment without stored settings gets no entry here.
    if (const auto* entry = composition.settingsBySegment.find(id)) settings[id] = *entry;
  }
  if (!segmentIds.empty()) {
    // The first segment gets an entry even if it had none stored, so that its transition is
    // certain to be a cut.
    SegmentSettings first = composition.segmentSettings(segmentIds.front());
    first.transition = TransitionType::cut;
    settings[segmentIds.front()] = std::move(first);
  }
  // Starts from an empty composition: anything not copied below is left behind.
  ReelComposition composed;
  composed.settingsBySegment = std::move(settings);
  composed.audioMix = composition.audioMix;
  composed.audioMix.ducking = false;
  composed.audioMix.normalize = false;
  composed.backgroundColor = composition.backgroundColor;
  composed.canvasBackground = composition.canvasBackground;
  composed.multicam = composition.multicam;
  return {reel.withSegments(std::move(chosen)), std::move(composed)};
}

}  // namespace tandrel
