#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "captions/caption_line.h"

namespace tandrel {

// Words (times relative to their line) split at an offset d: those starting
// before d (ends limited to d) and those from d on (shifted by −d). When one
// side would be empty, every word goes to both sides, limited to each.
std::pair<SharedList<CaptionWord>, SharedList<CaptionWord>> splitCaptionWords(
    const SharedList<CaptionWord>& words, int64_t offsetMs);

// A line cut at a timeline time: the first keeps its id and ends there, the
// second starts there under the new id with its start offset cleared.
std::pair<CaptionLine, CaptionLine> splitCaptionLine(const CaptionLine& line, int64_t cutMs,
                                                     std::string newId);

}  // namespace tandrel
