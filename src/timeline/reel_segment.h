#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json_fwd.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// One span of source media in a reel's main sequence: a hook or a clip.
// The shortest a segment may become through trims and cuts (ms).
inline constexpr int64_t kMinSegmentMs = 300;

struct ReelSegment {
  std::string id{};
  std::string assetId{};
  SegmentType type = SegmentType::clip;
  int64_t startMs = 0;  // source in point
  int64_t endMs = 0;    // source out point
  std::string label{};  // a hook's text; empty when none
  double cropX = 0.5;
  double cropY = 0.5;
  // The crop centre was placed by hand while the reel reframes automatically.
  bool manualCrop = false;

  int64_t lengthMs() const { return endMs - startMs; }
  bool isHook() const { return type == SegmentType::hook; }
  bool isClip() const { return type == SegmentType::clip; }
  // A copy under another id, with manualCrop off.
  ReelSegment withId(std::string newId) const;

  bool operator==(const ReelSegment&) const = default;
};

// A source range in ms, [start, end].
struct MsRange {
  int64_t start = 0;
  int64_t end = 0;

  bool operator==(const MsRange&) const = default;
};

// True when the range lies inside the segment's source span (ends included).
bool rangeWithinSegment(const ReelSegment& segment, const MsRange& range);

// The main-sequence order: every hook in list order, then every clip.
std::vector<ReelSegment> orderedSegments(const std::vector<ReelSegment>& segments);

// A new random version-4 UUID text for segments, items and tracks.
std::string newId();

// The segment object inside a compound clip ("id", "asset", "type", "s", "e",
// "label", "cx", "cy", "mc").
Json toJson(const ReelSegment& segment);
ReelSegment reelSegmentFromJson(const Json& json);

}  // namespace tandrel
