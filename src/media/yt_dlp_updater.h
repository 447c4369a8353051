#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/cancel_token.h"
#include "core/transfer_progress.h"

namespace tandrel {

class HttpClient;

// The yt-dlp release host of the release build (a build setting).
std::string defaultYtDlpReleaseHost();

// Installs yt-dlp releases into the application's own "bin" folder.
// Immutable; thread-safe.
class YtDlpUpdater {
 public:
  YtDlpUpdater(std::shared_ptr<const HttpClient> client, std::filesystem::path binDir,
               std::string platform = "linux", std::string releaseHost = defaultYtDlpReleaseHost());

  const std::shared_ptr<const HttpClient>& client() const { return client_; }
  // Where the downloaded program lands, whatever copy the tool locator
  // finds first: the "bin" folder + "yt-dlp".
  std::filesystem::path binaryPath() const { return binDir_ / "yt-dlp"; }
  // The release's program file for the platform ("yt-dlp_linux").
  std::string releaseFileName() const { return "yt-dlp_" + platform_; }
  // The release host + "/yt-dlp/yt-dlp/releases/" + path.
  std::string releaseUrl(std::string_view path) const;

 private:
  std::shared_ptr<const HttpClient> client_;
  std::filesystem::path binDir_;
  std::string platform_;
  std::string releaseHost_;
};

// The last path segment of the address the "latest" page redirects to;
// none for an empty segment or "latest".
std::optional<std::string> latestTagFromLocation(const std::optional<std::string>& location);

// The latest release's tag (the "latest" page's redirect, not followed,
// within 10 s), or none. Never fails. Blocks.
std::optional<std::string> fetchLatestYtDlpTag(const YtDlpUpdater& updater);

// The digest of fileName in a SHA-256 sum list ("<hash> [*]<name>" lines),
// in lower case; none without a line for it.
std::optional<std::string> checksumForFile(std::string_view list, std::string_view fileName);

// Fetches the latest release's checksum list, then the program file, checked
// against its listed digest and made executable before it replaces the
// installed copy; answers the installed path. Throws NetworkFailure when the
// list cannot be had or names no such file (nothing is downloaded then),
// else as ResumableDownloader::download. Blocks.
std::filesystem::path downloadLatestYtDlp(const YtDlpUpdater& updater, const CancelToken& cancel,
                                          const TransferProgressCallback& onProgress);

// Both versions known and equal once trimmed.
bool isYtDlpUpToDate(const std::optional<std::string>& installed,
                     const std::optional<std::string>& latestTag);

}  // namespace tandrel
