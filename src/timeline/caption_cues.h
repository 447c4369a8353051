#pragma once

#include <utility>
#include <vector>

#include "captions/caption_cue.h"
#include "timeline/caption_words.h"

namespace tandrel {

struct CaptionTrack;

// The cues of the track and of its bilingual second track (empty without
// one). A track without stored lines shows lines derived from the
// transcripts; their cues carry no line id.
std::pair<std::vector<CaptionCue>, std::vector<CaptionCue>> buildCaptionCues(
    const TimelineLayout& layout, const CaptionTrack& track, const TranscriptsByAsset& transcripts);

// Whether the track's cues read the layout's placements: lines derived from
// the transcripts and synced lines do; stored lines that are not synced keep
// their own times.
bool captionCuesFollowPlacements(const CaptionTrack& track);

}  // namespace tandrel
