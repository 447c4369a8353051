#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/cancel_token.h"
#include "core/transfer_progress.h"

namespace tandrel {

class GoogleDriveClient;

// Every chunk of a resumable upload but the last has this length.
inline constexpr int64_t kDriveUploadChunkBytes = int64_t{8} << 20;
// Failed attempts in a row after which an upload gives up.
inline constexpr int kDriveUploadMaxRetries = 5;

// A file stored on Drive by an upload.
struct DriveUploadResult {
  std::string id;
  std::optional<std::string> webViewLink{};
  bool operator==(const DriveUploadResult&) const = default;
};

// Waits before a retry; returns early once the token fires.
using DriveUploadWait = std::function<void(std::chrono::seconds, const CancelToken&)>;

// The real wait: sleeps, and wakes at once when the token fires.
void waitForDriveRetry(std::chrono::seconds delay, const CancelToken& cancel);

struct DriveUploadOptions {
  DriveUploadWait wait = waitForDriveRetry;
};

// Uploads a local file into a Drive folder with Drive's resumable protocol:
// the upload is opened once, the file goes up in chunks of 8 MiB read at
// the confirmed offset (one chunk in memory), and after a dropped
// connection, a status of 500 or more or a 308 that confirms nothing new the
// upload waits 2, 4, 8, 16 and 32 s, asks the upload address how far it got
// and goes on from there; the sixth such failure in a row ends it. Progress
// is reported on every confirmed chunk and at the end. The file is named
// after the path's last component. Throws NetworkFailure (the catalogue's
// upload texts), CancelledFailure, and FileSystemFailure when the file
// cannot be read. Blocks the calling thread (never the main thread).
DriveUploadResult uploadDriveFileResumable(const GoogleDriveClient& client, const std::string& path,
                                           const CancelToken& cancel, const std::string& folderId,
                                           const std::string& mimeType,
                                           const TransferProgressCallback& onProgress,
                                           const DriveUploadOptions& options = {});

// Uploads bytes in memory with the same resumable protocol: as a new file
// described by the metadata JSON (name, parents, ...) when updateFileId is
// none, else as the new content of that file (a PATCH that keeps its name
// and folder). Throws as uploadDriveFileResumable does.
DriveUploadResult uploadDriveBytesResumable(const GoogleDriveClient& client, std::string_view bytes,
                                            const std::string& mimeType,
                                            const std::optional<std::string>& updateFileId,
                                            const std::string& metadataJson,
                                            const CancelToken& cancel,
                                            const DriveUploadOptions& options = {});

// The offset at which an upload continues, from a status query of its
// address: the confirmed range's end plus 1 on 308 (0 without a readable
// "range"), the size when the upload has already completed, 0 for any other
// status. Throws as HttpClient does.
int64_t queryDriveUploadOffset(const GoogleDriveClient& client, const std::string& uploadAddress,
                               int64_t size, const CancelToken& cancel = {});

// The MIME type an export's file is uploaded with, by its extension in any
// case: .mp4, .jpg, .srt, .txt, else "application/octet-stream".
std::string uploadMimeType(const std::string& path);

// The end plus 1 of the first "bytes=<first>-<last>" in a "range" value;
// none when there is none.
std::optional<int64_t> driveConfirmedOffset(const std::string& range);

}  // namespace tandrel
