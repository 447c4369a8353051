#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transcribe/transcript_segment.h"

namespace tandrel {

// The pieces of the trimmed text between runs of white space.
std::vector<std::string> splitWords(std::string_view text);

// The words of the text with times inside [start, end] in proportion to
// their lengths (UTF-16 units): the first starts at start, the last ends at
// end, neighbours touch. No confidence; nothing for a blank text.
std::vector<TranscriptWord> spreadWordsOverSpan(std::string_view text, int64_t startMs,
                                                int64_t endMs);

}  // namespace tandrel
