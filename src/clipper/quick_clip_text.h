#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timeline/reel_segment.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

struct MediaAsset;

// Quick clip text: one segment per line, such as "Hook 05:00 - 05:05" or
// "Clip 2 @2 03:02 - 03:30.250 intro".

// One accepted line.
struct QuickClipLine {
  int lineNumber = 0;  // 1-based, counting every line of the text
  SegmentType type = SegmentType::clip;
  int64_t startMs = 0;
  int64_t endMs = 0;
  std::string label;                  // trimmed; may be empty
  std::optional<int> sourceNumber{};  // from 1; none when the line names no source
  bool operator==(const QuickClipLine&) const = default;
};

// One rejected line, its message localized.
struct QuickClipError {
  int lineNumber = 0;
  std::string message;
  bool operator==(const QuickClipError&) const = default;
};

// Both lists in line order. A text with an error is not applied.
struct QuickClipParse {
  std::vector<QuickClipLine> lines;
  std::vector<QuickClipError> errors;
  bool hasErrors() const { return !errors.empty(); }
  bool operator==(const QuickClipParse&) const = default;
};

// Reads every line of a pasted or typed text (lines end at "\n" with an
// optional "\r" before it). Blank lines and lines starting with "#" are
// skipped but counted. Every other line becomes a line or an error; nothing
// is thrown for any input, invalid UTF-8 and digit runs beyond 64 bits
// included (those lines are not recognised).
QuickClipParse parseQuickClipText(std::string_view text);

// The parsed lines as new segments (new ids, crop centre 0.5/0.5, manual
// crop off) merged into `existing`. Append: after every existing segment.
// Replace: every existing segment of a touched source (a source of the new
// lines, and always the default source) is removed, and the new ones take
// the place of the first of them (the end when none was there).
// `sourceAssetIds` are the analysed sources in project order; a line's
// source number n names sourceAssetIds[n - 1]. Throws ValidationFailure
// (nothing built) for a source number beyond them.
std::vector<ReelSegment> buildQuickClipSegments(const QuickClipParse& parse,
                                                const std::vector<ReelSegment>& existing,
                                                bool replace, const std::string& defaultAssetId,
                                                const std::vector<std::string>& sourceAssetIds);

// The segment as one line of quick clip text: "Hook" or "Clip <n>" (a clip
// first raises clipCounter), the start and end with milliseconds, and the
// label when there is one. No source number is written.
std::string quickClipLineOf(const ReelSegment& segment, int& clipCounter);
// The segments' lines joined by "\n", clips numbered from 1 in this text.
std::string segmentTextLines(const std::vector<ReelSegment>& segments);

// "[<place among sources, from 1>] <display title>"; none when the asset is
// not among the sources.
std::optional<std::string> sourceLabel(const std::vector<MediaAsset>& sources,
                                       std::string_view assetId);

struct SourceMenuItem {
  std::string assetId;
  std::string text;
  bool operator==(const SourceMenuItem&) const = default;
};
// One entry per source in order: with fewer than two sources the source's
// display title (a link title shows the downloaded file's cleaned name),
// otherwise its sourceLabel. Views cut long texts with an ellipsis.
std::vector<SourceMenuItem> sourceMenuItems(const std::vector<MediaAsset>& sources);

}  // namespace tandrel
