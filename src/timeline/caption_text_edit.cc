/*
 * Turns edited caption text into timed words, and lets a line start following its speech.
 * captionLineWithText cuts the text with splitCaptionText and compares the number of pieces with
 * the words they replace: an equal count reuses the old timings one by one, another count spreads
 * the pieces with spreadWordTimes. Line times and source times are spread separately but with the
 * same weights. The passed line is not changed.
 */
#include "timeline/caption_text_edit.h"

#include <algorithm>

#include "core/ascii_text.h"
#include "timeline/caption_line_layout.h"
#include "timeline/time_math.h"
#include "transcribe/transcript_words.h"

namespace tandrel {
namespace {

constexpr std::size_t kLongPiece = 8;
constexpr std::size_t kChunk = 6;

// Decodes UTF-8 into code points; a broken byte stands for itself.
std::vector<std::pair<char32_t, std::string_view>> codePoints(std::string_view text) {
  // Each entry pairs a code point with a view of its bytes, so the views are valid only while the
  // text is.
  std::vector<std::pair<char32_t, std::string_view>> points;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text falls back to one byte, which keeps the reads
    // below in bounds.
    if (i + n > text.size()) n = 1;
    char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.emplace_back(cp, text.substr(i, n));
    i += n;
  }
  return points;
}

bool isWide(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x3000 && c <= 0x30FF) || (c >= 0xFF01 && c <= 0xFF60) ||
         (c >= 0xAC00 && c <= 0xD7AF);
}

bool isClosingMark(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF0F) || c == 0xFF1A ||
         c == 0xFF1B || c == 0xFF1F;
}

void appendChunks(const std::string& piece, std::vector<std::string>& out) {
  const auto points = codePoints(piece);
  const std::size_t wide =
      std::count_if(points.begin(), points.end(), [](const auto& p) { return isWide(p.first); });
  // A long piece is cut only if at least half of it is wide: 5 wide out of 9 is cut, 4 out of 9
  // stays whole.
  if (points.size() <= kLongPiece || wide * 2 < points.size()) {
    out.push_back(piece);
    return;
  }
  std::vector<std::string> chunks;
  std::string chunk;
  std::size_t count = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    chunk += points[i].second;
    ++count;
    const bool closingNext = i + 1 < points.size() && isClosingMark(points[i + 1].first);
    // A chunk is held open while a closing mark follows, so six characters and a mark make a chunk
    // of 7 instead of leaving the mark to start the next.
    if (!closingNext && (isClosingMark(points[i].first) || count >= kChunk)) {
      chunks.push_back(std::move(chunk));
      chunk.clear();
      count = 0;
    }
  }
  if (count > 0) {
    // A tail of one or two joins the chunk before it: 14 wide characters without marks give 6 and
    // 8, while 15 give 6, 6 and 3.
    if (count <= 2 && !chunks.empty()) {
      chunks.back() += chunk;
    } else {
      chunks.push_back(std::move(chunk));
    }
  }
  out.insert(out.end(), chunks.begin(), chunks.end());
}

}  // namespace

CaptionLine syncCaptionLine(const CaptionLine& line) {
  if (!captionLineCanSync(line)) return line;
  const auto last = std::find_if(line.words.items().rbegin(), line.words.items().rend(),
                                 [](const CaptionWord& w) { return w.hasSourceTimes(); });
  CaptionLine out = line;
  out.startOffset = 0;
  out.shift = 0;
  // A line of 3000 ms whose last timed word ends at 2600 gets 400; a word running past the line's
  // end gives 0, not a negative offset.
  out.endOffset = std::max<int64_t>(0, (line.end - line.start) - last->end);
  return out;
}

std::vector<std::string> splitCaptionText(std::string_view text) {
  std::vector<std::string> pieces;
  for (const std::string& piece : splitWords(text)) appendChunks(piece, pieces);
  return pieces;
}

std::vector<std::pair<int64_t, int64_t>> spreadWordTimes(const std::vector<std::string>& pieces,
                                                         int64_t from, int64_t to) {
  std::vector<double> weights;
  double total = 0;
  for (const std::string& piece : pieces) {
    weights.push_back(double(codePoints(piece).size() + 2));
    total += weights.back();
  }
  std::vector<std::pair<int64_t, int64_t>> spans;
  double before = 0;
  const double span = double(to - from);
  for (double weight : weights) {
    // Both ends are rounded from the running total, so each piece starts exactly where the one
    // before it ends. Pieces of 2 and 6 code points weigh 4 and 8, and split 0 to 1200 into 0 to
    // 400 and 400 to 1200.
    spans.emplace_back(from + roundMs(span * before / total),
                       from + roundMs(span * (before + weight) / total));
    before += weight;
  }
  return spans;
}

std::optional<CaptionLine> captionLineWithText(const CaptionLine& line, std::string_view text,
                                               bool translated) {
  const auto pieces = splitCaptionText(trimAsciiWhiteSpace(text));
  const SharedList<CaptionWord>& old = translated ? line.translatedWords : line.words;
  CaptionLine out = line;
  if (pieces.empty()) {
    if (!translated) return std::nullopt;
    out.translatedWords = {};
    return out;
  }
  std::vector<CaptionWord> words;
  if (pieces.size() == old.size()) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      words.push_back(
          {pieces[i], old[i].start, old[i].end, old[i].sourceStart, old[i].sourceEnd, false});
    }
  } else {
    const int64_t from = old.empty() ? 0 : old.front().start;
    int64_t to = old.empty() ? line.end - line.start : old.back().end;
    if (to <= from) to = from + 1;
    const auto times = spreadWordTimes(pieces, from, to);
    const CaptionWord* firstTimed = nullptr;
    const CaptionWord* lastTimed = nullptr;
    for (const CaptionWord& w : old) {
      if (!w.hasSourceTimes()) continue;
      if (!firstTimed) firstTimed = &w;
      lastTimed = &w;
    }
    std::vector<std::pair<int64_t, int64_t>> sourceTimes;
    // Source times run from the first timed word's start to the last one's end; if no old word has
    // them, the new words get none.
    if (firstTimed) {
      sourceTimes = spreadWordTimes(pieces, *firstTimed->sourceStart, *lastTimed->sourceEnd);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      CaptionWord w{pieces[i], times[i].first, times[i].second, {}, {}, false};
      if (firstTimed) {
        w.sourceStart = sourceTimes[i].first;
        w.sourceEnd = sourceTimes[i].second;
      }
      words.push_back(std::move(w));
    }
  }
  (translated ? out.translatedWords : out.words) = SharedList<CaptionWord>(std::move(words));
  return out;
}

}  // namespace tandrel
