#include "media/resumable_downloader.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

#include "core/app_failure.h"
#include "core/ascii_text.h"
#include "core/formatting.h"
#include "core/http_client.h"
#include "core/logging.h"
#include "core/part_file_writer.h"
#include "l10n/current_texts.h"
#include "media/file_sha256.h"

namespace tandrel {
namespace {

// An error page's text is kept to this many characters; reading stops after
// enough bytes for them in any encoding.
constexpr size_t kErrorBodyCharacters = 500;
constexpr size_t kErrorBodyBytes = kErrorBodyCharacters * 4;

const Logger& downloadLog() { return logger("Download"); }

// One transfer at a time per target path in this process. A call waits at
// the gate while another call holds it and learns, once in, whether a
// transfer that ended meanwhile delivered the same file.
class TargetGate {
 public:
  TargetGate(const std::filesystem::path& target, const CancelToken& cancel)
      : key_(std::filesystem::absolute(target).lexically_normal().string()) {
    std::unique_lock lock(mutex());
    Slot& slot = slots()[key_];
    ++slot.users;
    seenFinished_ = slot.finished;
    bool entered = changed().wait(lock, cancel.whenCancelled(), [&slot] { return !slot.busy; });
    if (!entered) {
      leave(slot);
      throw CancelledFailure(currentTexts().cancelled());
    }
    slot.busy = true;
  }

  ~TargetGate() {
    std::lock_guard lock(mutex());
    Slot& slot = slots()[key_];
    slot.busy = false;
    ++slot.finished;
    slot.last = outcome_;
    leave(slot);
    changed().notify_all();
  }

  TargetGate(const TargetGate&) = delete;
  TargetGate& operator=(const TargetGate&) = delete;

  // True when a transfer that ended while this call waited succeeded with
  // the same address and digest.
  bool peerDelivered(const std::string& url, const std::optional<std::string>& digest) const {
    std::lock_guard lock(mutex());
    const Slot& slot = slots()[key_];
    return slot.finished != seenFinished_ && slot.last &&
           *slot.last == Outcome{.url = url, .digest = digest};
  }

  void succeeded(const std::string& url, const std::optional<std::string>& digest) {
    outcome_ = Outcome{.url = url, .digest = digest};
  }

 private:
  struct Outcome {
    std::string url;
    std::optional<std::string> digest;
    bool operator==(const Outcome&) const = default;
  };
  // Guarded by mutex().
  struct Slot {
    bool busy = false;
    int users = 0;
    uint64_t finished = 0;
    // The last transfer's address and digest when it succeeded.
    std::optional<Outcome> last;
  };

  static std::mutex& mutex() {
    static std::mutex instance;
    return instance;
  }
  static std::condition_variable_any& changed() {
    static std::condition_variable_any instance;
    return instance;
  }
  static std::map<std::string, Slot>& slots() {
    static std::map<std::string, Slot> instance;
    return instance;
  }
  void leave(Slot& slot) const {
    if (--slot.users == 0) slots().erase(key_);
  }

