/*
 * Turns the text of an SRT or WebVTT file into a Transcript of segments with timed words.
 * readUtf8TextFile loads and checks the text; parseSubtitleFile picks the format with isVtt and
 * hands over to parseSrtCues or parseVttCues. Both draw timed blocks from the same block reader,
 * strip markup with cleanCueText and share out the time with spreadWordsOverSpan. The WebVTT path
 * also follows inline timestamps and remembers the previous line to undo rolling captions. No
 * state outlives a call.
 */
#include "transcribe/subtitle_import.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/app_failure.h"
#include "core/formatting.h"
#include "l10n/current_texts.h"
#include "transcribe/clock_scan.h"
#include "transcribe/subtitle_blocks.h"
#include "transcribe/transcript_words.h"

namespace tandrel {
namespace {

// The largest subtitle file read. Ten hours of dense speech make an SRT of
// about 6 MB and a word-timed WebVTT of about the same; this leaves room and
// keeps the transcript built from it (and its JSON) well under 1 GB.
constexpr size_t kMaxSubtitleFileBytes = size_t{8} << 20;

// An inline timestamp "<(\d{1,2}:)?\d{1,2}:\d{2}\.\d{3}>" found by a
// scanner; the time is the text between the angle brackets.
struct InlineTimestamp {
  // begin is the opening bracket and end is one past the closing one, so a caller can cut the text
  // before the stamp and go on right after it.
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string_view time;
};

// The length of the timestamp body at pos up to its closing bracket, or 0.
std::size_t inlineTimestampAt(std::string_view line, std::size_t pos) {
  // The callback gets a clock without its fraction and accepts it when a dot, three digits and ">"
  // follow. A real closing position is at least 4, so 0 is free to mean no match.
  const std::size_t end = matchClockAt(line, pos, [&](const ClockPieces& clock) -> std::size_t {
    const std::size_t dot = clock.end;
    const std::size_t close = dot + 4;
    if (dot >= line.size() || line[dot] != '.' || !digitsAt(line, dot + 1, 3) ||
        close >= line.size() || line[close] != '>') {
      return 0;
    }
    return close;
  });
  return end == 0 ? 0 : end - pos;
}

std::optional<InlineTimestamp> findInlineTimestamp(std::string_view line, std::size_t from) {
  while (true) {
    const std::size_t open = line.find('<', from);
    if (open == std::string_view::npos) return std::nullopt;
    if (const std::size_t length = inlineTimestampAt(line, open + 1)) {
      // The 2 stands for the two brackets: in "<01:02.500>" open is 0 and length 9, so end is 11.
      return InlineTimestamp{open, open + length + 2, line.substr(open + 1, length)};
    }
    // Going on one past the bracket, not past the next ">", still finds a stamp right after a
    // stray "<".
    from = open + 1;
  }
}

bool isAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The length of the (Unicode) white space character at p, or 0.
std::size_t whiteSpaceAt(const char* p, const char* end) {
  // Reads *p at once, so callers must pass p before end.
  if (static_cast<unsigned char>(*p) < 0x80) return isAsciiSpace(*p) ? 1 : 0;
  const gunichar c = g_utf8_get_char_validated(p, end - p);
  // GLib gives -1 for an invalid sequence and -2 for one cut off by the end; both count as text,
  // not as space.
  if (c == gunichar(-1) || c == gunichar(-2)) return 0;
  // U+FEFF is a format character that g_unichar_isspace does not accept, so it is named here.
  return g_unichar_isspace(c) || c == 0xFEFF ? std::size_t(g_utf8_next_char(p) - p) : 0;
}

// Runs of (Unicode) white space become one blank; leading and trailing ones
// go.
std::string collapseWhiteSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingBlank = false;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const std::size_t spaceLength = whiteSpaceAt(p, end);
    const bool space = spaceLength > 0;
    // Text moves on one byte at a time. Inside a multi-byte character the next call starts on a
    // continuation byte, which is invalid as a start and so is copied like any other text.
    const char* next = space ? p + spaceLength : p + 1;
    if (space) {
      // The blank is written when the next text arrives, so a trailing run leaves nothing, and the
      // check for an empty result drops a leading run: "  a \n b " becomes "a b".
      pendingBlank = !out.empty();
    } else {
      if (pendingBlank) out += ' ';
      pendingBlank = false;
      out.append(p, next);
    }
    p = next;
  }
  return out;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (text.find(from) == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t found = text.find(from, pos);
    if (found == std::string::npos) break;
    out.append(text, pos, found - pos);
    out += to;
    // The search resumes after the replaced part, so inserted text is not scanned again. from must
    // not be empty, or pos would never advance.
    pos = found + from.size();
  }
  out.append(text, pos);
  text = std::move(out);
}

