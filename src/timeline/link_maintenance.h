#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tandrel {

struct EditorSnapshot;
struct ReelComposition;
struct TimelineLayout;

// Keeps things sharing a link id in step after an edit from `before` to
// `next`: the link ids of segment pieces that continue a linked segment are
// renamed "<id>@<start>", and (with linkage on) linked audio clips the edit
// did not touch follow their segment or overlay video. Nothing when no change
// is needed. `beforeLayout` and `nextLayout` give the layouts of before and
// next on demand.
std::optional<ReelComposition> maintainLinks(
    const EditorSnapshot& before, const std::function<const TimelineLayout&()>& beforeLayout,
    const EditorSnapshot& next, const std::function<const TimelineLayout&()>& nextLayout,
    bool linkage, const std::function<std::string()>& makeId);

}  // namespace tandrel
