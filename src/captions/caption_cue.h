#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "captions/caption_enums.h"
#include "captions/caption_style.h"
#include "captions/timed_word.h"

namespace tandrel {

// One timed caption for drawing and export. Never without words.
struct CaptionCue {
  std::vector<TimedWord> words{};
  std::optional<int64_t> start{};  // none: the first word's start
  std::optional<int64_t> end{};    // none: the last word's end
  // The stored line's id; none for lines derived on the fly.
  std::optional<std::string> lineId{};
  // The line's own look.
  std::optional<CaptionStyle> style{};
  std::optional<double> y{};
  std::optional<double> x{};
  std::optional<TextAnimation> animation{};
  std::string trackKey{};  // empty: the main lane

  bool operator==(const CaptionCue&) const = default;
};

// Gap under which a derived cue stays on screen until the next one starts.
inline constexpr int64_t kCueBridgeMs = 300;

int64_t cueStart(const CaptionCue& cue);
int64_t cueEnd(const CaptionCue& cue);
// Until when the cue is shown: a derived cue followed within 300 ms (or
// overlapped) by the next one stays until that one starts.
int64_t cueDisplayEnd(const CaptionCue& cue, const CaptionCue* next);

// The positions of the cues on screen at a time, in order, found one at a
// time while iterating. The cues must outlive the range.
class ActiveCueIndices {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::size_t*;
    using reference = std::size_t;

    Iterator(const ActiveCueIndices* range, std::size_t at);
    std::size_t operator*() const { return at_; }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    void skipInactive();
    const ActiveCueIndices* range_;
    std::size_t at_;
  };

  ActiveCueIndices(std::span<const CaptionCue> cues, int64_t timeMs)
      : cues_(cues), timeMs_(timeMs) {}
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, cues_.size()}; }

 private:
  std::span<const CaptionCue> cues_;
  int64_t timeMs_;
};

inline ActiveCueIndices activeCueIndices(std::span<const CaptionCue> cues, int64_t timeMs) {
  return {cues, timeMs};
}

// The cues of the main lane (empty track key), in order.
std::vector<CaptionCue> primaryTrackCues(std::span<const CaptionCue> cues);

}  // namespace tandrel
