#include "captions/srt_writer.h"

#include <cstdio>

#include "captions/caption_cue.h"

namespace tandrel {

std::string formatSrtTimestamp(int64_t ms, std::string_view separator) {
  char clock[48];
  std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60));
  char millis[8];
  std::snprintf(millis, sizeof millis, "%03lld", static_cast<long long>(ms % 1000));
  std::string text = clock;
  text += separator;
  text += millis;
  return text;
}

std::string srtTimestamp(int64_t ms) { return formatSrtTimestamp(ms, ","); }

std::string writeSrt(std::span<const CaptionCue> cues) {
  std::string text;
  for (std::size_t i = 0; i < cues.size(); ++i) {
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
