#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/shared_list.h"
#include "timeline/selected_item.h"

namespace tandrel {

struct ReelComposition;
struct VideoClip;
struct ImageOverlay;
struct TextOverlay;
struct AudioClip;
struct EffectClip;

// An item of a composition, pointing into the composition it was found in.
using ItemRef = std::variant<const VideoClip*, const ImageOverlay*, const TextOverlay*,
                             const AudioClip*, const EffectClip*>;

// The first item with the id, searching videos, images, texts, audio clips
// and effects in that order.
std::optional<ItemRef> findItemById(const ReelComposition& composition, const std::string& id);

// Every item: videos, images, texts, audio clips, then effects.
std::vector<ItemRef> allItems(const ReelComposition& composition);
SelectionKind selectionKindOf(const ItemRef& item);
const std::string& idOf(const ItemRef& item);
// The track id of the item ("" when on none).
const std::string& itemTrackId(const ItemRef& item);
// Start and end on the timeline.
int64_t itemStart(const ItemRef& item);
int64_t itemEnd(const ItemRef& item);

// The first group of the composition holding the id, or nullptr.
const SharedList<std::string>* groupContaining(const ReelComposition& composition,
                                               const std::string& id);

}  // namespace tandrel
