/*
 * Finds scene changes by running FFmpeg over a span and turns them into shorter segments with
 * matching settings. The argument builder feeds the run, whose standard error lines go to the
 * parser, and the parsed cut times then drive the splitter. Detection and parsing need the same
 * startMs, since FFmpeg reports times from the seek point while segments use source time. The
 * functions share no state and pass everything by value or argument.
 */
#include "fx/scene_changes.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/ffmpeg_service.h"
#include "core/formatting.h"
#include "timeline/segment_settings.h"

namespace tandrel {
namespace {

constexpr std::string_view kSceneTimeTag = "lavfi.scd.time:";

bool isSceneSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isSceneNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// The digits and points after the first tag of the line that has any; none
// when no tag is followed by one.
std::optional<std::string_view> sceneTimeText(std::string_view line) {
  std::size_t from = 0;
  while (true) {
    const std::size_t tag = line.find(kSceneTimeTag, from);
    if (tag == std::string_view::npos) return std::nullopt;
    std::size_t at = tag + kSceneTimeTag.size();
    while (at < line.size() && isSceneSpace(line[at])) ++at;
    std::size_t end = at;
    while (end < line.size() && isSceneNumberChar(line[end])) ++end;
    if (end > at) return line.substr(at, end - at);
    // A tag with no number after it doesn't end the search: the scan resumes one character on, so
    // a later tag in the same line can still supply the time.
    from = tag + 1;
  }
}

double sceneSeconds(std::string_view text) {
  double value = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  // from_chars stops at the first character it can't use, so "1.2.3" yields 1.2 with text left
  // over; comparing end with last rejects it instead of accepting a wrong time.
  if (error != std::errc() || end != last) throw SceneReportFormatError();
  return value;
}

}  // namespace

std::vector<std::string> sceneChangeArguments(const std::string& path, int64_t endMs,
                                              int64_t startMs, double threshold) {
  // -ss and -t stand before -i, so they limit the input and its timestamps restart near 0; -t
  // takes a length, hence the subtraction. The -2 keeps the aspect ratio with an even height.
  return {"-hide_banner",
          "-nostats",
          "-ss",
          formatSecondsArg(startMs),
          "-t",
          formatSecondsArg(endMs - startMs),
          "-i",
          "file:" + path,
          "-an",
          "-vf",
          fmt::format("scale=320:-2,scdet=t={:.1f}", threshold),
          "-f",
          "null",
          "-"};
}

std::vector<std::string> detectSceneChanges(const FfmpegService& ffmpeg, const std::string& path,
                                            int64_t endMs, int64_t startMs, double threshold) {
  std::vector<std::string> lines;
  ProcessRunOptions options;
  options.captureStdout = false;
  options.onStderrLine = [&lines](const std::string& line) { lines.push_back(line); };
  ffmpeg.runner().run(ffmpeg.ffmpegPath(), sceneChangeArguments(path, endMs, startMs, threshold),
                      options);
  return lines;
}

std::vector<int64_t> parseSceneCuts(const std::vector<std::string>& lines, int64_t startMs) {
  std::vector<int64_t> cuts;
  for (const std::string& line : lines) {
    const auto text = sceneTimeText(line);
    if (!text) continue;
    // With startMs 5000, a reported "2.345" becomes 5000 + 2345 = 7345.
    cuts.push_back(startMs + std::llround(sceneSeconds(*text) * 1000.0));
  }
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

std::vector<ReelSegment> splitSegmentAtCuts(const ReelSegment& segment,
                                            const std::vector<int64_t>& cuts, int64_t minPieceMs) {
  std::vector<int64_t> bounds{segment.startMs};
  for (const int64_t cut : cuts) {
    // For a segment 0 to 3000 and a minimum of 500, cuts 300, 1000, 1200 and 2700 leave only 1000:
    // 300 is too near the start, 1200 too near 1000, 2700 too near the end. With a positive
    // minimum this also drops duplicates and cuts outside the span.
    if (cut - bounds.back() >= minPieceMs && segment.endMs - cut >= minPieceMs)
      bounds.push_back(cut);
  }
  if (bounds.size() == 1) return {segment};
  bounds.push_back(segment.endMs);
  std::vector<ReelSegment> pieces;
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    // A copy, not withId: the piece keeps manualCrop.
    ReelSegment piece = segment;
    if (k > 0) piece.id = newId();
    piece.startMs = bounds[k];
    piece.endMs = bounds[k + 1];
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

SegmentSettings pieceSettings(const SegmentSettings& settings, std::size_t index, std::size_t count,
                              bool resetPlayback) {
  SegmentSettings piece = settings;
  if (count < 2) return piece;
  if (index > 0) piece.transition = TransitionType::cut;
  if (index + 1 < count) piece.holdMs = 0;
  if (resetPlayback) piece.speedCurve = SpeedCurve::none;
  // The reset tests the original settings, so pieces of a forward segment keep their stabilization
  // unless resetPlayback is set.
  if (resetPlayback || settings.reversed) {
    piece.stabilization.reset();
    piece.reversedPath.reset();
  }
  return piece;
}

}  // namespace tandrel
