/*
 * Lays the reel's segments out on one time axis in whole milliseconds and answers questions about
 * the result. TimelineLayout::compute passes the stored gaps to layoutMainSequence, which carries
 * a running end from placement to placement, and then adds the latest overlay end. The time
 * lookups search the finished placements and count on their playing order. The same speed limit
 * and rounding serve both the layout and playingLengthMs, so lengths worked out elsewhere agree
 * with it.
 */
#include "timeline/timeline_layout.h"

#include <algorithm>

#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/time_math.h"

namespace tandrel {
namespace {

constexpr double kMinSpeed = 0.25;
constexpr double kMaxSpeed = 4.0;

// Raises end to the latest value endOf gives. An empty list leaves it as it was, so calls can be
// chained over several lists.
template <class List, class EndOf>
int64_t latestEnd(int64_t end, const List& items, EndOf endOf) {
  for (const auto& item : items) end = std::max(end, endOf(item));
  return end;
}

}  // namespace

std::vector<PlacedSegment> layoutMainSequence(const Reel& reel, const ReelComposition& composition,
                                              const GapFunction& gapOf) {
  std::vector<PlacedSegment> placements;
  placements.reserve(reel.segments.size());
  int64_t runningEnd = 0;
  auto place = [&](const ReelSegment& segment) {
    PlacedSegment p;
    // A negative gap counts as zero, so a gap function cannot pull a segment back over the one
    // before it.
    p.gapMs = std::max<int64_t>(0, gapOf(segment.id, runningEnd));
    p.segment = segment;
    p.settings = composition.segmentSettings(segment.id);
    const double speed = playbackSpeed(p.settings.speed);
    // The limited speed replaces the stored one, so readers of the placement see the speed its
    // length was worked out with.
    p.settings.speed = speed;
    const double span = double(segment.endMs - segment.startMs);
    double outputMs = span / speed;
    if (p.settings.speedCurve != SpeedCurve::none) {
      p.curveTable = std::make_shared<const SpeedCurveTable>(
          speedCurveTimeTable(p.settings.speedCurve, span, speed));
      outputMs = p.curveTable->back();
    }
    // The hold is added after the speed and rounding, so it keeps its full length: a 5000 ms span
    // at speed 2 with a 300 ms hold lasts 2800 ms.
    p.durationMs = roundMs(outputMs) + p.settings.holdMs;
    // A transition needs a neighbour to blend with, so the first placement and those after a gap
    // get no overlap.
    if (!placements.empty() && p.gapMs == 0 && p.settings.transition != TransitionType::cut) {
      const int64_t previous = placements.back().durationMs;
      // Taking at most half of either neighbour keeps a segment's incoming and outgoing
      // transitions from meeting. With 1000 ms wanted between lengths of 3000 and 1200, the
      // overlap is min(1000, min(1500, 600)) = 600.
      p.overlapMs = std::min(p.settings.transitionMs, std::min(previous / 2, p.durationMs / 2));
    }
    p.startMs = runningEnd + p.gapMs - p.overlapMs;
    runningEnd = p.endMs();
    placements.push_back(std::move(p));
  };
  // Two passes put hooks ahead of clips whatever their order in the reel. The running end carries
  // over, so the first clip can overlap the last hook.
  for (const auto& s : reel.segments) {
    if (s.isHook()) place(s);
  }
  for (const auto& s : reel.segments) {
    if (s.isClip()) place(s);
  }
  return placements;
}

// The lower limit also keeps the divisions by speed away from zero.
double playbackSpeed(double speed) { return clampTo(speed, kMinSpeed, kMaxSpeed); }

// Under a curve the last table entry is the whole playing time, the same value layoutMainSequence
// takes its length from.
double unroundedPlayingMs(double sourceSpanMs, double speed, SpeedCurve curve) {
  if (curve == SpeedCurve::none) return sourceSpanMs / speed;
  return speedCurveTimeTable(curve, sourceSpanMs, speed).back();
}

int64_t playingLengthMs(int64_t sourceSpanMs, const SegmentSettings& settings) {
  return roundMs(
      unroundedPlayingMs(double(sourceSpanMs), playbackSpeed(settings.speed), settings.speedCurve));
}

TimelineLayout TimelineLayout::compute(const Reel& reel, const ReelComposition& composition) {
  TimelineLayout layout;
  const auto& gaps = composition.gaps;
  layout.placements =
      layoutMainSequence(reel, composition, [&gaps](const std::string& id, int64_t) {
        // A segment without a stored gap follows directly on the one before.
        const int64_t* gap = gaps.find(id);
        return gap ? *gap : 0;
      });
  layout.overlayEndMs = overlayEnd(composition);
  return layout;
}

// Disabled items count as ending at 0, so they never lengthen the timeline.
int64_t overlayEnd(const ReelComposition& c) {
  int64_t end = 0;
  end = latestEnd(end, c.texts, [](const TextOverlay& t) { return t.disabled ? 0 : t.end; });
  end = latestEnd(end, c.images, [](const ImageOverlay& i) { return i.disabled ? 0 : i.end; });
  end = latestEnd(end, c.videos, [](const VideoClip& v) { return v.disabled ? 0 : v.end(); });
  end = latestEnd(end, c.audioClips, [](const AudioClip& a) { return a.disabled ? 0 : a.end(); });
  // Effects shorter than 1 ms are left out too.
  end = latestEnd(end, c.effects,
                  [](const EffectClip& e) { return e.duration >= 1 ? e.end() : int64_t(0); });
  if (c.captions.enabled && !c.captions.synced && c.captions.lines) {
    end = latestEnd(end, *c.captions.lines, [](const CaptionLine& l) { return l.end; });
  }
  return end;
}

bool TimelineLayout::isUncoveredAt(int64_t t) const {
  // The tail is tested first because the search below finds no later placement there and would
  // answer false.
  if (tailAfterMain() > 0 && t >= mainEnd()) return true;
  const auto next = std::find_if(placements.begin(), placements.end(),
                                 [t](const PlacedSegment& p) { return p.startMs > t; });
  if (next == placements.end()) return false;
  if (next == placements.begin()) return true;
  // Ends are exclusive. With one placement ending at 1000 and the next starting at 1500, times
  // 1000 to 1499 are uncovered.
  return t >= std::prev(next)->endMs();
}

// Without placements the overlays alone make up the timeline, so any length means an uncovered
// start.
bool TimelineLayout::startsUncovered() const {
  if (placements.empty()) return layerEndMs() > 0;
  return placements.front().gapMs > 0;
}

// overlayEndMs is not compared, so a change to the overlays alone still counts as the same
// placements.
bool TimelineLayout::samePlacements(const TimelineLayout& other) const {
  // The curve tables follow from the settings.
  return std::equal(placements.begin(), placements.end(), other.placements.begin(),
                    other.placements.end(), [](const PlacedSegment& a, const PlacedSegment& b) {
                      return a.startMs == b.startMs && a.durationMs == b.durationMs &&
                             a.gapMs == b.gapMs && a.overlapMs == b.overlapMs &&
                             a.segment == b.segment && a.settings == b.settings;
                    });
}

std::map<std::string, int64_t> TimelineLayout::startTimesById() const {
  std::map<std::string, int64_t> starts;
  for (const auto& p : placements) starts.emplace(p.segment.id, p.startMs);
  return starts;
}

// The pointer reaches into placements and is valid only as long as this layout's vector is.
const PlacedSegment* TimelineLayout::placementOf(const std::string& segmentId) const {
  for (const auto& p : placements) {
    if (p.segment.id == segmentId) return &p;
  }
  return nullptr;
}

// Searching from the back lets the later placement win inside an overlap. In a gap the result is
// the placement that has already ended.
int TimelineLayout::lastStartingAtOrBefore(int64_t t) const {
  for (int i = int(placements.size()) - 1; i >= 0; --i) {
    if (placements[i].startMs <= t) return i;
  }
  return -1;
}

std::vector<VideoClip> TimelineLayout::transitionLayers(
    const std::function<std::string(const std::string&)>& pathOf) const {
  std::vector<VideoClip> layers;
  for (const auto& p : placements) {
    if (p.overlapMs <= 0) continue;
    VideoClip layer;
    layer.id = "transition:" + p.segment.id;
    layer.path = pathOf(p.segment.assetId);
    layer.start = p.startMs;
    layer.duration = p.overlapMs;
    layer.sourceIn = p.segment.startMs;
    layer.x = layer.y = layer.width = 0.5;
    layer.volume = 0;
    layer.keepAudio = false;
    layer.assetId = p.segment.assetId;
    layers.push_back(std::move(layer));
  }
  return layers;
}

// Times outside the clip are held to its ends. With sourceIn 2000, start 1000 and speed 2, time
// 1500 gives 2000 + 500 * 2 = 3000.
int64_t videoClipSourceTimeAt(const VideoClip& clip, int64_t t) {
  return clip.sourceIn +
         roundMs(double(clampTo<int64_t>(t - clip.start, 0, clip.duration)) * clip.speed);
}

std::size_t clipInsertIndex(const TimelineLayout& layout, const std::vector<ReelSegment>& clips,
                            int64_t timeMs) {
  if (layout.placements.empty() || timeMs >= layout.layerEndMs()) return clips.size();
  // A time before the first placement counts as landing on the first, hence the max with 0.
  const PlacedSegment& under =
      layout.placements[std::size_t(std::max(0, layout.lastStartingAtOrBefore(timeMs)))];
  if (under.segment.isHook()) return 0;
  const auto found = std::find_if(clips.begin(), clips.end(),
                                  [&](const ReelSegment& s) { return s.id == under.segment.id; });
  std::size_t position = std::size_t(found - clips.begin());
  // Exactly at the middle the new clip goes before.
  if (2 * (timeMs - under.startMs) > under.durationMs) ++position;
  // An id missing from clips leaves position at the end, and the step past the middle could then
  // go one too far.
  return std::min(position, clips.size());
}

}  // namespace tandrel
