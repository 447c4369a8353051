/*
 * Switches stretches of the main sequence to other angles of a multicam group. switchAngleAt makes
 * one switch by changing the segment's asset and shifting its source range by the difference
 * between the two angles' offsets; autoSwitchCuts turns speaker times into timeline times and
 * calls it for each. Segments and settings go into one snapshot, so a cut and the settings of its
 * two parts are committed together.
 */
#include "timeline/ops/multicam_switch.h"

#include "timeline/audio_levels.h"
#include "timeline/multicam.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

// Applies at both ends of a segment, so a cut leaves at least this much timeline on either side.
// The start is tested first: a segment shorter than this can still switch as a whole.
constexpr int64_t kWholeSegmentMs = 100;

}  // namespace

bool switchAngleAt(TimelineController& controller, int64_t timeMs, const std::string& angleId,
                   std::optional<std::string> key) {
  const ReelComposition& composition = controller.composition();
  const TimelineLayout& layout = controller.layout();
  if (!composition.multicam || !multicamContains(*composition.multicam, angleId) ||
      layout.placements.empty()) {
    return false;
  }
  const MulticamSetup& group = *composition.multicam;
  const PlacedSegment& p = layout.placements[soundingPlacementIndex(layout, timeMs)];
  const ReelSegment& s = p.segment;
  if (!multicamContains(group, s.assetId) || s.assetId == angleId) return false;
  const bool whole = timeMs - p.startMs < kWholeSegmentMs;
  if (!whole && p.endMs() - timeMs < kWholeSegmentMs) return false;
  const int64_t s0 = whole ? s.startMs : p.timelineToSource(timeMs);
  // With offset 200 for the current angle and 500 for the new one, source time 1000 becomes 1300;
  // both are moment 800 of the take.
  const int64_t shift = multicamOffsetOf(group, angleId) - multicamOffsetOf(group, s.assetId);
  if (s0 + shift < 0) return false;

  ReelSegment piece = s;
  piece.assetId = angleId;
  piece.startMs = s0 + shift;
  piece.endMs = s.endMs + shift;
  std::vector<ReelSegment> list;
  ReelComposition next = composition;
  for (const ReelSegment& each : controller.reel().segments) {
    if (each.id != s.id) {
      list.push_back(each);
    } else if (whole) {
      list.push_back(piece);
    } else {
      ReelSegment before = each;
      before.endMs = s0;
      piece.id = newId();
      list.push_back(before);
      list.push_back(piece);
      // The new piece takes over the segment's settings, speed included, except for the
      // transition, which stays with the first part alone.
      const SegmentSettings& stored = composition.segmentSettings(s.id);
      SegmentSettings pieceSettings = stored;
      pieceSettings.transition = TransitionType::cut;
      next = next.withSegmentSettings(piece.id, pieceSettings);
      // The freeze at the end stays at the end: it moves to the piece.
      if (stored.holdMs > 0) {
        SegmentSettings first = stored;
        first.holdMs = 0;
        next = next.withSegmentSettings(s.id, first);
      }
    }
  }
  controller.commitSnapshot(
      EditorSnapshot{controller.reel().withSegments(std::move(list)), std::move(next)},
      std::move(key));
  return true;
}

void setMulticam(TimelineController& controller, std::optional<MulticamSetup> setup) {
  ReelComposition next = controller.composition();
  next.multicam = std::move(setup);
  controller.commit(std::move(next));
}

int autoSwitchCuts(TimelineController& controller, const std::vector<SpeakerSwitch>& speakers) {
  const auto& group = controller.composition().multicam;
  if (!group || speakers.empty()) return 0;
  // All switches are gathered before the first is made, because a commit may replace the
  // composition and layout being read here. A switch keeps the source length and speed, so the
  // times worked out beforehand still apply.
  std::vector<SpeakerSwitch> switches;
  for (const PlacedSegment& p : controller.layout().placements) {
    if (!multicamContains(*group, p.segment.assetId)) continue;
    const int64_t m = multicamOffsetOf(*group, p.segment.assetId);
    // The segment's range in the time shared by the whole group, which is also what the speaker
    // times are compared in.
    const int64_t a = p.segment.startMs - m;
    const int64_t b = p.segment.endMs - m;
    const SpeakerSwitch* atStart = nullptr;
    for (const SpeakerSwitch& entry : speakers) {
      // The last match in the list wins, so the speakers must be in time order for this to be the
      // one active at the segment's start.
      if (entry.timeMs <= a) atStart = &entry;
    }
    if (atStart) switches.push_back({p.startMs, atStart->angleId});
    for (const SpeakerSwitch& entry : speakers) {
      if (entry.timeMs <= a || entry.timeMs >= b) continue;
      // Take time is scaled to timeline time: at speed 2, a speaker change 3000 ms after a lands
      // 1500 ms after the placement's start.
      switches.push_back(
          {p.startMs + roundMs(double(entry.timeMs - a) / p.settings.speed), entry.angleId});
    }
  }
  int made = 0;
  for (const SpeakerSwitch& each : switches) {
    // Refused switches are not counted, such as one to the angle a segment already plays.
    if (switchAngleAt(controller, each.timeMs, each.angleId, "auto-switch")) ++made;
  }
  return made;
}

}  // namespace tandrel
