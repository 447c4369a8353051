#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cancel_token.h"
#include "core/drive_file_entry.h"
#include "media/drive_upload.h"

// The project backups on Google Drive: "project.json" in the folder
// "Quorvel"/<project name>.

namespace tandrel {

class GoogleDriveClient;

inline constexpr const char* kDriveProjectFileName = "project.json";
// Drive takes a content of at most this size in one request (a create with
// content or a media update); larger documents go up resumably.
inline constexpr size_t kDriveSimpleUploadBytes = size_t{5} << 20;
// The largest backup a restore reads.
inline constexpr int64_t kDriveBackupMaxBytes = int64_t{256} << 20;
// The backups a listing offers: the most recently changed.
inline constexpr int kDriveBackupListSize = 50;

// Stores the text as "project.json" in the folder: replaces the content of
// the one found there (name and folder stay), else creates it. Gives its
// Drive id. Throws the Drive interface's failures.
std::string putDriveProjectFile(const GoogleDriveClient& client, const std::string& folderId,
                                const std::string& text, const CancelToken& cancel = {},
                                const DriveUploadOptions& options = {});

// Every "project.json" the application can see, newest first (the first
// page: at most kDriveBackupListSize); a file without a name is listed with
// the catalogue's unnamed-file text.
std::vector<DriveFileEntry> listDriveBackups(const GoogleDriveClient& client,
                                             const CancelToken& cancel = {});

// The file's content as text, streamed (at most kDriveBackupMaxBytes).
// Throws NetworkFailure with the download-failed text and the status for
// any status but 200, ValidationFailure with the not-a-backup text for a
// content that is too large or not UTF-8.
std::string downloadDriveText(const GoogleDriveClient& client, const std::string& fileId,
                              const CancelToken& cancel = {});

}  // namespace tandrel
