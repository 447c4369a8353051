/*
 * Runs the face-tracking helper as a child process and interprets what it prints. While it runs,
 * standard error lines become progress fractions; after a failed run the failure's details are
 * searched for a known phrase to pick a localized message; after a good run standard output is
 * parsed into track data. Failed runs and unreadable results both reach the caller as
 * ProcessFailure, with the technical text kept in its details.
 */
#include "fx/face_tracker_tool.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "core/app_failure.h"
#include "core/json_read.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

constexpr std::string_view kTrackerLinePrefix = "facetrack:";

std::string_view trimAscii(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\v\f");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> faceTrackerArguments(const std::string& ffmpegPath, int64_t startMs,
                                              int64_t endMs, const std::string& videoPath) {
  return {"--ffmpeg",   ffmpegPath,
          "--start",    std::to_string(startMs),
          "--end",      std::to_string(endMs),
          "--fps",      "3.0",
          "--progress", videoPath};
}

// The result is a view into stderrText, so that text must outlive it.
std::string_view lastLineStartingWith(std::string_view stderrText, std::string_view prefix) {
  std::string_view last;
  for (size_t start = 0; start <= stderrText.size();) {
    // A last line without a newline makes find return npos; min turns that into the text's size,
    // so start becomes size + 1 and the loop ends.
    const size_t end = std::min(stderrText.find('\n', start), stderrText.size());
    const std::string_view line = trimAscii(stderrText.substr(start, end - start));
    if (line.substr(0, prefix.size()) == prefix) last = line;
    start = end + 1;
  }
  return last;
}

std::string faceTrackerErrorText(std::string_view stderrText) {
  const std::string_view last = lastLineStartingWith(stderrText, kTrackerLinePrefix);
  const auto has = [last](std::string_view phrase) {
    return last.find(phrase) != std::string_view::npos;
  };
  const AppLocalizations& texts = currentTexts();
  // The first phrase that matches decides. Without a prefixed line, last is empty, nothing matches
  // and the general message is returned.
  if (has("no video frames")) return texts.faceAnalysisRangeOutsideVideo();
  if (has("cannot read video")) return texts.faceAnalysisVideoMissing();
  if (has("start ffmpeg")) return texts.faceAnalysisFfmpegStartFailed();
  if (has("ffmpeg failed")) return texts.faceAnalysisDecodeFailed();
  return texts.faceAnalysisFailed();
}

std::optional<double> faceTrackerProgress(std::string_view line, int64_t startMs, int64_t endMs) {
  constexpr std::string_view prefix = "progress tMs=";
  const std::string_view text = trimAscii(line);
  if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view digits = text.substr(prefix.size());
  // from_chars alone would accept a minus sign, so anything but plain digits is turned away first.
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int64_t tMs = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), tMs);
  // Beyond 64 bits the time is past any span's end.
  if (error == std::errc::result_out_of_range) return 1.0;
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // For a span of 1000 to 5000, a time of 2000 gives 1000 / 4000 = 0.25, and a time before the
  // start clamps to 0. The span must not be empty, which track checks before it starts the helper.
  const double fraction = (double(tMs) - double(startMs)) / (double(endMs) - double(startMs));
  return std::clamp(fraction, 0.0, 1.0);
}

std::string FaceTrackerTool::toolPath() const { return locator_.require(Tool::facetrack); }

FaceTrackData FaceTrackerTool::track(const std::string& videoPath, int64_t startMs, int64_t endMs,
                                     const std::function<void(double)>& onProgress,
                                     const std::optional<CancelToken>& cancel,
                                     const std::optional<PauseSignal>& pause) const {
  if (startMs >= endMs) {
    throw ValidationFailure(currentTexts().invalidAnalysisRange(int(startMs), int(endMs)));
  }
  const std::string ffmpeg = locator_.require(Tool::ffmpeg);
  const std::string program = toolPath();

  ProcessRunOptions options;
  options.priority = ProcessPriority::normal;
  options.cancelToken = cancel;
  options.pauseSignal = pause;
  if (onProgress) {
    // Capturing by reference works because run blocks, so the arguments outlive the callback.
    // Lines that are not progress give no fraction and are dropped.
    options.onStderrLine = [&](const std::string& line) {
      if (const auto fraction = faceTrackerProgress(line, startMs, endMs)) onProgress(*fraction);
    };
  }
  ProcessOutput output;
  try {
    output = runner_.run(program, faceTrackerArguments(ffmpeg, startMs, endMs, videoPath), options);
  } catch (const ProcessFailure& failure) {
    // Only the message is replaced; details and exit code carry over. Absent details count as
    // empty text and lead to the general message.
    throw ProcessFailure(faceTrackerErrorText(failure.details().value_or("")), failure.details(),
                         failure.exitCode());
  }
  // Errors of the JSON library get the same treatment as format errors, so callers need to handle
  // one failure type for bad output.
  try {
    return parseFaceTrackerOutput(output.stdout);
  } catch (const FaceTrackFormatError& error) {
    throw ProcessFailure(currentTexts().faceAnalysisResultUnreadable(), error.what());
  } catch (const nlohmann::json::exception& error) {
    throw ProcessFailure(currentTexts().faceAnalysisResultUnreadable(), error.what());
  }
}

}  // namespace tandrel
