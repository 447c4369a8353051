#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// A match of the cue timing
// "(\d{1,2}:)?(\d{1,2}):(\d{2})[.,](\d{1,3})\s*-->\s*(\d{1,2}:)?(\d{1,2}):(\d{2})[.,](\d{1,3})",
// searched anywhere in a line. Groups 1 to 4 are the start (hours with
// their colon, minutes, seconds, fraction), 5 to 8 the end; group 0 is the
// whole match. Views into the searched line.
struct CueTimingMatch {
  std::array<std::optional<std::string_view>, 9> groups;
};

// The leftmost match in the line, found by a linear scanner (lines come from
// user files: no backtracking engine, no recursion on long lines).
std::optional<CueTimingMatch> findCueTiming(std::string_view line);

// Milliseconds of the time whose groups start at firstGroup (1 for the
// start, 5 for the end); the fraction is padded on the right to three
// digits, so ",5" is 500 ms and ",05" is 50 ms.
int64_t parseCueTime(const CueTimingMatch& match, int firstGroup);

// Whether lines[index] ends the current cue's text: an empty line, a timing
// line, or a line of only white space followed by the end, an empty line, a
// timing line, or a number line before a timing line.
bool isCueBreak(const std::vector<std::string_view>& lines, std::size_t index);

// One timed block of an SRT or WebVTT text; its lines as they stand.
struct SubtitleBlock {
  int64_t start = 0;
  int64_t end = 0;
  std::vector<std::string> lines;

  bool operator==(const SubtitleBlock&) const = default;
};

// The blocks of a subtitle text, read one at a time. CR LF and lone CR end
// lines like LF. Lines before a timing line (numbers, a WebVTT header,
// notes) fall away; a number line that ends a block's text right before the
// next timing line is that next block's number and is dropped; blocks whose
// end is not after their start are skipped. Never fails.
class SubtitleBlockReader {
 public:
  explicit SubtitleBlockReader(std::string_view text);

  std::optional<SubtitleBlock> next();

 private:
  // On the heap so the line views stay valid when the reader moves.
  std::unique_ptr<std::string> text_;
  std::vector<std::string_view> lines_;
  std::size_t index_ = 0;
};

// The blocks of the text, lazily (see SubtitleBlockReader).
SubtitleBlockReader parseSrt(std::string_view text);

// Whether the line has only white space (or nothing).
bool isBlankLine(std::string_view line);

}  // namespace tandrel
