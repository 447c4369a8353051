/*
 * Small calculations on the timeline model that edits share: caption lane numbering, gaps that
 * hold segments in place, and the list of multicam angles. captionLaneNumber is the base of the
 * lane functions; captionLaneKeys sorts by it and nextCaptionLaneId counts on from it.
 */
#include "timeline/model_helpers.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>

#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

constexpr int64_t kUnnumberedLane = 1048576;

}  // namespace

// "cap-12" and "12" both give 12, while "cap-" and "cap-3a" give the unnumbered value because the
// whole rest must parse. Splitting at the last dash also means that no key reads as negative.
int64_t captionLaneNumber(std::string_view key) {
  if (key.empty()) return 1;
  const auto dash = key.rfind('-');
  const std::string_view digits = dash == std::string_view::npos ? key : key.substr(dash + 1);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The next key adds one: a number without a successor is no number.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
      value == std::numeric_limits<int64_t>::max()) {
    return kUnnumberedLane;
  }
  return value;
}

// The views point into the track's lines and are copied to strings only at the end. Sorting by
// number puts "cap-2" before "cap-10", which text order would not.
std::vector<std::string> captionLaneKeys(const CaptionTrack& track) {
  std::vector<std::pair<int64_t, std::string_view>> numbered;
  if (track.lines) {
    std::set<std::string_view> seen;
    for (const CaptionLine& line : *track.lines) {
      if (line.trackKey.empty() || !seen.insert(line.trackKey).second) continue;
      numbered.emplace_back(captionLaneNumber(line.trackKey), line.trackKey);
    }
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> keys{std::string()};
  keys.reserve(numbered.size() + 1);
  for (const auto& [number, key] : numbered) keys.emplace_back(key);
  return keys;
}

bool isNearTime(int64_t timeMs, int64_t referenceMs) {
  return std::llabs(timeMs - referenceMs) <= 50;
}

std::map<std::string, int64_t> gapsForStartTimes(
    const Reel& reel, const ReelComposition& composition,
    const std::map<std::string, int64_t>& wishedStarts) {
  // Each gap is measured from the running end, which includes the gaps before it: a wish of 5000
  // after an end of 3200 gives 1800, and after an end of 6000 gives 0, so that segment starts
  // late.
  const auto placements =
      layoutMainSequence(reel, composition, [&](const std::string& id, int64_t runningEnd) {
        auto it = wishedStarts.find(id);
        return it == wishedStarts.end() ? int64_t(0)
                                        : std::max<int64_t>(0, it->second - runningEnd);
      });
  std::map<std::string, int64_t> gaps;
  for (const auto& p : placements) {
    if (p.gapMs > 0) gaps[p.segment.id] = p.gapMs;
  }
  return gaps;
}

// Starting from 1 reserves that number for the main lane, so the first extra lane is "cap-2". The
// addition cannot overflow, since captionLaneNumber does not return the largest 64-bit value.
std::string nextCaptionLaneId(const CaptionTrack& track) {
  int64_t largest = 1;
  if (track.lines) {
    std::set<std::string_view> seen;
    for (const CaptionLine& line : *track.lines) {
      if (line.trackKey.empty() || !seen.insert(line.trackKey).second) continue;
      largest = std::max(largest, captionLaneNumber(line.trackKey));
    }
  }
  return "cap-" + std::to_string(largest + 1);
}

std::vector<std::string> multicamAngleIds(const MulticamSetup& setup) {
  std::vector<std::string> ids{setup.masterId};
  for (const auto& [id, offset] : setup.offsets) {
    if (id != setup.masterId) ids.push_back(id);
  }
  return ids;
}

}  // namespace tandrel
