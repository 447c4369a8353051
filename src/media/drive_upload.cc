/*
 * Sends a local file or a block of memory to Drive in chunks that can be resumed. Both public
 * uploads wrap their data in a source, open an upload to obtain its address, and hand both to one
 * sending loop. That loop trusts the server's confirmed offset over its own count, so the source
 * must be able to read the same range again after a failure. Consecutive failures share one
 * counter across chunks and status queries, and new confirmed bytes reset it. Cancellation is
 * checked between requests and cuts the retry wait short.
 */
#include "media/drive_upload.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stop_token>
#include <system_error>

#include "core/app_failure.h"
#include "core/http_client.h"
#include "core/url_origin.h"
#include "l10n/current_texts.h"
#include "media/google_auth.h"
#include "media/google_drive_client.h"

namespace tandrel {
namespace {

// Failure details keep at most this much of an answer's body.
constexpr size_t kUploadDetailBytes = 2000;

// A body shorter than the limit is returned whole.
std::string uploadDetailOf(const std::string& body) { return body.substr(0, kUploadDetailBytes); }

std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// What a status query or a chunk's answer says about the upload.
struct UploadAnswer {
  // Kept for every answer, so the callers decide what statuses other than 308, 200 and 201 mean.
  int status = 0;
  // Confirmed bytes, from the "range" of a 308.
  int64_t offset = 0;
  // Set on 200 or 201, when the upload is finished and the body describes the stored file.
  std::optional<DriveUploadResult> completed;
};

// A success status without a usable id is treated as a failure, since the caller would have no way
// to refer to the file. The link is optional: the in-memory upload requests just the id.
DriveUploadResult uploadResultOf(const HttpResponse& response) {
  const auto json = nlohmann::json::parse(response.body, nullptr, false);
  if (!json.is_object() || !json.contains("id") || !json["id"].is_string() ||
      json["id"].get<std::string>().empty()) {
    throw NetworkFailure(currentTexts().uploadFailedWithStatus(response.status),
                         "Drive finished the upload without a file id");
  }
  DriveUploadResult result{.id = json["id"].get<std::string>()};
  if (json.contains("webViewLink") && json["webViewLink"].is_string()) {
    result.webViewLink = json["webViewLink"].get<std::string>();
  }
  return result;
}

UploadAnswer uploadAnswerOf(const HttpResponse& response) {
  UploadAnswer answer{.status = response.status};
  if (response.status == 308) {
    // A 308 without a "range" header, or with one that cannot be read, counts as zero confirmed
    // bytes.
    answer.offset = driveConfirmedOffset(response.headers.get("range").value_or("")).value_or(0);
  } else if (response.status == 200 || response.status == 201) {
    answer.completed = uploadResultOf(response);
  }
  return answer;
}

UploadAnswer queryUpload(const GoogleDriveClient& client, const std::string& address, int64_t size,
                         const CancelToken& cancel) {
  HttpRequest request{.method = "PUT", .url = address};
  request.headers = {{"Content-Length", "0"}, {"Content-Range", "bytes */" + std::to_string(size)}};
  return uploadAnswerOf(client.send(std::move(request), cancel));
}

// What an upload sends: a local file read one chunk at a time at an offset,
// or bytes in memory.
class UploadSource {
 public:
  // The size is taken once, here, and later announced to Drive. A file that grows afterwards is
  // sent up to this size; one that shrinks makes a later read fail.
  explicit UploadSource(const std::string& path) : path_(path) {
    std::error_code error;
    size_ = static_cast<int64_t>(std::filesystem::file_size(path, error));
    if (!error) stream_.open(path, std::ios::binary);
    if (error || !stream_) {
      throw FileSystemFailure(
          currentTexts().uploadFileUnreadable(fileNameOf(path)),
          "cannot open the file to upload" + (error ? ": " + error.message() : std::string()));
    }
  }
  // Holds a view and no copy, so the caller's bytes must stay alive and unchanged until the upload
  // returns.
  explicit UploadSource(std::string_view bytes)
      : bytes_(bytes), size_(static_cast<int64_t>(bytes.size())) {}

  int64_t size() const { return size_; }