std::string joinWithBlanks(const std::vector<std::string>& lines) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += lines[i];
  }
  return joined;
}

TranscriptSegment segmentOf(int64_t start, int64_t end, std::vector<TranscriptWord> words) {
  return TranscriptSegment{start, end, SharedList<TranscriptWord>(std::move(words))};
}

// The name decides first; other names depend on the first text after white space, so a WebVTT text
// named ".srt" is still read as WebVTT.
bool isVtt(std::string_view text, std::string_view fileName) {
  std::string lower(fileName);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  if (lower.ends_with(".vtt")) return true;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const std::size_t spaceLength = whiteSpaceAt(p, end);
    if (spaceLength == 0) break;
    p += spaceLength;
  }
  return std::string_view(p, std::size_t(end - p)).starts_with("WEBVTT");
}

}  // namespace

std::string cleanCueText(std::string_view text) {
  std::string untagged;
  untagged.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('<', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('>', open + 1);
    // A "<" without a later ">" is no tag: the loop ends and the rest is kept, so "2 < 3" stays
    // whole.
    if (close == std::string_view::npos) break;
    untagged.append(text.substr(pos, open - pos));
    pos = close + 1;
  }
  untagged.append(text.substr(std::min(pos, text.size())));
  replaceAll(untagged, "&amp;", "&");
  replaceAll(untagged, "&lt;", "<");
  replaceAll(untagged, "&gt;", ">");
  replaceAll(untagged, "&nbsp;", " ");
  // Collapsing comes last so that gaps left by tags and the blanks from "&nbsp;" merge with their
  // neighbours.
  return collapseWhiteSpace(untagged);
}

// Splits at the colons and reads the parts from the right, since hours may be absent: "01:02.500"
// gives 60000 + 2000 + 500 = 62500. The fraction is taken as a whole number of milliseconds
// without padding, which is right for the three digits findInlineTimestamp insists on.
int64_t parseInlineTimestamp(std::string_view time) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t colon = time.find(':', from);
    parts.push_back(time.substr(from, colon == std::string_view::npos ? colon : colon - from));
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  const auto number = [](std::string_view digits) {
    int64_t value = 0;
    for (char c : digits) {
      if (isAsciiDigit(c)) value = value * 10 + (c - '0');
    }
    return value;
  };
  const std::string_view last = parts.back();
  const std::size_t dot = last.find('.');
  const int64_t hours = parts.size() == 3 ? number(parts[0]) : 0;
  const int64_t minutes = parts.size() >= 2 ? number(parts[parts.size() - 2]) : 0;
  const int64_t seconds = number(last.substr(0, dot));
  const int64_t millis = dot == std::string_view::npos ? 0 : number(last.substr(dot + 1));
  return hours * 3600000 + minutes * 60000 + seconds * 1000 + millis;
}

std::vector<TranscriptWord> parseTimedCueLine(std::string_view line, int64_t cueStart,
                                              int64_t cueEnd) {
  // times[j] is the start of pieces[j]. Each stamp adds the piece before it and the time of the
  // one after it, and the last piece evens the counts, so both lists end up equally long.
  std::vector<int64_t> times{cueStart};
  std::vector<std::string_view> pieces;
  std::size_t position = 0;
  while (const auto stamp = findInlineTimestamp(line, position)) {
    pieces.push_back(line.substr(position, stamp->begin - position));
    times.push_back(parseInlineTimestamp(stamp->time));
    position = stamp->end;
  }
  pieces.push_back(line.substr(position));
  std::vector<TranscriptWord> words;
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    const std::string text = cleanCueText(pieces[j]);
    if (text.empty()) continue;
    // In a cue from 1000 to 3000, "Hi <00:02.000>there" gives "Hi" 1000 to 2000 and "there" 2000
    // to 3000.
    const int64_t end = j + 1 < times.size() ? times[j + 1] : cueEnd;
    for (auto& word : spreadWordsOverSpan(text, times[j], end)) words.push_back(std::move(word));
  }
  return words;
}

std::vector<TranscriptSegment> parseSrtCues(std::string_view text) {
  std::vector<TranscriptSegment> segments;
  auto reader = parseSrt(text);
  while (auto block = reader.next()) {
    // The lines are joined before cleaning, so a tag that runs over a line break is still removed
    // whole.
    const std::string cueText = cleanCueText(joinWithBlanks(block->lines));
    if (cueText.empty()) continue;
    segments.push_back(segmentOf(block->start, block->end,
                                 spreadWordsOverSpan(cueText, block->start, block->end)));
  }
  return segments;
}

