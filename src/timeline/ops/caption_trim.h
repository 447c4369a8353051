#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tandrel {

class TimelineController;
struct CaptionLine;

// The line with one edge moved to a time: a start stays within 0 .. end − 100
// and the words keep their times on the timeline; an end stays at least
// 100 ms after the start. Words (and translated words) are kept within the
// new length.
CaptionLine trimmedCaptionLine(const CaptionLine& line, bool atStart, int64_t timeMs);

// Moves the start (atStart) or the end of a caption line, as laid out on the
// timeline, to a time (trimmedCaptionLine) and commits with the key. False,
// committing nothing, when there is no such line.
bool trimCaptionLine(TimelineController& controller, const std::string& lineId, bool atStart,
                     int64_t timeMs, const std::optional<std::string>& key = std::nullopt);

}  // namespace tandrel
