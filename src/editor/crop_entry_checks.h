#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "preview/editor_playback_state.h"
#include "timeline/overlay_items.h"
#include "timeline/reel_segment.h"
#include "timeline/reframe_settings.h"
#include "timeline/selected_item.h"

namespace tandrel {

class TimelineController;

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

// What the crop editor opens with.
struct ReframeEditorRequest {
  int outputWidth = 1080;
  int outputHeight = 1920;
  MediaAsset asset;
  ReframeMode startMode = ReframeMode::autoFace;
  bool facePan = false;
  int64_t sourceTimeMs = 0;  // at the playhead
  ReelSegment segment;
  bool overlay = false;
};

// What the crop editor applies: the reframe and the source range (in and
// out, ms) it covers; an open end is the segment's own.
struct ReframeEditorResult {
  ReframeSettings reframe;
  std::optional<int64_t> startMs;
  std::optional<int64_t> endMs;

  bool operator==(const ReframeEditorResult&) const = default;
};

}  // namespace tandrel
