#pragma once

#include <span>
#include <string>

#include "transcribe/srt_timestamp.h"

namespace tandrel {

struct CaptionCue;

// Numbered blocks, one per cue, each ending with a blank line; the words as
// they are. Empty for no cues.
std::string writeSrt(std::span<const CaptionCue> cues);

}  // namespace tandrel
