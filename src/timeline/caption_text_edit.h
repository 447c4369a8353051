#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "captions/caption_line.h"

namespace tandrel {

// A line starting to follow its speech: no start offset or shift, the end
// offset keeping its end past its last word with source times. Unchanged
// when it cannot follow its speech.
CaptionLine syncCaptionLine(const CaptionLine& line);

// The words of an edited text: pieces between blanks, long runs of wide
// script (Chinese, Japanese, Korean) cut into chunks of about six.
std::vector<std::string> splitCaptionText(std::string_view text);

// The span [from, to] tiled over the pieces by weight (code points + 2).
std::vector<std::pair<int64_t, int64_t>> spreadWordTimes(const std::vector<std::string>& pieces,
                                                         int64_t from, int64_t to);

// The line with its words (or translated words) made from a text: equal
// counts keep each word's timing, others share the old span by length. None
// for an empty text on the words; an empty text clears translated words.
std::optional<CaptionLine> captionLineWithText(const CaptionLine& line, std::string_view text,
                                               bool translated);

}  // namespace tandrel
