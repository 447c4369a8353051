#pragma once

#include <cstdint>
#include <vector>

#include "transcribe/transcript_segment.h"

namespace tandrel {

struct Transcript;

// Every word of a transcript in one flat list, segment after segment, in
// stored order (which producers keep in time order).
class WordIndex {
 public:
  WordIndex() = default;
  explicit WordIndex(const Transcript& transcript);

  const std::vector<TranscriptWord>& words() const { return words_; }
  std::size_t size() const { return words_.size(); }

  // The index of the word with start <= timeMs < end, or -1 in a gap, before
  // the first word or after the last.
  int indexAt(int64_t timeMs) const;

 private:
  std::vector<TranscriptWord> words_;
};

}  // namespace tandrel
