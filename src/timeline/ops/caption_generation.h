#pragma once

#include <optional>
#include <string>

namespace tandrel {

class TimelineController;

// Rebuilds the main lane's lines from the transcripts (lines of extra lanes
// stay, and then mark the track edited) and switches captions on. False,
// committing nothing, without transcripts; else whether lines were built.
bool regenerateCaptions(TimelineController& controller, std::optional<int> wordsPerLine = {},
                        std::optional<std::string> key = std::nullopt);

// Adds lines for the placed segments whose transcribed speech no line
// covers yet, under fresh "cap" ids; the number added.
int addCaptionsForUncoveredSegments(TimelineController& controller);

// Generates lines when there are none, else fills uncovered segments and
// switches captions on.
bool ensureCaptions(TimelineController& controller);

// ensureCaptions, then selects the captions; the number of lines added.
int generateCaptions(TimelineController& controller);

}  // namespace tandrel
