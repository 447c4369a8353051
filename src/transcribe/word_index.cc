#include "transcribe/word_index.h"

#include <algorithm>

namespace tandrel {
namespace {

constexpr int64_t kSnapReachMs = 400;

}  // namespace

WordIndex::WordIndex(const Transcript& transcript) {
  for (const auto& segment : transcript.segments) {
    for (const auto& word : segment.words) words_.push_back(word);
  }
}

size_t WordIndex::firstEndingAfter(int64_t t) const {
  auto it = std::partition_point(words_.begin(), words_.end(),
                                 [t](const TranscriptWord& word) { return word.end <= t; });
  return static_cast<size_t>(it - words_.begin());
}

int WordIndex::indexAt(int64_t t) const {
  size_t index = firstEndingAfter(t);
  if (index < words_.size() && words_[index].start <= t && t < words_[index].end) {
    return static_cast<int>(index);
  }
  return -1;
}

int64_t WordIndex::snapStart(int64_t t) const {
  size_t index = firstEndingAfter(t);
  if (index >= words_.size()) return t;
  const auto& word = words_[index];
  if (word.start <= t) return word.start;
  return word.start - t <= kSnapReachMs ? word.start : t;
}

int64_t WordIndex::snapEnd(int64_t t) const {
  size_t index = firstEndingAfter(t);
  if (index < words_.size() && words_[index].start <= t) return words_[index].end;
  if (index == 0) return t;
  const auto& previous = words_[index - 1];
  return t - previous.end <= kSnapReachMs ? previous.end : t;
}

}  // namespace tandrel
