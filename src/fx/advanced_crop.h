#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "fx/crop_entry_checks.h"
#include "fx/reframe_editor_state.h"

namespace tandrel {

class TimelineController;
struct Reel;

// Opens the crop editor with a request and answers once: what it applied,
// or none when it was left without applying.
using OpenReframeEditor = std::function<void(
    const ReframeEditorRequest& request, std::function<void(std::optional<ReframeEditorResult>)>)>;

// What the advanced-crop action works with. Everything but `controller` is
// used before the editor opens; `controller` is asked again when the editor
// answers and gives null once the editor screen has gone.
struct AdvancedCropContext {
  std::function<TimelineController*()> controller;
  const MediaAssets* assets = nullptr;
  int64_t playheadMs = 0;
  OpenReframeEditor openEditor;
  // A floating message (error style when `error`).
  std::function<void(const std::string& text, bool error)> showMessage;
};

// The crop editor's request for a main-sequence segment: the reel's output
// size and face-pan flag, the segment's own reframe mode (autoFace without
// one) and the playhead in the segment's source time (its in point when the
// segment is not placed).
ReframeEditorRequest segmentCropRequest(const TimelineController& controller,
                                        const ReelSegment& segment, const MediaAsset& asset,
                                        int64_t playheadMs);

// The request for an overlay video: its temporary segment, the clip's crop
// mode (autoFace without an advanced crop) and the playhead in its source
// time.
ReframeEditorRequest overlayCropRequest(const Reel& reel, const VideoClip& clip,
                                        const MediaAsset& asset, int64_t playheadMs);

// Gives the segment's chosen range (the whole segment without bounds) the
// editor's reframe as a segment of its own, commits one undo step and
// selects it. False, with nothing committed, for an unknown segment or a
// range under 300 ms after clamping.
bool applySegmentCrop(TimelineController& controller, const std::string& segmentId,
                      const ReframeEditorResult& result);

// Replaces the advanced crop of the overlay video with the id (no undo
// key). False, with nothing committed, when the clip is gone.
bool applyOverlayCrop(TimelineController& controller, const std::string& clipId,
                      const ReframeSettings& reframe);

// The advanced-crop action for the item with the id: a playable overlay
// video runs advanceCropOverlayClip; a playable main-sequence segment opens
// the editor and applies its answer (an invalid range shows the
// invalid-range message); anything else does nothing.
void editSegmentCrop(const AdvancedCropContext& context, const std::string& id);

// Opens the editor for an overlay video and stores its answer in the clip,
// when the editor screen and the clip are still there.
void advanceCropOverlayClip(const AdvancedCropContext& context, const VideoClip& clip);

}  // namespace tandrel
