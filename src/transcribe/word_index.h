#pragma once

#include <cstdint>
#include <vector>

#include "transcribe/transcript.h"

namespace tandrel {

// All words of a transcript in one flat list, segment after segment, for
// finding the word under a time and snapping times to word edges. Word ends
// are exclusive. Immutable.
class WordIndex {
 public:
  explicit WordIndex(const Transcript& transcript);
  explicit WordIndex(std::vector<TranscriptWord> words) : words_(std::move(words)) {}

  const std::vector<TranscriptWord>& words() const { return words_; }

  // The index of the word with start <= t < end, or -1.
  int indexAt(int64_t t) const;
  // An in point: the start of the word holding t, else the start of the
  // next word when it begins within 400 ms, else t.
  int64_t snapStart(int64_t t) const;
  // An out point: the end of the word holding t, else the end of the word
  // that ended within 400 ms before t, else t.
  int64_t snapEnd(int64_t t) const;

 private:
  // The first index whose word ends after t (words_.size() when none).
  size_t firstEndingAfter(int64_t t) const;

  std::vector<TranscriptWord> words_;
};

}  // namespace tandrel
