#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tandrel {

// A word placed on the timeline.
struct TimedWord {
  int64_t start = 0;  // timeline ms
  int64_t end = 0;
  std::string text{};
  // Position of the placed segment in the layout's list (0 where none applies).
  std::size_t segmentIndex = 0;
  // Times of the word in the source media (ms).
  std::optional<int64_t> sourceStart{};
  std::optional<int64_t> sourceEnd{};

  bool operator==(const TimedWord&) const = default;
};

}  // namespace tandrel
