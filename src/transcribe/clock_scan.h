#pragma once

#include <cstddef>
#include <string_view>

// Scanning helpers of the subtitle readers: the times in subtitle lines are
// found by these instead of a regular-expression engine (the lines come from
// user files).

namespace tandrel {

inline bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Whether count digits stand at pos.
inline bool digitsAt(std::string_view line, std::size_t pos, std::size_t count) {
  if (pos + count > line.size()) return false;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (!isAsciiDigit(line[i])) return false;
  }
  return true;
}

// The pieces of a clock "(\d{1,2}:)?(\d{1,2}):(\d{2})" at a position.
struct ClockPieces {
  std::size_t begin = 0;
  std::string_view hours;  // with its colon; empty when absent
  std::string_view minutes;
  std::string_view seconds;
  std::size_t end = 0;  // after the seconds
};

// Tries the clocks at pos in the order a backtracking engine would (hours
// before none, two digits before one) and gives each to `rest`, which
// returns the end of the whole match or 0 to refuse; the first accepted end
// is returned, 0 when none is.
template <class Rest>
std::size_t matchClockAt(std::string_view line, std::size_t pos, Rest&& rest) {
  for (std::size_t hours : {2, 1, 0}) {
    std::size_t minutesAt = pos;
    if (hours > 0) {
      if (!digitsAt(line, pos, hours) || pos + hours >= line.size() || line[pos + hours] != ':') {
        continue;
      }
      minutesAt = pos + hours + 1;
    }
    for (std::size_t minutes : {2, 1}) {
      const std::size_t colon = minutesAt + minutes;
      if (!digitsAt(line, minutesAt, minutes) || colon >= line.size() || line[colon] != ':' ||
          !digitsAt(line, colon + 1, 2)) {
        continue;
      }
      const ClockPieces pieces{pos, line.substr(pos, minutesAt - pos),
                               line.substr(minutesAt, minutes), line.substr(colon + 1, 2),
                               colon + 3};
      if (const std::size_t end = rest(pieces)) return end;
    }
  }
  return 0;
}

}  // namespace tandrel
