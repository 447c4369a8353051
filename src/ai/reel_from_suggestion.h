#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ai/reel_suggestion.h"
#include "core/db/row_records.h"
#include "timeline/overlay_items.h"
#include "transcribe/transcript.h"

namespace tandrel {

class ReelRepository;
class TranscriptRepository;

// The hook's words as a title over the first endMs of a reel: heavy white
// upper-case lettering with a yellow highlight, centred at 18 % of the
// height, popping in. A new id each call.
TextOverlay hookTextOverlay(const std::string& text, int64_t endMs);

// A new reel of the project titled like the suggestion, holding its segments
// and, when it has hook text, a composition with that text over the hook.
// Blocks: call it off the main loop and off the database worker. Returns the
// new reel's id.
std::string createReelFromSuggestion(const ReelRepository& repository, const std::string& projectId,
                                     const MediaAsset& asset, const ReelSuggestion& suggestion);

// The sources, in order, paired with their stored transcripts; a source
// without one is left out. Blocks like createReelFromSuggestion.
std::vector<std::pair<MediaAsset, Transcript>> selectedSourceTranscripts(
    const TranscriptRepository& repository, const std::vector<MediaAsset>& sources);

}  // namespace tandrel
