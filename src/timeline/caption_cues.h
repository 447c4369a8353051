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

using CaptionCuePair = std::pair<std::vector<CaptionCue>, std::vector<CaptionCue>>;

// Brings the cues built for `before` to those of `next` where `next` only
// moved whole lines that keep their own times (stored lines, the track not
// synced; each line's start and end moved by one amount): each cue moves
// with its line, as a fresh build would place it. False, the cues left as
// they were, when anything else differs or the order of the cues would
// change: a fresh build is needed then.
bool moveCaptionCues(const CaptionTrack& before, const CaptionTrack& next, CaptionCuePair& cues);

// Whether the track's cues read the layout's placements: lines derived from
// the transcripts and synced lines do; stored lines that are not synced keep
// their own times.
bool captionCuesFollowPlacements(const CaptionTrack& track);

}  // namespace tandrel
