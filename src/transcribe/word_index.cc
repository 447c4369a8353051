/*
 * Flattens a transcript's segments into one word list and finds words by time with a binary
 * search. The three lookups all start from firstEndingAfter, which needs word ends that don't
 * decrease along the list.
 */
#include "transcribe/word_index.h"

#include <algorithm>

#include "transcribe/transcript.h"

namespace tandrel {
namespace {

constexpr int64_t kSnapReachMs = 400;

}  // namespace

WordIndex::WordIndex(const Transcript& transcript) {
  std::size_t count = 0;
  for (const auto& segment : transcript.segments) count += segment.words.size();
  words_.reserve(count);
  for (const auto& segment : transcript.segments) {
    words_.insert(words_.end(), segment.words.begin(), segment.words.end());
  }
}

// A word ending exactly at t counts as over: with ends 100 and 200, t = 100 gives index 1.
std::size_t WordIndex::firstEndingAfter(int64_t t) const {
  auto it = std::partition_point(words_.begin(), words_.end(),
                                 [t](const TranscriptWord& word) { return word.end <= t; });
  return static_cast<std::size_t>(it - words_.begin());
}

int WordIndex::indexAt(int64_t timeMs) const {
  // Ends are exclusive: the first word ending after the time is the only
  // one that can hold it.
  const std::size_t index = firstEndingAfter(timeMs);
  if (index >= words_.size() || words_[index].start > timeMs) return -1;
  return static_cast<int>(index);
}

int64_t WordIndex::snapStart(int64_t t) const {
  const std::size_t index = firstEndingAfter(t);
  if (index >= words_.size()) return t;
  const auto& word = words_[index];
  if (word.start <= t) return word.start;
  // The reach is inclusive: for t = 1000 a start at 1400 is taken, one at 1401 is not.
  return word.start - t <= kSnapReachMs ? word.start : t;
}

int64_t WordIndex::snapEnd(int64_t t) const {
  const std::size_t index = firstEndingAfter(t);
  if (index < words_.size() && words_[index].start <= t) return words_[index].end;
  if (index == 0) return t;
  const auto& previous = words_[index - 1];
  // This also serves a t past the last word, where index is size() and index - 1 is the last word.
  return t - previous.end <= kSnapReachMs ? previous.end : t;
}

}  // namespace tandrel
