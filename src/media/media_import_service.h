#pragma once

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "media/link_download_job.h"
#include "media/media_analysis.h"
#include "media/ytdlp_downloader.h"

namespace tandrel {

class GoogleDriveClient;
class JobQueue;
struct DriveFileEntry;
struct Project;

// Brings media files into a project as sources and analyses them in jobs of
// the queue (kind analyze). Main thread only: importLocalFiles and
// analyzeAsset enqueue jobs and keep the destinations of copies in flight,
// so that two copies never pick the same name.
class MediaImportService {
 public:
  // freeSpace tells the free bytes of a download's folder (df by default).
  MediaImportService(MediaAnalysisContext context, YtDlpDownloader linkDownloader,
                     std::shared_ptr<JobQueue> queue, FreeSpaceProbe freeSpace = {});
  ~MediaImportService();
  MediaImportService(const MediaImportService&) = delete;
  MediaImportService& operator=(const MediaImportService&) = delete;

  // Inserts a row for each accepted path (media files, and images when
  // allowed; others are skipped) in order and answers the rows. Linked in
  // place (copy off), each is analysed at once; copied, each gets a free
  // name in the project's "source" folder and a copy job that then starts
  // its analysis. Blocks for the inserts. Throws the database's and the
  // folder creation's errors.
  std::vector<MediaAsset> importLocalFiles(const Project& project,
                                           const std::vector<std::string>& paths, bool copy,
                                           bool allowImages = false, bool autoTranscribe = false);

  // Queues the analysis of a source; the future is ready, never with an
  // error, once the job has ended in any way.
  std::shared_future<void> analyzeAsset(const MediaAsset& asset, bool autoTranscribe = false);

  // The link's metadata through yt-dlp. Blocks (worker thread); throws as
  // YtDlpDownloader::fetchInfo.
  VideoLinkInfo fetchLinkInfo(const std::string& link,
                              const std::optional<std::string>& cookieBrowser) const;

  // Queues the download of a link into the project's "source" folder (kind
  // download, owner the project); the new source is then analysed. The
  // future is ready, never with an error, once the download job has ended.
  std::shared_future<void> importFromUrl(const Project& project, const std::string& link,
                                         const std::optional<std::string>& cookieBrowser,
                                         DownloadQuality quality, const std::string& title,
                                         bool transcribeAfterwards);

  // Queues the download of a Drive file into the project's "source" folder
  // (kind download, owner the project, titled with the file's name); the new
  // source is then analysed. The future is ready, never with an error, once
  // the download job has ended.
  std::shared_future<void> importFromDrive(const Project& project,
                                           std::shared_ptr<const GoogleDriveClient> client,
                                           const DriveFileEntry& file, bool autoTranscribe);

  const YtDlpDownloader& linkDownloader() const { return linkDownloader_; }
  // Destinations of copies that have not ended.
  const std::set<std::string>& reservedDestinations() const { return reserved_; }

 private:
  void releaseFinishedCopies();

  std::shared_ptr<const MediaAnalysisContext> context_;
  YtDlpDownloader linkDownloader_;
  std::shared_ptr<JobQueue> queue_;
  FreeSpaceProbe freeSpace_;
  int queueListener_ = 0;
  std::set<std::string> reserved_;
  // The copy job's end of each reserved destination.
  std::map<std::string, std::shared_future<void>> copiesInFlight_;
};

// Queues the analysis job of a source (owner: its project) on the queue.
// Main thread.
std::shared_future<void> enqueueMediaAnalysis(
    const std::shared_ptr<const MediaAnalysisContext>& context, JobQueue& queue,
    const MediaAsset& asset, bool autoTranscribe);

}  // namespace tandrel
