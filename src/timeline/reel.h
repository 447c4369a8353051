#pragma once

#include <string>

#include "core/reel_summary.h"
#include "core/shared_list.h"
#include "timeline/reel_segment.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

// The reel record the editor works on: its row's fields and its main-sequence
// segments in stored order. The timeline controller changes only `segments`.
struct Reel {
  ReelKind kind = ReelKind::reel;
  std::string id;
  std::string projectId;
  std::string title;
  ReelAspect aspectRatio = ReelAspect::portrait9x16;
  ReframeMode reframe = ReframeMode::center;
  bool facePan = false;
  SharedList<ReelSegment> segments;

  // The sum of the segments' lengths; a reversed segment lowers it.
  int64_t totalDurationMs() const {
    int64_t total = 0;
    for (const ReelSegment& s : segments) total += s.endMs - s.startMs;
    return total;
  }
  // A copy with another segment list.
  Reel withSegments(std::vector<ReelSegment> list) const {
    Reel copy = *this;
    copy.segments = SharedList<ReelSegment>(std::move(list));
    return copy;
  }
  bool operator==(const Reel&) const = default;
};

}  // namespace tandrel
