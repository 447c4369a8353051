#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace tandrel {

// A quiet stretch of source time in ms, end after start.
struct Silence {
  int64_t start = 0;
  int64_t end = 0;

  bool operator==(const Silence&) const = default;
};

// "Silence(1200-2450)".
std::string toText(const Silence& silence);
std::ostream& operator<<(std::ostream& out, const Silence& silence);

// The silences in FFmpeg's silencedetect lines ("silence_start: x" and
// "silence_end: y" anywhere in a line, seconds relative to the span), in
// source time: a second start before an end replaces the first, an end
// without a start is ignored, and a start still open at the end runs to the
// end of the span. Starts are clamped to 0 and above. Throws ProcessFailure
// (details "Invalid double") for a matched number that is not a number.
std::vector<Silence> parseSilences(const std::vector<std::string>& lines, int64_t spanStartMs,
                                   int64_t spanLengthMs);

}  // namespace tandrel
