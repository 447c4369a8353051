#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cancel_token.h"
#include "core/transfer_progress.h"

namespace tandrel {

class HttpClient;

// Header fields added to one request, asked for anew before every request
// a download sends (a resume included), on the downloading thread; what it
// throws ends the download.
using RequestHeaderSource =
    std::function<std::vector<std::pair<std::string, std::string>>(const CancelToken&)>;

// The partial file of a download: the target's name with ".part" appended,
// beside it.
std::filesystem::path partialFileOf(const std::filesystem::path& target);

// Fetches one file over HTTP into place: the body goes to the partial file,
// which carries an interrupted or cancelled transfer over to the next call
// (a Range request from its size); the target is replaced only by a
// complete, checked file. Calls for one target run one after the other, in
// this process. Stateless otherwise; thread-safe. Blocks: call it from a
// job's thread.
class ResumableDownloader {
 public:
  // With a header source, requests follow no redirect: its fields may hold
  // credentials for the address's origin only.
  explicit ResumableDownloader(std::shared_ptr<const HttpClient> client,
                               RequestHeaderSource headers = {});

  // Completes with the target path. expectedSha256 (hex, any case) is
  // checked before the move; a mismatch deletes the partial file. mode, when
  // given, is set on the checked file before the move. onProgress runs on
  // the calling thread for every received piece.
  //
  // Fails with NetworkFailure (connection, status, incomplete body, digest),
  // CancelledFailure, or FileSystemFailure (the disk); after every failure
  // but a digest mismatch the partial file keeps what arrived, and the
  // target is untouched.
  //
  // A call that finds another call for the same target running waits for it
  // (cancellably); when that one succeeded for the same url and digest, it
  // completes with the target without a transfer of its own.
  std::filesystem::path download(const std::string& url, const std::filesystem::path& target,
                                 const CancelToken& cancel,
                                 const TransferProgressCallback& onProgress,
                                 const std::optional<std::string>& expectedSha256 = std::nullopt,
                                 std::optional<mode_t> mode = std::nullopt) const;

 private:
  std::shared_ptr<const HttpClient> client_;
  RequestHeaderSource headers_;
};

}  // namespace tandrel
