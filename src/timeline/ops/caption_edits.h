#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "timeline/selected_item.h"

namespace tandrel {

class TimelineController;
struct CaptionLine;

// Splits the line at a timeline time into two lines of at least 100 ms; the
// second takes the new id. False, committing nothing, when the line is not
// laid out or a part would be shorter.
bool splitCaptionLineAt(TimelineController& controller, const std::string& lineId, int64_t timeMs,
                        const std::string& newId);

// Makes a text overlay of the line with its look and span, on the given text
// track or a new one, removes the line, commits with the key and selects the
// text. None, committing nothing, without the line or when the given text
// track is locked or busy over the span.
std::optional<SelectedItem> captionLineToText(TimelineController& controller,
                                              const std::string& lineId,
                                              std::optional<std::string> key,
                                              const std::optional<std::string>& trackId);

// Moves the line to a caption lane (none: a new lane). False when there is
// no such line or it is on that lane already.
bool moveCaptionLineToTrack(TimelineController& controller, const std::string& lineId,
                            const std::optional<std::string>& laneKey,
                            std::optional<std::string> key);

// Puts each line of the map in place of the line with its id, marks the
// track edited and commits with the key.
void updateCaptionLines(TimelineController& controller,
                        const std::map<std::string, CaptionLine>& lines,
                        std::optional<std::string> key);

// Moves the line to start at the time (not before 0), keeping its length.
bool moveCaptionLine(TimelineController& controller, const std::string& lineId, int64_t startMs,
                     std::optional<std::string> key);

// Text overlays of four words each, spread over [start, start + duration]
// in the caption track's look, on the default text track; one commit.
void addTextsFromWords(TimelineController& controller, int64_t startMs, int64_t durationMs,
                       const std::string& text);

}  // namespace tandrel
