/*
 * Turns typed clip lists into timeline segments and writes segments back as the same kind of text.
 * parseQuickClipText cuts the text into lines and parseLine matches each against one shared
 * pattern, giving a QuickClipLine or a localized message. buildQuickClipSegments then maps source
 * numbers to asset ids and merges the result into an existing list; it does not look at the parse
 * errors, so a caller checks hasErrors first. quickClipLineOf and segmentTextLines go the other
 * way, and the last two functions name sources for display.
 */
#include "clipper/quick_clip_text.h"

#include <algorithm>
#include <climits>
#include <set>
#include <variant>

#include "ai/pcre_pattern.h"
#include "core/app_failure.h"
#include "core/db/row_records.h"
#include "core/formatting.h"
#include "core/media_kind.h"
#include "core/trim_white_space.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// Groups: 1 keyword, 2 source number, 3 start, 4 end, 5 label. The pattern
// compiles with Unicode properties, where \d would also take digits of other
// scripts that parseTimecode does not read: digits are written [0-9].
constexpr std::string_view kTime = "([0-9]+(?::[0-9]{1,2}){0,2}(?:[.,][0-9]{1,3})?)";

// Compiled on the first call and then reused. The clip's own number is matched but not captured,
// and blank space must follow it: in "Clip 05:00 - 05:05" the "05:" has a digit after it, so it is
// left to the start time.
const PcrePattern& quickClipLinePattern() {
  static const PcrePattern pattern(
      std::string(R"(^\s*(?:(hook|clip|klip|potong)\b\s*(?:#?[0-9]+\s*[:.)]?\s+|[:.)-]\s*)?)?)") +
          R"((?:@([0-9]+)\s*[:.]?\s*)?)" + std::string(kTime) +
          R"(\s*(?:-|–|—|to|sampai|s/d|ke)\s*)" + std::string(kTime) + R"(\s*(.*)$)",
      true);
  return pattern;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of an ASCII digit run when it is at most `limit`.
std::optional<int64_t> digitValue(std::string_view digits, int64_t limit) {
  int64_t value = 0;
  for (char c : digits) {
    // The overflow tests are needed besides the limit, since with INT64_MAX as limit no stored
    // value could exceed it. With INT_MAX, "2147483648" fails at its last digit. An empty run
    // would give 0, so callers pass at least one digit.
    if (__builtin_mul_overflow(value, int64_t(10), &value) ||
        __builtin_add_overflow(value, int64_t(c - '0'), &value) || value > limit) {
      return std::nullopt;
    }
  }
  return value;
}

// Every digit run of a matched time fits a 64-bit integer.
bool digitRunsFit(std::string_view time) {
  // Separators are skipped and each run is tested alone: "1:02.500" gives 1, 02 and 500. The
  // pattern leaves the first run of a time unbounded, so that is the one that can be too long.
  size_t i = 0;
  while (i < time.size()) {
    if (!isDigit(time[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < time.size() && isDigit(time[end])) ++end;
    if (!digitValue(time.substr(i, end - i), INT64_MAX)) return false;
    i = end;
  }
  return true;
}

// Counts capture groups from 0, so the keyword is 0 and the label 4. A group that took no part in
// the match gives an empty view, which callers read as "not written". The view points into the
// line and must not outlive it.
std::string_view groupText(std::string_view line, const PcrePattern::Match& match, size_t group) {
  const auto [start, end] = match.groups[group];
  if (start == std::string_view::npos) return {};
  return line.substr(start, end - start);
}

// One non-blank, non-comment line: its QuickClipLine, or the message of its
// error.
std::variant<QuickClipLine, std::string> parseLine(std::string_view line, int number) {
  const AppLocalizations& texts = currentTexts();
  // A NUL byte is no text anyone typed; no label may carry one.
  if (line.find('\0') != std::string_view::npos) return texts.bulkLineFormatNotRecognized();
  const auto match = quickClipLinePattern().find(line);
  if (!match) return texts.bulkLineFormatNotRecognized();
  const std::string_view keyword = groupText(line, *match, 0);
  const std::string_view source = groupText(line, *match, 1);
  const std::string_view startText = groupText(line, *match, 2);
  const std::string_view endText = groupText(line, *match, 3);

  QuickClipLine parsed;
  parsed.lineNumber = number;
  // Only "hook" of the keywords starts with an "h"; caseless matching may
  // take other letters for the rest of the word.
  parsed.type = !keyword.empty() && (keyword[0] == 'h' || keyword[0] == 'H') ? SegmentType::hook
                                                                             : SegmentType::clip;
  // Without "@n" the source number stays unset and buildQuickClipSegments uses the default asset.
  // Here "@0" and numbers above INT_MAX are refused; whether source n exists is settled later,
  // when the list of sources is known.
  if (!source.empty()) {
    // A source number beyond int is no source anyone has.
    const auto value = digitValue(source, INT_MAX);
    if (!value) return texts.bulkLineFormatNotRecognized();
    if (*value == 0) return texts.bulkSourceNumbersStartAtOne();
    parsed.sourceNumber = static_cast<int>(*value);
  }
  // Runs before parseTimecode, so no digit run beyond 64 bits reaches it.
  if (!digitRunsFit(startText) || !digitRunsFit(endText)) {
    return texts.bulkLineFormatNotRecognized();
  }
  // A time that parseTimecode refuses becomes this line's message, so one bad line does not stop
  // the reading of the others.
  try {
    parsed.startMs = parseTimecode(startText);
    parsed.endMs = parseTimecode(endText);
  } catch (const ValidationFailure& failure) {
    return failure.message();
  }
  // Equal times are refused too, so an accepted line has a length of at least 1 ms.
  if (parsed.startMs >= parsed.endMs) return texts.endMustBeAfterStart();
  parsed.label = trimWhiteSpace(groupText(line, *match, 4));
  return parsed;
}

}  // namespace

QuickClipParse parseQuickClipText(std::string_view text) {
  QuickClipParse result;
  int number = 0;
  size_t from = 0;
  // The test is <= so that the piece after the last "\n" is visited even when empty. For "a\nb"
  // (size 3) from goes 0, 2, 4 and the loop ends after two lines; an empty text makes one pass
  // over a blank line.
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(from, end - from);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++number;
    from = end + 1;
    const std::string trimmed = trimWhiteSpace(line);
    // The trimmed copy serves this test alone, so an indented "#" also marks a comment. The number
    // has been raised already, which keeps reported line numbers equal to those in the text.
    if (trimmed.empty() || trimmed.front() == '#') continue;
    auto parsed = parseLine(line, number);
    if (auto* ok = std::get_if<QuickClipLine>(&parsed)) {
      result.lines.push_back(std::move(*ok));
    } else {
      result.errors.push_back({number, std::move(std::get<std::string>(parsed))});
    }
  }
  return result;
}

std::vector<ReelSegment> buildQuickClipSegments(const QuickClipParse& parse,
                                                const std::vector<ReelSegment>& existing,
                                                bool replace, const std::string& defaultAssetId,
                                                const std::vector<std::string>& sourceAssetIds) {
  const int sourceCount = static_cast<int>(sourceAssetIds.size());
  // Checks all lines before any segment is made, so a throw leaves nothing half done. The lower
  // bound rests on parseLine, which turns "@0" into an error: a line built elsewhere must also
  // carry a number from 1.
  for (const QuickClipLine& line : parse.lines) {
    if (line.sourceNumber && *line.sourceNumber > sourceCount) {
      throw ValidationFailure(
          currentTexts().bulkLineUnknownSource(line.lineNumber, *line.sourceNumber, sourceCount));
    }
  }
  std::vector<ReelSegment> added;
  added.reserve(parse.lines.size());
  for (const QuickClipLine& line : parse.lines) {
    added.push_back(ReelSegment{
        .id = newId(),
        .assetId = line.sourceNumber ? sourceAssetIds[*line.sourceNumber - 1] : defaultAssetId,
        .type = line.type,
        .startMs = line.startMs,
        .endMs = line.endMs,
        .label = line.label,
        .cropX = 0.5,
        .cropY = 0.5,
        .manualCrop = false});
  }

  std::vector<ReelSegment> result;
  result.reserve(existing.size() + added.size());
  if (!replace) {
    result = existing;
    result.insert(result.end(), added.begin(), added.end());
    return result;
  }
  // Seeded with the default asset, so replacing with no new lines still removes the default
  // source's segments.
  std::set<std::string> touched{defaultAssetId};
  for (const ReelSegment& segment : added) touched.insert(segment.assetId);
  // Set once, at the first removed segment. With existing B1 A1 C1 A2 and A touched, it becomes 1,
  // the remaining list is B1 C1, and the new segments go between them.
  std::optional<size_t> insertAt;
  for (const ReelSegment& segment : existing) {
    if (touched.contains(segment.assetId)) {
      // Every segment before the first touched one stays, so its index
      // holds in the remaining list.
      if (!insertAt) insertAt = result.size();
      continue;
    }
    result.push_back(segment);
  }
  const auto at = result.begin() + static_cast<std::ptrdiff_t>(insertAt.value_or(result.size()));
  result.insert(at, added.begin(), added.end());
  return result;
}

// The counter belongs to the caller, so numbering can run on over several calls; starting from 0,
// the first clip reads "Clip 1" and a hook leaves the counter alone. As no source is written, a
// line read back falls to the default source.
std::string quickClipLineOf(const ReelSegment& segment, int& clipCounter) {
  std::string line =
      segment.isHook() ? std::string("Hook") : "Clip " + std::to_string(++clipCounter);
  line += ' ';
  line += formatTimecode(segment.startMs, true);
  line += " - ";
  line += formatTimecode(segment.endMs, true);
  if (!segment.label.empty()) {
    // A label holding a line break would split the line in two.
    std::string label = segment.label;
    // "\n" is the one character at which parseQuickClipText splits. The change is made on a copy,
    // so the segment keeps its label.
    std::replace(label.begin(), label.end(), '\n', ' ');
    line += ' ';
    line += label;
  }
  return line;
}

std::string segmentTextLines(const std::vector<ReelSegment>& segments) {
  std::string text;
  int clipCounter = 0;
  for (const ReelSegment& segment : segments) {
    // The break goes before each line but the first, so the text has no trailing "\n" and an empty
    // list gives an empty text.
    if (!text.empty()) text += '\n';
    text += quickClipLineOf(segment, clipCounter);
  }
  return text;
}

std::optional<std::string> sourceLabel(const std::vector<MediaAsset>& sources,
                                       std::string_view assetId) {
  for (size_t i = 0; i < sources.size(); ++i) {
    // The first source with this id wins, and its index plus one is the number shown.
    if (sources[i].id == assetId) {
      return "[" + std::to_string(i + 1) + "] " + displayTitle(sources[i]);
    }
  }
  return std::nullopt;
}

std::vector<SourceMenuItem> sourceMenuItems(const std::vector<MediaAsset>& sources) {
  std::vector<SourceMenuItem> items;
  items.reserve(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    const MediaAsset& source = sources[i];
    // A lone source needs no number to tell it apart. From two on, the prefix is built as in
    // sourceLabel, so both must change together.
    items.push_back({source.id, sources.size() < 2
                                    ? displayTitle(source)
                                    : "[" + std::to_string(i + 1) + "] " + displayTitle(source)});
  }
  return items;
}

}  // namespace tandrel
