#include "media/ytdlp_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/ascii_text.h"
#include "media/whole_number.h"

namespace tandrel {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

// Status texts shown while yt-dlp merges or fetches subtitles.
constexpr std::string_view kMergingStatus = "Menggabungkan video & audio…";
constexpr std::string_view kSubtitlesStatus = "Mengambil subtitle…";

// The whole token as a finite number. from_chars takes neither a leading
// "+" nor white space, and reports values beyond a double as out of range;
// it does accept "nan" and "inf", which are refused here.
std::optional<double> numberOf(std::string_view token) {
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<int64_t> wholeOf(std::string_view token) {
  const auto number = numberOf(token);
  return number ? roundedInt64(*number) : std::nullopt;
}

}  // namespace

std::optional<YtDlpProgress> parseYtDlpProgressLine(std::string_view line) {
  const auto marker = line.find(kYtDlpProgressMarker);
  if (marker == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(marker + kYtDlpProgressMarker.size());
  std::array<std::string_view, 5> fields;
  for (std::string_view& field : fields) {
    const auto start = rest.find_first_not_of(kWhiteSpace);
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    const auto end = std::min(rest.find_first_of(kWhiteSpace), rest.size());
    field = rest.substr(0, end);
    rest.remove_prefix(end);
  }
  const auto downloaded = wholeOf(fields[0]);
  if (!downloaded) return std::nullopt;
  YtDlpProgress progress;
  progress.downloadedBytes = *downloaded;
  progress.totalBytes = wholeOf(fields[1]);
  if (!progress.totalBytes) progress.totalBytes = wholeOf(fields[2]);
  progress.speed = numberOf(fields[3]);
  progress.secondsLeft = wholeOf(fields[4]);
  return progress;
}

YtDlpLineHandler::YtDlpLineHandler(std::function<void(const YtDlpProgress&)> onProgress,
                                   std::function<void(const std::string&)> onStatus)
    : onProgress_(std::move(onProgress)), onStatus_(std::move(onStatus)) {}

void YtDlpLineHandler::handleLine(std::string_view line) {
  // The final-path line comes first: the path holds the video's title, which
  // may itself contain the progress marker and numbers.
  if (line.starts_with(kYtDlpFileMarker)) {
    finalPath_ = std::string(trimAsciiWhiteSpace(line.substr(kYtDlpFileMarker.size())));
    return;
  }
  if (const auto progress = parseYtDlpProgressLine(line)) {
    if (onProgress_) onProgress_(*progress);
    return;
  }
  if (!onStatus_) return;
  if (line.starts_with("[Merger]") || line.starts_with("[VideoRemuxer]")) {
    onStatus_(std::string(kMergingStatus));
  } else if (line.find("Writing video subtitles") != std::string_view::npos) {
    onStatus_(std::string(kSubtitlesStatus));
  }
}

}  // namespace tandrel
