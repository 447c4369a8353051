#pragma once

namespace tandrel {

struct CaptionTrack;
struct TimelineLayout;

// For a synced track: each line that was on the old timeline and cannot be
// laid out on the new one is tied to the material the new layout shows at
// its old start (words given that segment's source times, asset and segment
// taken from it, retimed to keep its place). Other lines stay; the same
// track when no line changed.
CaptionTrack remapCaptionTimes(const TimelineLayout& before, const TimelineLayout& after,
                               const CaptionTrack& track);

}  // namespace tandrel
