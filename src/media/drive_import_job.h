#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/db/row_records.h"
#include "core/drive_file_entry.h"
#include "media/link_download_job.h"
#include "media/resumable_downloader.h"

namespace tandrel {

class GoogleDriveClient;
class JobProgress;
class ProjectRepository;

// Where a Drive file lands in a project's "source" folder: the first six
// characters of its id, "_", and its name made safe for a file name. The id
// keeps two files of one name apart.
std::filesystem::path driveDownloadTarget(const std::filesystem::path& sourceFolder,
                                          const DriveFileEntry& file);

// The download of Drive files' contents: every request it sends asks the
// client for a fresh access token (valid five more minutes) and carries it
// as the bearer.
ResumableDownloader driveContentDownloader(const GoogleDriveClient& client);
// The content address of a Drive file (any drive).
std::string driveContentUrl(const GoogleDriveClient& client, const std::string& fileId);

// The title of a Drive file's source: its name without the extension.
std::string driveSourceTitle(const std::string& name);

// The Drive download job's body up to the new source: folders, space check,
// the download of the file's content (every request with a fresh bearer
// token), the row (source type "drive", reference the id) and the result
// path. Answers the new row, or none when a source of the project already
// has the target (the same file imported before: its file is kept as it is).
// Blocks (job thread); throws the failure of the step that failed.
std::optional<MediaAsset> runDriveImport(const GoogleDriveClient& client,
                                         const ProjectRepository& projects,
                                         const FreeSpaceProbe& freeSpace, const Project& project,
                                         const DriveFileEntry& file, JobProgress& progress);

}  // namespace tandrel
