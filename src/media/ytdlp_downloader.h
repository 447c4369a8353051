#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/cancel_token.h"
#include "core/process_runner.h"
#include "core/tool_locator.h"
#include "media/video_link_info.h"
#include "media/ytdlp_arguments.h"
#include "media/ytdlp_output.h"

namespace tandrel {

// A downloaded link: the media file and its subtitle files, most preferred
// first.
struct LinkDownloadResult {
  std::string mediaPath{};
  std::vector<std::string> subtitlePaths{};
  bool operator==(const LinkDownloadResult&) const = default;
};

// Reads, downloads and resolves video links with yt-dlp. Holds no state
// between calls; every call blocks its (worker) thread for one or two runs
// and may be made from several threads at once.
//
// A failed run raises ProcessFailure with friendlyYtDlpError of yt-dlp's
// error output as message and that output as detail. BinaryNotFoundFailure
// (no yt-dlp) and CancelledFailure pass through unchanged.
class YtDlpDownloader {
 public:
  YtDlpDownloader(ToolLocator locator, ProcessRunner runner)
      : locator_(std::move(locator)), runner_(runner) {}

  // The link's metadata ("-J"). A playlist raises ValidationFailure.
  VideoLinkInfo fetchInfo(const std::string& link,
                          const std::optional<std::string>& cookieBrowser) const;

  // Downloads the link into `outputFolder` (created when missing) with
  // Indonesian and English subtitles when the site has them; a subtitle that
  // cannot be fetched costs one more run without subtitles. The callbacks
  // run on the calling thread while yt-dlp runs. A run that ends without
  // reporting an existing file raises ProcessFailure.
  LinkDownloadResult download(const std::string& link, const CancelToken& cancel,
                              const std::optional<std::string>& cookieBrowser,
                              const std::function<void(const YtDlpProgress&)>& onProgress,
                              const std::function<void(const std::string&)>& onStatus,
                              const std::string& outputFolder, DownloadQuality quality) const;

  // A media address a player can open directly (720p at most, mp4 first).
  std::string resolveStreamUrl(const std::string& link) const;

 private:
  ProcessOutput runYtDlp(const std::string& link, const std::vector<std::string>& arguments,
                         const ProcessRunOptions& options) const;

  ToolLocator locator_;
  ProcessRunner runner_;
};

}  // namespace tandrel
