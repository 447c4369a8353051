#pragma once

#include <cstdint>
#include <vector>

#include "transcribe/transcript_segment.h"

namespace tandrel {

struct Transcript;

// Every word of a transcript in one flat list, segment after segment, in
// stored order (which producers keep in time order), for finding the word
// under a time and snapping times to word edges. Word ends are exclusive.
class WordIndex {
 public:
  WordIndex() = default;
  explicit WordIndex(const Transcript& transcript);
  explicit WordIndex(std::vector<TranscriptWord> words) : words_(std::move(words)) {}

  const std::vector<TranscriptWord>& words() const { return words_; }
  std::size_t size() const { return words_.size(); }

  // The index of the word with start <= timeMs < end, or -1 in a gap, before
  // the first word or after the last.
  int indexAt(int64_t timeMs) const;
  // An in point: the start of the word holding t, else the start of the
  // next word when it begins within 400 ms, else t.
  int64_t snapStart(int64_t t) const;
  // An out point: the end of the word holding t, else the end of the word
  // that ended within 400 ms before t, else t.
  int64_t snapEnd(int64_t t) const;

 private:
  // The first index whose word ends after t (size() when none).
  std::size_t firstEndingAfter(int64_t t) const;

  std::vector<TranscriptWord> words_;
};

}  // namespace tandrel
