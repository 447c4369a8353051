#include "transcribe/word_index.h"

#include <algorithm>

#include "transcribe/transcript.h"

namespace tandrel {

WordIndex::WordIndex(const Transcript& transcript) {
  std::size_t count = 0;
  for (const auto& segment : transcript.segments) count += segment.words.size();
  words_.reserve(count);
  for (const auto& segment : transcript.segments) {
    words_.insert(words_.end(), segment.words.begin(), segment.words.end());
  }
}

int WordIndex::indexAt(int64_t timeMs) const {
  // Ends are exclusive: the first word ending after the time is the only
  // one that can hold it.
  auto it =
      std::upper_bound(words_.begin(), words_.end(), timeMs,
                       [](int64_t time, const TranscriptWord& word) { return time < word.end; });
  if (it == words_.end() || it->start > timeMs) return -1;
  return int(it - words_.begin());
}

}  // namespace tandrel
