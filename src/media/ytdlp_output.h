#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// The marker of the progress lines and of the final-path line that the
// download's arguments ask yt-dlp to print.
inline constexpr std::string_view kYtDlpProgressMarker = "[tandrel]";
inline constexpr std::string_view kYtDlpFileMarker = "[tandrel-file]";

// One progress line of a yt-dlp download.
struct YtDlpProgress {
  int64_t downloadedBytes = 0;
  std::optional<int64_t> totalBytes{};
  // Bytes per second.
  std::optional<double> speed{};
  std::optional<int64_t> secondsLeft{};
  bool operator==(const YtDlpProgress&) const = default;
};

// A line holding "[tandrel]" followed by at least five white-space separated
// fields: downloaded, total, total estimate, speed, seconds left. A field is
// a number only when the whole field is a finite decimal ("NA", "nan", "inf"
// and values beyond the 64-bit range are none); the total falls back to the
// estimate. None when the marker is missing, fewer than five fields follow
// it, or the downloaded field is not a number.
std::optional<YtDlpProgress> parseYtDlpProgressLine(std::string_view line);

// Reads the standard-output lines of one download run: progress goes to
// `onProgress`, merging and subtitle steps to `onStatus` as texts for the
// user, and the final path is kept. Not thread-safe: one run feeds it.
class YtDlpLineHandler {
 public:
  YtDlpLineHandler(std::function<void(const YtDlpProgress&)> onProgress,
                   std::function<void(const std::string&)> onStatus);

  void handleLine(std::string_view line);
  // The path of the final file, once yt-dlp reported it.
  const std::optional<std::string>& finalPath() const { return finalPath_; }
  void forgetFinalPath() { finalPath_.reset(); }

 private:
  std::function<void(const YtDlpProgress&)> onProgress_;
  std::function<void(const std::string&)> onStatus_;
  std::optional<std::string> finalPath_;
};

}  // namespace tandrel
