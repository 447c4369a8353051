#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tandrel {

// Which streams a link download keeps, in this order.
enum class DownloadQuality { best, p1080, p720, audioOnly };

// What one download run of yt-dlp is asked to do.
struct YtDlpDownloadRequest {
  std::string link{};
  // A browser to take cookies from; none or empty for none.
  std::optional<std::string> cookieBrowser{};
  DownloadQuality quality = DownloadQuality::best;
  std::optional<std::string> ffmpegPath{};
  // Languages in order of preference; empty asks for no subtitles.
  std::vector<std::string> subtitleLanguages{};
};

// The argument lists of the three yt-dlp runs. The link always follows "--",
// so a link shaped like an option ("--exec=...", "--config-locations=...")
// is read as a link and refused, never as an option.
std::vector<std::string> ytDlpInfoArguments(const std::string& link,
                                            const std::optional<std::string>& cookieBrowser);
std::vector<std::string> ytDlpDownloadArguments(const YtDlpDownloadRequest& request);
std::vector<std::string> ytDlpStreamUrlArguments(const std::string& link);

// The output template of a download, relative to the run's working folder.
// The folder stays out of the template: yt-dlp would read "%(...)s" and
// "$NAME" in it as fields and variables, and its file-name trimming counts
// the folder too, so a long folder would be cut into a path outside it.
inline constexpr const char* kYtDlpOutputTemplate = "%(title).90B [%(id)s].%(ext)s";

}  // namespace tandrel
