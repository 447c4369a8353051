#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/db/row_records.h"
#include "fx/reframe_editor_state.h"
#include "timeline/overlay_items.h"
#include "timeline/reel_segment.h"
#include "timeline/reframe_settings.h"
#include "timeline/selected_item.h"

namespace tandrel {

class TimelineController;

// Media of a project by id (the editor's map).
using MediaAssets = std::map<std::string, MediaAsset>;

// Whether the crop editor may open for something on the timeline. Both
// checks answer none instead of failing.

// The reel segment of a segment selection when the main track is not
// locked, the id is no compound clip, the reel has the segment and its
// media is a known video (in the map, with a width above 0).
std::optional<ReelSegment> findPlayableSegment(const TimelineController& controller,
                                               const MediaAssets& assetsById,
                                               const std::optional<SelectedItem>& selection);

// The first overlay video with the id when its track is absent or not
// locked and its media is a known video.
std::optional<VideoClip> findPlayableVideoLayer(const TimelineController& controller,
                                                const MediaAssets& assetsById,
                                                const std::string& clipId);

// The segment the crop editor edits for an overlay video: the clip's id and
// media, type clip, the source span from its in point to that point plus
// its duration times its speed (rounded), no text, centred crop.
ReelSegment overlayReframeSegment(const VideoClip& clip);

}  // namespace tandrel
