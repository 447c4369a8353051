#pragma once

#include <functional>
#include <optional>
#include <string>

#include "timeline/media_facts.h"
#include "timeline/selected_item.h"

namespace tandrel {

class TimelineController;

// Moves the sound of an overlay video or a main-sequence segment into an
// audio clip of its own on the first free audio track (a new one when none
// is free), linked to the video, which is silenced. Only sound that plays at
// normal speed, forwards and outside a multicam group detaches; a segment
// needs the path of its media (media without sound has none). Answers the
// new audio clip, or nothing, committing nothing. New tracks get ids from
// makeId.
std::optional<SelectedItem> detachAudio(TimelineController& controller, const std::string& itemId,
                                        const AssetPathLookup& assetPath,
                                        const std::function<std::string()>& makeId);
// Whether detachAudio would detach the item's sound; commits nothing.
bool canDetachAudio(const TimelineController& controller, const std::string& itemId,
                    const AssetPathLookup& assetPath);

}  // namespace tandrel
