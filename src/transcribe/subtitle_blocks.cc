/*
 * Splits subtitle text into timed blocks without a regular-expression engine. SubtitleBlockReader
 * normalizes the line ends once, and next then moves from one timing line to the following one,
 * gathering text until isCueBreak stops it. A timing line is found through its arrow: the start
 * time is read backwards from it and the end time forwards. The matches hold views into the line,
 * so the line's text must outlive them.
 */
#include "transcribe/subtitle_blocks.h"

#include "core/trim_white_space.h"
#include "transcribe/clock_scan.h"

namespace tandrel {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips anything that is not a digit, so an hours group with its colon, such as "01:", gives 1,
// and an empty one gives 0.
int digitsValue(std::string_view digits) {
  int value = 0;
  for (char c : digits) {
    if (isAsciiDigit(c)) value = value * 10 + (c - '0');
  }
  return value;
}

// The end time at pos: "(\d{1,2}:)?(\d{1,2}):(\d{2})[.,](\d{1,3})" in the
// order a backtracking engine tries it (hours before none, two digits
// before one). Fills groups 5 to 8 and returns the end of the match.
std::optional<std::size_t> matchEndTime(std::string_view line, std::size_t pos,
                                        CueTimingMatch& match) {
  const std::size_t end = matchClockAt(line, pos, [&](const ClockPieces& clock) -> std::size_t {
    const std::size_t separator = clock.end;
    if (separator >= line.size() || (line[separator] != '.' && line[separator] != ',')) return 0;
    std::size_t fractionEnd = separator + 1;
    // Stops after three digits, so ".1234" matches as 123 and the rest is ignored. A start time
    // with four fraction digits is refused instead.
    while (fractionEnd < line.size() && fractionEnd - separator - 1 < 3 &&
           isAsciiDigit(line[fractionEnd])) {
      ++fractionEnd;
    }
    // Returning 0 sends matchClockAt on to its next way of splitting the clock.
    if (fractionEnd == separator + 1) return 0;
    // The groups are written only after the last refusal, so a rejected split leaves nothing
    // behind.
    if (clock.hours.empty()) {
      match.groups[5].reset();
    } else {
      match.groups[5] = clock.hours;
    }
    match.groups[6] = clock.minutes;
    match.groups[7] = clock.seconds;
    match.groups[8] = line.substr(separator + 1, fractionEnd - separator - 1);
    return fractionEnd;
  });
  if (end == 0) return std::nullopt;
  return end;
}

// The start time that ends (before white space) at the arrow: its groups 1
// to 4 and the match's start. The leftmost start is the one with the most
// digits, since every piece is bounded by its separators.
std::optional<std::size_t> matchStartTime(std::string_view line, std::size_t arrow,
                                          CueTimingMatch& match) {
  std::size_t k = arrow;
  while (k > 0 && isSpace(line[k - 1])) --k;
  std::size_t fractionAt = k;
  // Four digits are enough to refuse a fraction; a long run is not walked.
  while (fractionAt > 0 && k - fractionAt < 4 && isAsciiDigit(line[fractionAt - 1])) --fractionAt;
  const std::size_t fractionLength = k - fractionAt;
  if (fractionLength < 1 || fractionLength > 3) return std::nullopt;
  if (fractionAt < 5) return std::nullopt;  // at least "M:SS" and the separator
  const char separator = line[fractionAt - 1];
  if (separator != '.' && separator != ',') return std::nullopt;
  // Two digits and the separator stand before the fraction. In "00:01:02,500 -->" the fraction
  // starts at 9, the seconds at 6, the minutes at 3 and the hours at 0.
  const std::size_t secondsAt = fractionAt - 3;
  if (!digitsAt(line, secondsAt, 2) || secondsAt == 0 || line[secondsAt - 1] != ':') {
    return std::nullopt;
  }
  const std::size_t colon = secondsAt - 1;
  std::size_t minutesAt = colon;
  while (minutesAt > 0 && colon - minutesAt < 2 && isAsciiDigit(line[minutesAt - 1])) --minutesAt;
  if (minutesAt == colon) return std::nullopt;
  std::size_t start = minutesAt;
  match.groups[1].reset();
  // Hours count only with a digit before their colon; otherwise the match starts at the minutes.
  if (minutesAt >= 2 && line[minutesAt - 1] == ':' && isAsciiDigit(line[minutesAt - 2])) {
    const std::size_t hoursColon = minutesAt - 1;
    std::size_t hoursAt = hoursColon;
    while (hoursAt > 0 && hoursColon - hoursAt < 2 && isAsciiDigit(line[hoursAt - 1])) --hoursAt;
    match.groups[1] = line.substr(hoursAt, hoursColon - hoursAt + 1);
    start = hoursAt;
  }
  match.groups[2] = line.substr(minutesAt, colon - minutesAt);
  match.groups[3] = line.substr(secondsAt, 2);
  match.groups[4] = line.substr(fractionAt, fractionLength);
  return start;
}

bool hasCueTiming(std::string_view line) { return findCueTiming(line).has_value(); }

bool isAllDigits(std::string_view line) {
  const std::string trimmed = trimWhiteSpace(line);
  if (trimmed.empty()) return false;
  for (char c : trimmed) {
    if (!isAsciiDigit(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<CueTimingMatch> findCueTiming(std::string_view line) {
  std::size_t from = 0;
  while (true) {
    const std::size_t arrow = line.find("-->", from);
    if (arrow == std::string_view::npos) return std::nullopt;
    // An arrow without valid times on both sides does not end the search, as a later one in the
    // same line may have them.
    from = arrow + 1;
    CueTimingMatch match;
    const auto start = matchStartTime(line, arrow, match);
    if (!start) continue;
    std::size_t pos = arrow + 3;
    while (pos < line.size() && isSpace(line[pos])) ++pos;
    const auto end = matchEndTime(line, pos, match);
    if (!end) continue;
    match.groups[0] = line.substr(*start, *end - *start);
    return match;
  }
}

// firstGroup is 1 for the start time and 5 for the end time. Missing hours count as 0.
int64_t parseCueTime(const CueTimingMatch& match, int firstGroup) {
  const auto group = [&](int index) {
    return match.groups.at(static_cast<std::size_t>(index)).value_or(std::string_view{});
  };
  std::string fraction(group(firstGroup + 3));
  // Pads on the right because the digits are a decimal fraction: "5" means 500 ms and "05" means
  // 50 ms, so "1:02,5" gives 62500.
  fraction.resize(3, '0');
  return int64_t{digitsValue(group(firstGroup))} * 3600000 +
         int64_t{digitsValue(group(firstGroup + 1))} * 60000 +
         int64_t{digitsValue(group(firstGroup + 2))} * 1000 + digitsValue(fraction);
}

bool isBlankLine(std::string_view line) {
  for (char c : line) {
    // The first byte outside ASCII leaves the decision to trimWhiteSpace.
    if (static_cast<unsigned char>(c) >= 0x80) return trimWhiteSpace(line).empty();
    if (!isSpace(c)) return false;
  }
  return true;
}

// An empty line ends a cue at once. A line of mere white space does so only before the end of the
// text, another blank line, or the start of a new cue.
bool isCueBreak(const std::vector<std::string_view>& lines, std::size_t index) {
  const std::string_view line = lines[index];
  if (line.empty()) return true;
  if (hasCueTiming(line)) return true;
  if (!isBlankLine(line)) return false;
  if (index + 1 >= lines.size()) return true;
  const std::string_view next = lines[index + 1];
  if (isBlankLine(next) || hasCueTiming(next)) return true;
  // A number directly above a timing line is the next cue's counter, not text.
  if (isAllDigits(next) && index + 2 < lines.size()) return hasCueTiming(lines[index + 2]);
  return false;
}

// Turns both "\r\n" and a lone "\r" into "\n". The lines are views into the normalized copy, which
// sits behind a pointer so that moving the reader does not invalidate them.
SubtitleBlockReader::SubtitleBlockReader(std::string_view text)
    : text_(std::make_unique<std::string>()) {
  std::string& normalized = *text_;
  normalized.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      normalized += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      normalized += text[i];
    }
  }
  const std::string_view all = normalized;
  std::size_t from = 0;
  while (true) {
    const std::size_t feed = all.find('\n', from);
    if (feed == std::string_view::npos) {
      // The rest after the last line feed is kept even when empty, so lines_ has at least one
      // entry.
      lines_.push_back(all.substr(from));
      break;
    }
    lines_.push_back(all.substr(from, feed - from));
    from = feed + 1;
  }
}

std::optional<SubtitleBlock> SubtitleBlockReader::next() {
  while (index_ < lines_.size()) {
    const auto timing = findCueTiming(lines_[index_]);
    if (!timing) {
      // Counters, headers and stray text before a timing line are passed over.
      ++index_;
      continue;
    }
    SubtitleBlock block{parseCueTime(*timing, 1), parseCueTime(*timing, 5), {}};
    std::size_t j = index_ + 1;
    while (j < lines_.size() && !isCueBreak(lines_, j)) block.lines.emplace_back(lines_[j++]);
    const bool stoppedAtTiming = j < lines_.size() && hasCueTiming(lines_[j]);
    // Without a blank line between cues, the next cue's counter was gathered as text. For "Hello",
    // "2" and then a timing line, "2" is dropped.
    if (stoppedAtTiming && !block.lines.empty() && isAllDigits(block.lines.back())) {
      block.lines.pop_back();
    }
    // Resumes at the line that stopped the text, since it may be the next cue's timing line.
    index_ = j;
    // A cue that does not end after its start is dropped, and the search goes on.
    if (block.start < block.end) return block;
  }
  return std::nullopt;
}

SubtitleBlockReader parseSrt(std::string_view text) { return SubtitleBlockReader(text); }

}  // namespace tandrel
