#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tandrel {

class TimelineController;

// Stores an edited overlay item (VideoClip, ImageOverlay, TextOverlay,
// AudioClip or EffectClip) in place of every item of its kind with its id
// and commits with the key; commits also when no item has the id. The one
// operation behind the editor's item, image, text and effect-trim updates.
template <class Item>
void updateItem(TimelineController& controller, const Item& item,
                const std::optional<std::string>& key = std::nullopt);

// Points a video clip or image at another media file, keeping everything
// else; false, committing nothing, for any other id.
bool replaceItemSource(TimelineController& controller, const std::string& itemId,
                       const std::string& path);

// Switches the listed items off, or on when every one of them is off
// (effect clips have no switch and count as on). Commits when any listed
// item exists.
void toggleItemsEnabled(TimelineController& controller, const std::vector<std::string>& itemIds);

// The segments (unless the main track is locked) and then the images, video
// clips and audio clips that use a media asset, each id once, in that order.
std::vector<std::string> itemIdsUsingAsset(const TimelineController& controller,
                                           const std::string& assetId, const std::string& path);

}  // namespace tandrel
