/*
 * Converts between a segment's source clock and its place on the timeline, in both directions,
 * applying speed, reversal and an optional 49-point time table. The functions on doubles do the
 * plain offset arithmetic, and the integer functions around them clamp, round and handle reversal.
 * Keyframes are stored in source time, so reading or editing them on the placement's clock goes
 * through the same mappings.
 */
#include "timeline/placed_segment.h"

#include <algorithm>
#include <filesystem>

#include "timeline/time_math.h"

namespace tandrel {
namespace {

KeyframeList sortedByTime(std::vector<Keyframe> keys) {
  // Stable, so keyframes that land on the same millisecond keep the order they were given in.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  return KeyframeList(std::move(keys));
}

}  // namespace

double PlacedSegment::sourceOffsetToTimeline(double offsetMs) const {
  // Without a curve the speed divides: at speed 2, offset 1000 lands at 500.
  if (!curveTable) return offsetMs / settings.speed;
  const auto& table = *curveTable;
  const double stepMs = double(sourceSpanMs()) / 48;
  const double x = stepMs > 0 ? offsetMs / stepMs : 0;
  // Stopping at 47 keeps a + 1 inside the table; the full span gives x = 48, a = 47 and so lands
  // on table[48].
  const int a = clampTo(int(std::floor(x)), 0, 47);
  return table[a] + (table[a + 1] - table[a]) * (x - a);
}

int64_t PlacedSegment::timelineOffsetAt(double sourceOffsetMs) const {
  return roundMs(
      sourceOffsetToTimeline(std::clamp<double>(sourceOffsetMs, 0, double(sourceSpanMs()))));
}

int64_t PlacedSegment::sourceToTimeline(int64_t sourceMs) const {
  // A reversed segment counts from its end: for 1000..3000, source time 2500 is offset 500.
  const int64_t offset = settings.reversed ? segment.endMs - sourceMs : sourceMs - segment.startMs;
  const double clamped = double(clampTo<int64_t>(offset, 0, sourceSpanMs()));
  return startMs + roundMs(sourceOffsetToTimeline(clamped));
}

double PlacedSegment::outputToSourceOffset(double outputMs) const {
  if (!curveTable) return outputMs * settings.speed;
  const auto& table = *curveTable;
  const double stepMs = double(sourceSpanMs()) / 48;
  for (int j = 1; j < 49; ++j) {
    // Takes the first entry that reaches the output time and interpolates back from it, which
    // relies on ascending entries. A step of zero width uses its left edge instead of dividing by
    // zero.
    if (table[j] < outputMs) continue;
    const double width = table[j] - table[j - 1];
    const double part = width > 0 ? (outputMs - table[j - 1]) / width : 0;
    return stepMs * (j - 1 + part);
  }
  return double(sourceSpanMs());
}

int64_t PlacedSegment::sourceOffsetAt(int64_t outputMs) const {
  // Times inside the hold clamp to the end of the playing part, so they all give the same source
  // offset.
  const int64_t o = clampTo<int64_t>(outputMs, 0, playingMs());
  return roundMs(outputToSourceOffset(double(o)));
}

int64_t PlacedSegment::timelineToSource(int64_t timelineMs) const {
  // Rounding can overshoot the span: a playing length of 501 at speed 2 gives 1002, which is cut
  // to 1001 when the span is 1001.
  const int64_t offset = clampTo<int64_t>(sourceOffsetAt(timelineMs - startMs), 0, sourceSpanMs());
  return settings.reversed ? segment.endMs - offset : segment.startMs + offset;
}

std::optional<std::string> PlacedSegment::reversedSourcePath() const {
  if (!settings.reversed || !settings.reversedPath) return std::nullopt;
  std::error_code error;
  // With the error code a failed check does not throw and counts as not existing.
  if (!std::filesystem::exists(*settings.reversedPath, error)) return std::nullopt;
  return settings.reversedPath;
}

int64_t PlacedSegment::placementTime(int64_t timelineMs) const {
  return clampTo<int64_t>(timelineMs - startMs, 0, playingMs());
}

TransformSample PlacedSegment::transformAt(int64_t timelineMs) const {
  if (settings.keyframes.empty()) return settings.staticSample();
  return interpolateKeyframes(keyframesInPlacement().items(), placementTime(timelineMs),
                              settings.staticSample());
}

KeyframeList PlacedSegment::keyframesInPlacement() const {
  std::vector<Keyframe> keys;
  for (const Keyframe& key : settings.keyframes) {
    if (key.time < segment.startMs || key.time > segment.endMs) continue;
    Keyframe moved = key;
    moved.time = sourceToTimeline(key.time) - startMs;
    keys.push_back(moved);
  }
  return sortedByTime(std::move(keys));
}

KeyframeList PlacedSegment::keyframesFromPlacement(const KeyframeList& placementKeys) const {
  std::vector<Keyframe> keys;
  for (const Keyframe& key : settings.keyframes) {
    // Keyframes outside the span are absent from the placement list, so they are carried over
    // here; otherwise an edit would delete them.
    if (key.time < segment.startMs || key.time > segment.endMs) keys.push_back(key);
  }
  for (const Keyframe& key : placementKeys) {
    Keyframe moved = key;
    moved.time = timelineToSource(startMs + key.time);
    keys.push_back(moved);
  }
  // Reversal turns the order of the converted keyframes around, and the kept ones may belong on
  // either side, so a sort is needed.
  return sortedByTime(std::move(keys));
}

}  // namespace tandrel
