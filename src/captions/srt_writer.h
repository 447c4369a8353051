#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tandrel {

struct CaptionCue;

// HH:MM:SS + separator + mmm; hours keep all their digits past 99.
std::string formatSrtTimestamp(int64_t ms, std::string_view separator);
// The SRT form, with a comma before the milliseconds.
std::string srtTimestamp(int64_t ms);

// Numbered blocks, one per cue, each ending with a blank line; the words as
// they are. Empty for no cues.
std::string writeSrt(std::span<const CaptionCue> cues);

}  // namespace tandrel
