#pragma once

#include <memory>
#include <vector>

#include "timeline/timeline_controller.h"

namespace tandrel::testing {

// Segments "s1" and "s2" (2000 ms each, asset "asset") under a composition
// with one item of each kind:
//   tracks  v1 video, vL video locked, st sticker, t1 text, a1 audio,
//           aL audio locked, fx effect
//   "v"     video on v1, 1000..3000, in-point 500, linked "K" to
//   "va"    audio on a1, 1000..3000, offset 500, fades 300/300
//   "vlock" video on vL, 20..1020
//   "img"   image on v1, 4000..5000
//   "txt"   text on t1, 20..1500
//   "fx1"   effect on fx, 200..1000
//   "sa"    audio on a1, 2000..4000, linked "S" to segment "s2"
ReelComposition itemBoard();
std::unique_ptr<TimelineController> openBoard(ReelComposition composition = itemBoard());
// The board's composition over other segments.
std::unique_ptr<TimelineController> openBoard(ReelComposition composition,
                                              std::vector<ReelSegment> segments);

}  // namespace tandrel::testing