  // Bytes [offset, end) into `into`.
  void read(int64_t offset, int64_t end, std::string& into) {
    // Tests whether the source is in memory, not whether it has content: an empty view still takes
    // this branch.
    if (bytes_) {
      into.assign(bytes_->substr(static_cast<size_t>(offset), static_cast<size_t>(end - offset)));
      return;
    }
    into.resize(static_cast<size_t>(end - offset));
    // Drops an end or failure state left by an earlier read; a stream in a failed state would
    // refuse the seek.
    stream_.clear();
    stream_.seekg(offset);
    stream_.read(into.data(), static_cast<std::streamsize>(into.size()));
    // A short read must not go out, because the request's headers are built for the full range.
    if (stream_.gcount() != static_cast<std::streamsize>(into.size())) {
      throw FileSystemFailure(currentTexts().uploadFileUnreadable(fileNameOf(path_)),
                              "the file to upload ended early or could not be read");
    }
  }

 private:
  std::string path_;
  // Set for a source in memory, empty for a file.
  std::optional<std::string_view> bytes_;
  int64_t size_ = 0;
  std::ifstream stream_;
};

// Opens a resumable upload with the request (its method, address and
// metadata body set) and gives the upload address.
std::string openUpload(const GoogleDriveClient& client, HttpRequest request, int64_t size,
                       const std::string& mimeType, const CancelToken& cancel) {
  const auto& texts = currentTexts();
  // The body here is metadata, so the type and size of the content to follow travel in their own
  // headers.
  request.headers = {{"Content-Type", "application/json; charset=UTF-8"},
                     {"X-Upload-Content-Type", mimeType},
                     {"X-Upload-Content-Length", std::to_string(size)}};
  const auto response = client.send(std::move(request), cancel);
  // Handled before the general check so that the user sees the missing permission instead of a
  // bare status.
  if (response.status == 403) {
    throw NetworkFailure(texts.driveUploadPermissionMissing(), uploadDetailOf(response.body));
  }
  const auto location = response.headers.get("location");
  if (response.status != 200 || !location || location->empty()) {
    throw NetworkFailure(texts.uploadStartFailedWithStatus(response.status),
                         uploadDetailOf(response.body));
  }
  // The bearer token goes to the API's origin only.
  if (!isSameOrigin(*location, client.url(""))) {
    throw NetworkFailure(texts.uploadStartFailedWithStatus(response.status),
                         "Drive gave an upload address on another origin");
  }
  return *location;
}

// Declared ahead because the public upload functions call it and its definition comes after them.
DriveUploadResult sendResumable(const GoogleDriveClient& client, UploadSource& source,
                                const std::string& address, const CancelToken& cancel,
                                const TransferProgressCallback& onProgress,
                                const DriveUploadOptions& options);

}  // namespace

void waitForDriveRetry(std::chrono::seconds delay, const CancelToken& cancel) {
  std::mutex mutex;
  std::condition_variable woken;
  bool cancelled = false;
  // Registered before the lock is taken: if the token has already fired, the callback runs right
  // here on this thread and needs the mutex. The order of declarations matters too. On return the
  // lock is released first, then the callback is removed, waiting for one still running, and after
  // that the condition variable and mutex go away.
  std::stop_callback onCancel(cancel.whenCancelled(), [&] {
    std::lock_guard lock(mutex);
    cancelled = true;
    woken.notify_all();
  });
  std::unique_lock lock(mutex);
  // The predicate ignores spurious wake-ups and returns at once if cancellation came first. The
  // function returns normally either way, so the caller checks the token itself.
  woken.wait_for(lock, delay, [&] { return cancelled; });
}

// The last byte in the range is inclusive, hence the plus 1: "bytes=0-8388607" gives 8388608. The
// first number must be present, but its value is not used.
std::optional<int64_t> driveConfirmedOffset(const std::string& range) {
  size_t at = 0;
  while ((at = range.find("bytes=", at)) != std::string::npos) {
    at += 6;
    size_t i = at;
    const auto digits = [&] {
      const size_t start = i;
      while (i < range.size() && std::isdigit(static_cast<unsigned char>(range[i]))) ++i;
      return i > start;
    };
    // The search goes on behind the prefix just rejected, so "bytes=-5, bytes=0-9" gives 10.
    if (!digits() || i >= range.size() || range[i] != '-') continue;
    const size_t lastStart = ++i;
    if (!digits()) continue;
    int64_t last = 0;
    for (size_t k = lastStart; k < i; ++k) {
      // Leaves room for one more digit of up to 9 and for the final plus 1. A number too long for
      // that gives none instead of overflowing.
      if (last > (INT64_MAX - 9) / 10) return std::nullopt;
      last = last * 10 + (range[k] - '0');
    }
    return last + 1;
  }
  return std::nullopt;
}

int64_t queryDriveUploadOffset(const GoogleDriveClient& client, const std::string& uploadAddress,
                               int64_t size, const CancelToken& cancel) {
  const auto answer = queryUpload(client, uploadAddress, size, cancel);
  // A finished upload carries no range, so its full size stands for the offset.
  if (answer.completed) return size;
  return answer.status == 308 ? answer.offset : 0;
}

std::string uploadMimeType(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // Only the last extension counts: "Clip.MP4" becomes ".mp4". The unsigned char parameter keeps
  // bytes above 127 from reaching tolower as negative values, which is undefined.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".mp4") return "video/mp4";
  if (extension == ".jpg") return "image/jpeg";
  if (extension == ".srt") return "application/x-subrip";
  if (extension == ".txt") return "text/plain";
  return "application/octet-stream";
}

DriveUploadResult uploadDriveFileResumable(const GoogleDriveClient& client, const std::string& path,
                                           const CancelToken& cancel, const std::string& folderId,
                                           const std::string& mimeType,
                                           const TransferProgressCallback& onProgress,
                                           const DriveUploadOptions& options) {
  // Opened first: a file that cannot be read starts no upload at Drive.
  UploadSource source(path);
  HttpRequest open{.method = "POST",
                   .url = client.url("files",
                                     {{"uploadType", "resumable"},
                                      {"supportsAllDrives", "true"},
                                      {"fields", "id,webViewLink"}},
                                     true)};
  open.body = nlohmann::json{{"name", fileNameOf(path)}, {"parents", {folderId}}}.dump();
  const auto address = openUpload(client, std::move(open), source.size(), mimeType, cancel);
  return sendResumable(client, source, address, cancel, onProgress, options);
}

DriveUploadResult uploadDriveBytesResumable(const GoogleDriveClient& client, std::string_view bytes,
                                            const std::string& mimeType,
                                            const std::optional<std::string>& updateFileId,
                                            const std::string& metadataJson,
                                            const CancelToken& cancel,
                                            const DriveUploadOptions& options) {
  UploadSource source(bytes);
  const GoogleDriveClient::Query query = {
      {"uploadType", "resumable"}, {"supportsAllDrives", "true"}, {"fields", "id"}};
  HttpRequest open{
      .method = updateFileId ? "PATCH" : "POST",
      .url = client.url(updateFileId ? "files/" + *updateFileId : "files", query, true)};
  // An empty object changes no metadata, so an update ignores the JSON passed in.
  open.body = updateFileId ? "{}" : metadataJson;
  const auto address = openUpload(client, std::move(open), source.size(), mimeType, cancel);
  return sendResumable(client, source, address, cancel, {}, options);
}

namespace {

// Each turn of the loop optionally asks for the offset, then sends one chunk and acts on its
// answer. It ends by returning a result, by throwing, or by cancellation.
DriveUploadResult sendResumable(const GoogleDriveClient& client, UploadSource& source,
                                const std::string& address, const CancelToken& cancel,
                                const TransferProgressCallback& onProgress,
                                const DriveUploadOptions& options) {
  const auto& texts = currentTexts();
  const int64_t size = source.size();
  const auto report = [&](int64_t done) {
    if (onProgress) onProgress(TransferProgress{.done = done, .total = size});
  };
  const auto wait = [&](int attempt) {
    // Attempts 1 to 5 give 2, 4, 8, 16 and 32 seconds. An empty wait function in the options falls
    // back to the real wait.
    const auto delay = std::chrono::seconds(int64_t{1} << attempt);
    (options.wait ? options.wait : waitForDriveRetry)(delay, cancel);
  };

  int64_t offset = 0;
  // A successful status query does not reset this; a chunk that moves the offset forward does. A
  // chunk that fails, a query that succeeds and a second failed chunk therefore make two.
  int attempts = 0;
  bool askOffset = false;
  std::string failureDetail;
  // A failed attempt: after the sixth in a row `fail` is thrown, else the
  // upload waits and asks how far it got.
  const auto failedAttempt = [&](auto fail) {
    // The callback must throw when the limit is passed, otherwise the code would go on to wait
    // once more.
    if (++attempts > kDriveUploadMaxRetries) fail();
    wait(attempts);
    askOffset = true;
  };
  // Reads the detail by reference when it throws, so each catch block stores its text before
  // reporting the failure.
  const auto interrupted = [&] { throw NetworkFailure(texts.uploadInterrupted(), failureDetail); };

  while (!cancel.isCancelled()) {
    if (askOffset) {
      // The query comes first after a failure; while the network is still
      // down it fails too, and that counts as one more failed attempt.
      UploadAnswer answer;
      try {
        answer = queryUpload(client, address, size, cancel);
      } catch (const HttpTransferFailure& failure) {
        failureDetail = failure.details().value_or(failure.message());
        failedAttempt(interrupted);
        continue;
      }
      if (answer.completed) {
        // The last chunk arrived but its answer was lost.
        report(size);
        return *answer.completed;
      }
      if (answer.status >= 500) {
        failedAttempt([&] {
          throw NetworkFailure(texts.uploadFailedWithStatus(answer.status),
                               "status query answered " + std::to_string(answer.status));
        });
        continue;
      }
      // An offset past the end would make the next chunk's length negative.
      if (answer.offset > size) {
        throw NetworkFailure(texts.uploadFailedWithStatus(answer.status),
                             "Drive confirmed more bytes than the file has");
      }
      // For another status below 500, sending restarts at byte 0 and the answer to that chunk
      // decides what happens.
      offset = answer.status == 308 ? answer.offset : 0;
      askOffset = false;
    }

    // A file of 20971520 bytes goes up as 0-8388607, 8388608-16777215 and 16777216-20971519.
    const int64_t end = std::min(offset + kDriveUploadChunkBytes, size);
    // One chunk in memory: each request's buffer goes with it.
    HttpRequest chunk{.method = "PUT", .url = address};
    // The body is moved into the request, so a retry reads its bytes from the source again.
    source.read(offset, end, chunk.body);
    chunk.headers = {
        {"Content-Length", std::to_string(end - offset)},
        {"Content-Range", size > 0 ? "bytes " + std::to_string(offset) + "-" +
                                         std::to_string(end - 1) + "/" + std::to_string(size)
                                   : std::string("bytes */0")}};
    HttpResponse response;
    try {
      response = client.send(std::move(chunk), cancel);
    } catch (const HttpTransferFailure& failure) {
      failureDetail = failure.details().value_or(failure.message());
      failedAttempt(interrupted);
      continue;
    }
    const int status = response.status;
    if (status == 200 || status == 201) {
      report(size);
      return uploadResultOf(response);
    }
    if (status == 308) {
      const auto confirmed = driveConfirmedOffset(response.headers.get("range").value_or(""));
      // The server may keep less than was sent. If it confirms 5 MiB of an 8 MiB chunk, the next
      // one starts at 5242880.
      const int64_t next = confirmed.value_or(0);
      if (next > size) {
        throw NetworkFailure(texts.uploadFailedWithStatus(status),
                             "Drive confirmed more bytes than the file has");
      }
      report(next);
      if (next > offset) {
        offset = next;
        attempts = 0;
        continue;
      }
      // Nothing new confirmed: a server that keeps losing the chunk must not
      // hold the upload forever.
      offset = next;
      // On the sixth failure the counter is already 6, so the message says 5 retries.
      failedAttempt([&] {
        throw NetworkFailure(texts.uploadFailedWithStatus(status),
                             "no progress after " + std::to_string(attempts - 1) + " retries");
      });
      // The 308 has just given the offset, so the query that a failed attempt normally requests is
      // skipped.
      askOffset = false;
      continue;
    }
    // Statuses below 500 that were not handled above are final. The limit is also tested here, so
    // that the last server error is thrown with its body as detail.
    if (status < 500 || attempts + 1 > kDriveUploadMaxRetries) {
      throw NetworkFailure(texts.uploadFailedWithStatus(status), uploadDetailOf(response.body));
    }
    // The empty callback is enough because the check above has already thrown at the limit.
    failedAttempt([] {});
  }
  // Reached when the token has fired, including during a retry wait.
  throw CancelledFailure(texts.cancelled());
}

}  // namespace

}  // namespace tandrel
