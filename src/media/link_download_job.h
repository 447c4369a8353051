#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/db/row_records.h"
#include "media/ytdlp_downloader.h"

namespace tandrel {

class JobProgress;
class ProjectRepository;

// The free bytes of the disk that holds a folder; none when unknown.
using FreeSpaceProbe = std::function<std::optional<int64_t>(const std::string& folder)>;

// One link to download into a project.
struct LinkDownloadRequest {
  Project project;
  std::string link;
  std::optional<std::string> cookieBrowser;
  DownloadQuality quality = DownloadQuality::p1080;
  // The video's title, or the link itself when it is not known.
  std::string title;
  bool transcribeAfterwards = false;
};

// The job's title: the title when it is not the link, else the platform's
// name (the localized other-links label for other sites), " • " and the
// link.
std::string linkDownloadJobTitle(const std::string& link, const std::string& title);

// The download job's body up to the new source: space check, one download
// at a time per "source" folder, yt-dlp, the path check, the row and its
// subtitle, the result path. Answers the new row, or none when a source of
// the project already has the downloaded file. Blocks (job thread); throws
// the failure of the step that failed.
std::optional<MediaAsset> runLinkDownload(const YtDlpDownloader& downloader,
                                          const ProjectRepository& projects,
                                          const FreeSpaceProbe& freeSpace,
                                          const LinkDownloadRequest& request,
                                          JobProgress& progress);

}  // namespace tandrel