std::vector<TranscriptSegment> parseVttCues(std::string_view text) {
  std::vector<TranscriptSegment> segments;
  // The cleaned last line of the latest segment made. Skipped cues leave it as it is, so the
  // comparison reaches back past them.
  std::optional<std::string> previousLine;
  auto reader = parseSrt(text);
  while (auto block = reader.next()) {
    // One line with an inline timestamp makes the whole cue word-timed, and its lines without
    // stamps are then left out.
    std::vector<std::string_view> timed;
    for (const auto& line : block->lines) {
      if (findInlineTimestamp(line, 0)) timed.emplace_back(line);
    }
    if (timed.empty()) {
      // Cleaned line by line, unlike SRT, because repeats are compared per line.
      std::vector<std::string> lines;
      for (const auto& line : block->lines) {
        auto cleaned = cleanCueText(line);
        if (!cleaned.empty()) lines.push_back(std::move(cleaned));
      }
      // Only leading repeats go: after "hello there", a cue of "hello there" and "how are you"
      // keeps just the second line. A cue with nothing new makes no segment.
      std::size_t first = 0;
      while (first < lines.size() && previousLine && lines[first] == *previousLine) ++first;
      lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
      if (lines.empty()) continue;
      // A cue of 49 ms is dropped and one of 50 ms kept. This applies to plain cues, not to
      // word-timed ones.
      if (block->end - block->start < 50) continue;
      segments.push_back(
          segmentOf(block->start, block->end,
                    spreadWordsOverSpan(joinWithBlanks(lines), block->start, block->end)));
      previousLine = lines.back();
      continue;
    }
    for (const auto line : timed) {
      auto words = parseTimedCueLine(line, block->start, block->end);
      if (words.empty()) continue;
      std::vector<std::string> texts;
      texts.reserve(words.size());
      for (const auto& word : words) texts.push_back(word.text);
      // Read before words is moved away in the call below. The segment starts at its first word,
      // which can be later than the cue's start, and runs to the cue's end.
      const int64_t start = words.front().start;
      segments.push_back(segmentOf(start, block->end, std::move(words)));
      // Rebuilt from the words with single blanks, so a following plain cue that repeats this line
      // can be matched against it.
      previousLine = joinWithBlanks(texts);
    }
  }
  return segments;
}

Transcript parseSubtitleFile(std::string_view text, std::string_view fileName,
                             TranscriptSource source, std::optional<std::string> language) {
  std::string withoutMark(text);
  if (const auto mark = withoutMark.find("\xEF\xBB\xBF"); mark != std::string::npos) {
    withoutMark.erase(mark, 3);
  }
  auto segments =
      isVtt(withoutMark, fileName) ? parseVttCues(withoutMark) : parseSrtCues(withoutMark);
  // A transcript from here has at least one segment.
  if (segments.empty()) throw ValidationFailure(currentTexts().subtitleFileUnreadable());
  Transcript transcript;
  transcript.source = source;
  transcript.language = std::move(language);
  transcript.segments = SharedList<TranscriptSegment>(std::move(segments));
  return transcript;
}

std::string readUtf8TextFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw fs::filesystem_error("cannot open", path,
                               std::make_error_code(std::errc::no_such_file_or_directory));
  }
  // Read in pieces up to one byte past the limit, so a file that grows
  // meanwhile is caught too.
  std::string text;
  // The size is just a hint for reserving memory: an error is ignored, and the cap keeps a huge
  // file from reserving its full size.
  std::error_code sizeError;
  const auto size = fs::file_size(path, sizeError);
  if (!sizeError)
    text.reserve(static_cast<size_t>(std::min<uintmax_t>(size, kMaxSubtitleFileBytes)));
  constexpr size_t kPieceBytes = size_t{64} << 10;
  while (in && text.size() <= kMaxSubtitleFileBytes) {
    const size_t at = text.size();
    text.resize(at + kPieceBytes);
    in.read(text.data() + at, static_cast<std::streamsize>(kPieceBytes));
    // Cuts the piece back to the bytes read; a short read also sets the stream's fail state, which
    // ends the loop.
    text.resize(at + static_cast<size_t>(in.gcount()));
  }
  // Reaching the end sets no bad bit, so this catches real read errors before a partial text could
  // be returned.
  if (in.bad())
    throw fs::filesystem_error("cannot read", path, std::make_error_code(std::errc::io_error));
  // Exactly 8 MiB passes; one byte more is refused.
  if (text.size() > kMaxSubtitleFileBytes) {
    throw ValidationFailure(currentTexts().fileTooLarge(formatBytes(kMaxSubtitleFileBytes)),
                            "subtitle file over the limit: " + path);
  }
  // With a length given, GLib also rejects NUL bytes, so a text holding one fails here too.
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) {
    throw ValidationFailure(currentTexts().subtitleFileUnreadable(), "not UTF-8: " + path);
  }
  return text;
}

}  // namespace tandrel
