#pragma once

#include <functional>
#include <optional>

namespace tandrel {

struct CaptionTrack;
struct EditorSnapshot;
struct TimelineLayout;

// Unsynced caption lines follow the main sequence: when the edit from
// `before` to `next` moved the tail of the kept segments by one amount, the
// lines from the start of that tail move with it (never before 0). Nothing
// when no line moves or the edit touched the lines, the gaps or the order.
// The layouts are made on demand: an edit that moved no segment needs none.
std::optional<CaptionTrack> shiftedCaptions(
    const EditorSnapshot& before, const std::function<const TimelineLayout&()>& beforeLayout,
    const EditorSnapshot& next, const std::function<const TimelineLayout&()>& nextLayout);

}  // namespace tandrel
