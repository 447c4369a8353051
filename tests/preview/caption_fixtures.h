#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "captions/caption_cue.h"

namespace tandrel::testing {

// A cue of (start, end, text) words.
inline CaptionCue cueOf(const std::vector<std::tuple<int64_t, int64_t, std::string>>& words) {
  CaptionCue cue;
  for (const auto& [s, e, t] : words) cue.words.push_back({s, e, t});
  return cue;
}

}  // namespace tandrel::testing
