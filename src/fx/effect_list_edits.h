#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/shared_list.h"
#include "timeline/clip_records.h"
#include "timeline/track_helpers.h"

namespace tandrel {

// The edits of a clip's effect list, without widgets. Each gives the whole
// new list and its change key.
struct EffectListChange {
  SharedList<ClipEffect> effects;
  std::string key;
};

// Entry i with the same type and a new intensity; key "k" followed by i.
EffectListChange effectWithIntensity(const SharedList<ClipEffect>& effects, std::size_t index,
                                     double intensity);
// The list without entry i; key "remove".
EffectListChange effectRemoved(const SharedList<ClipEffect>& effects, std::size_t index);
// Entries 0 to i - 2, then entry i, then entry i - 1, then the rest; key
// "order". None for the first entry or an index past the end.
std::optional<EffectListChange> effectMovedUp(const SharedList<ClipEffect>& effects,
                                              std::size_t index);

// effectTypeLabel (timeline/track_helpers.h) gives an effect type's label.
// The Material icon ligature of an effect type.
const char* effectTypeIcon(EffectType type);

}  // namespace tandrel