  std::string key_;
  uint64_t seenFinished_ = 0;
  std::optional<Outcome> outcome_;
};

// The size of the partial file; 0 when there is no regular file.
int64_t partialSize(const std::filesystem::path& partial) {
  struct stat info {};
  if (::stat(partial.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return info.st_size;
}

std::optional<int64_t> readNumber(std::string_view text) {
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A of "bytes A-B/N" (N may be "*").
std::optional<int64_t> contentRangeStart(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view text = *value;
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  auto dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  return readNumber(text.substr(0, dash));
}

// N of "bytes A-B/N" (none for "*").
std::optional<int64_t> contentRangeSize(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  auto slash = value->rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return readNumber(std::string_view(*value).substr(slash + 1));
}

// N of "bytes */N".
std::optional<int64_t> unsatisfiedRangeSize(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view text = *value;
  if (!text.starts_with("bytes */")) return std::nullopt;
  return readNumber(text.substr(8));
}

// The first characters of a body read as UTF-8; "" when it is not UTF-8.
// The body may end inside a character where reading stopped.
std::string errorBodyText(const std::string& body, bool cut) {
  const char* end = nullptr;
  if (!g_utf8_validate(body.data(), static_cast<gssize>(body.size()), &end)) {
    bool onlyCutShort = cut && body.data() + body.size() - end < 4;
    if (!onlyCutShort) return "";
  }
  auto validBytes = static_cast<glong>(end - body.data());
  glong characters = std::min<glong>(g_utf8_strlen(body.data(), validBytes), kErrorBodyCharacters);
  const char* stop = g_utf8_offset_to_pointer(body.data(), characters);
  return std::string(body.data(), stop);
}

// What one request turned into.
enum class Fetched { written, alreadyComplete, startOver };

class Fetch {
 public:
  // withDigest: the SHA-256 of the partial file is computed on the way,
  // so the file need not be read again.
  Fetch(const HttpClient& client, const RequestHeaderSource& headers, const std::string& url,
        const std::filesystem::path& partial, const CancelToken& cancel,
        const TransferProgressCallback& onProgress, bool withDigest)
      : client_(client),
        headers_(headers),
        url_(url),
        partial_(partial),
        cancel_(cancel),
        onProgress_(onProgress),
        withDigest_(withDigest) {}

  // One request from offset. mayStartOver: a reply that does not continue
  // the partial file asks for a fresh start instead of failing.
  Fetched run(int64_t offset, bool mayStartOver) {
    offset_ = offset;
    mayStartOver_ = mayStartOver;
    action_ = Action::failStatus;
    received_ = 0;
    total_.reset();
    errorBody_.clear();
    hash_.reset();
    HttpRequest request{.url = url_};
    if (headers_) {
      request.followRedirects = false;
      for (auto& field : headers_(cancel_)) request.headers.push_back(std::move(field));
    }
    if (offset > 0) request.headers.emplace_back("Range", "bytes=" + std::to_string(offset) + "-");
    client_.stream(
        request, cancel_, [this](const HttpResponseHead& head) { onHead(head); },
        [this](std::string_view piece) { return onPiece(piece); });

    switch (action_) {
      case Action::failStatus:
        throw NetworkFailure(currentTexts().downloadFailedWithStatus(status_),
                             errorBodyText(errorBody_, errorBody_.size() >= kErrorBodyBytes));
      case Action::startOver:
        return Fetched::startOver;
      case Action::drain:
        return Fetched::alreadyComplete;
      case Action::write:
        break;
    }
    writer_.finish();
    if (total_ && received_ < *total_) {
      throw NetworkFailure(currentTexts().downloadIncomplete());
    }
    return Fetched::written;
  }

  // The digest of what the last run wrote; none when it wrote nothing or no
  // digest was asked for. Once only.
  std::optional<std::string> writtenDigest() {
    if (!hash_) return std::nullopt;
    return hash_->finish();
  }

 private:
  enum class Action { write, drain, startOver, failStatus };

  void onHead(const HttpResponseHead& head) {
    status_ = head.status;
    auto contentRange = head.headers.get("content-range");
    if (head.status == 200) {
      startWriting(0, head.contentLength);
    } else if (head.status == 206) {
      auto start = contentRangeStart(contentRange);
      if (start && *start != offset_) {
        refuseOrStartOver(
            currentTexts().downloadFailedWithStatus(206),
            "Content-Range " + *contentRange + " for a request from " + std::to_string(offset_));
        return;
      }
      startWriting(offset_, head.contentLength);
      // A server may send less than the rest; the file's own size then
      // keeps the shortened part from counting as complete.
      if (auto size = contentRangeSize(contentRange); size && (!total_ || *size > *total_)) {
        total_ = *size;
      }
    } else if (head.status == 416) {
      if (offset_ == 0) throw NetworkFailure(currentTexts().serverRefusedRange(), url_);
      auto size = unsatisfiedRangeSize(contentRange);
      if (size && *size != offset_) {
        refuseOrStartOver(currentTexts().serverRefusedRange(), url_);
        return;
      }
      action_ = Action::drain;
    } else {
      action_ = Action::failStatus;
    }
  }

  bool onPiece(std::string_view piece) {
    switch (action_) {
      case Action::write:
        writer_.write(piece);
        if (hash_) hash_->update(piece);
        received_ += static_cast<int64_t>(piece.size());
        onProgress_(TransferProgress{.done = received_, .total = total_});
        return true;
      case Action::drain:
        return true;
      case Action::startOver:
        return false;
      case Action::failStatus:
        errorBody_.append(piece.substr(0, kErrorBodyBytes - errorBody_.size()));
        return errorBody_.size() < kErrorBodyBytes;
    }
    return false;
  }

  // The reply does not continue the partial file (a stale or foreign one):
  // start over from byte 0 once, else fail.
  void refuseOrStartOver(std::string message, std::string details) {
    if (!mayStartOver_) throw NetworkFailure(std::move(message), std::move(details));
    downloadLog().info("the partial file " + partial_.string() +
                       " does not continue the served file; starting over");
    action_ = Action::startOver;
  }

  // The mode follows the status before any byte is written: a 200 rewrites
  // the partial file, a 206 from the offset extends it.
  void startWriting(int64_t from, std::optional<int64_t> contentLength) {
    if (withDigest_) {
      hash_.emplace();
      if (from > 0) {
        try {
          hash_->updateFromFile(partial_, static_cast<uintmax_t>(from));
        } catch (const std::system_error& failure) {
          throwDownloadFileError(failure.code().value(), partial_, "read");
        }
      }
    }
    writer_.open(partial_, from > 0);
    received_ = from;
    if (contentLength) total_ = *contentLength + from;
    action_ = Action::write;
  }

  const HttpClient& client_;
  const RequestHeaderSource& headers_;
  const std::string& url_;
  const std::filesystem::path& partial_;
  const CancelToken& cancel_;
  const TransferProgressCallback& onProgress_;
  const bool withDigest_;

  int64_t offset_ = 0;
  bool mayStartOver_ = false;
  Action action_ = Action::failStatus;
  int status_ = 0;
  PartFileWriter writer_;
  int64_t received_ = 0;
  std::optional<int64_t> total_;
  std::string errorBody_;
  std::optional<BackgroundSha256> hash_;
};

void syncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::filesystem::path partialFileOf(const std::filesystem::path& target) {
  return target.string() + ".part";
}

ResumableDownloader::ResumableDownloader(std::shared_ptr<const HttpClient> client,
                                         RequestHeaderSource headers)
    : client_(std::move(client)), headers_(std::move(headers)) {}

std::filesystem::path ResumableDownloader::download(
    const std::string& url, const std::filesystem::path& target, const CancelToken& cancel,
    const TransferProgressCallback& onProgress, const std::optional<std::string>& expectedSha256,
    std::optional<mode_t> mode) const {
  auto partial = partialFileOf(target);
  std::optional<std::string> digest;
  if (expectedSha256) digest = asciiLowerCase(*expectedSha256);

  TargetGate gate(target, cancel);
  std::error_code error;
  if (gate.peerDelivered(url, digest) && std::filesystem::is_regular_file(target, error)) {
    return target;
  }
  if (!partial.parent_path().empty()) {
    std::filesystem::create_directories(partial.parent_path(), error);
    if (error) throwDownloadFileError(error.value(), partial.parent_path(), "create");
  }

  Fetch fetch(*client_, headers_, url, partial, cancel, onProgress, digest.has_value());
  if (fetch.run(partialSize(partial), true) == Fetched::startOver) {
    if (::truncate(partial.c_str(), 0) != 0) throwDownloadFileError(errno, partial, "truncate");
    fetch.run(0, false);
  }

  if (digest) {
    auto actual = fetch.writtenDigest();
    if (!actual) {
      try {
        actual = sha256OfFile(partial);
      } catch (const std::system_error& failure) {
        throwDownloadFileError(failure.code().value(), partial, "read");
      }
    }
    if (*actual != *digest) {
      std::filesystem::remove(partial, error);
      throw NetworkFailure(currentTexts().fileChecksumMismatch(),
                           "expected " + *expectedSha256 + ", got " + *actual);
    }
  }
  if (mode && ::chmod(partial.c_str(), *mode) != 0) throwDownloadFileError(errno, partial, "chmod");
  // rename replaces the target in one step: the old file stays in place
  // until the new one is complete.
  if (::rename(partial.c_str(), target.c_str()) != 0)
    throwDownloadFileError(errno, target, "rename");
  syncFolder(target.parent_path());
  gate.succeeded(url, digest);
  return target;
}

}  // namespace tandrel
