/*
 * Works out when a caption is on screen, from its own times where set and from its words
 * otherwise, and walks a cue list for the ones showing at a given time.
 */
#include "captions/caption_cue.h"

namespace tandrel {

int64_t cueStart(const CaptionCue& cue) { return cue.start ? *cue.start : cue.words.front().start; }

int64_t cueEnd(const CaptionCue& cue) { return cue.end ? *cue.end : cue.words.back().end; }

int64_t cueDisplayEnd(const CaptionCue& cue, const CaptionCue* next) {
  const int64_t end = cueEnd(cue);
  if (!cue.lineId && next) {
    const int64_t nextStart = cueStart(*next);
    // An overlap makes the gap negative and takes this branch too. An end of 1000 with the next
    // start at 1250 gives 1250; with 1300 it stays 1000.
    if (nextStart - end < kCueBridgeMs) return nextStart;
  }
  return end;
}

ActiveCueIndices::Iterator::Iterator(const ActiveCueIndices* range, std::size_t at)
    : range_(range), at_(at) {
  // Moves to the first active cue at once, so begin equals end when none is showing.
  skipInactive();
}

ActiveCueIndices::Iterator& ActiveCueIndices::Iterator::operator++() {
  ++at_;
  skipInactive();
  return *this;
}

void ActiveCueIndices::Iterator::skipInactive() {
  const auto cues = range_->cues_;
  const int64_t t = range_->timeMs_;
  for (; at_ < cues.size(); ++at_) {
    const CaptionCue* next = at_ + 1 < cues.size() ? &cues[at_ + 1] : nullptr;
    if (cueStart(cues[at_]) <= t && t < cueDisplayEnd(cues[at_], next)) return;
  }
}

std::vector<CaptionCue> primaryTrackCues(std::span<const CaptionCue> cues) {
  std::vector<CaptionCue> primary;
  for (const CaptionCue& cue : cues) {
    if (cue.trackKey.empty()) primary.push_back(cue);
  }
  return primary;
}

}  // namespace tandrel
