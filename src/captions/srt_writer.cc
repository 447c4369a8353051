/*
 * Builds SRT text in one pass, numbering blocks from 1 by position and joining a cue's words with
 * single spaces.
 */
#include "captions/srt_writer.h"

#include "captions/caption_cue.h"

namespace tandrel {

std::string writeSrt(std::span<const CaptionCue> cues) {
  std::string text;
  for (std::size_t i = 0; i < cues.size(); ++i) {
    // The displayed end is worked out with the following cue; the last cue passes null.
    const CaptionCue* next = i + 1 < cues.size() ? &cues[i + 1] : nullptr;
    text += std::to_string(i + 1);
    text += '\n';
    text += srtTimestamp(cueStart(cues[i]));
    text += " --> ";
    text += srtTimestamp(cueDisplayEnd(cues[i], next));
    text += '\n';
    bool first = true;
    for (const TimedWord& word : cues[i].words) {
      if (!first) text += ' ';
      first = false;
      text += word.text;
    }
    text += "\n\n";
  }
  return text;
}

}  // namespace tandrel
