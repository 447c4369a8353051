/*
 * Finds out the latest yt-dlp release and installs its program file. YtDlpUpdater only holds the
 * client, folder, platform and host and builds names and addresses from them; the free functions
 * do the work. The version check reads a tag out of a redirect and compares it with the installed
 * version. The install is separate and needs no tag: it reads the checksum list first, because the
 * digest found there must be handed to the downloader along with the program's address.
 */
#include "media/yt_dlp_updater.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "core/app_failure.h"
#include "core/ascii_text.h"
#include "core/http_client.h"
#include "core/logging.h"
#include "l10n/current_texts.h"
#include "media/resumable_downloader.h"

namespace tandrel {
namespace {

constexpr auto kTagLookupTimeout = std::chrono::seconds(10);
constexpr mode_t kProgramMode = 0755;

// The path of an absolute or relative address, without query and fragment.
std::string_view pathOfAddress(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  if (auto scheme = address.find("://"); scheme != std::string_view::npos) {
    auto pathStart = address.find('/', scheme + 3);
    return pathStart == std::string_view::npos ? std::string_view() : address.substr(pathStart);
  }
  return address;
}

}  // namespace

std::string defaultYtDlpReleaseHost() { return TANDREL_YTDLP_RELEASE_HOST; }

YtDlpUpdater::YtDlpUpdater(std::shared_ptr<const HttpClient> client, std::filesystem::path binDir,
                           std::string platform, std::string releaseHost)
    : client_(std::move(client)),
      binDir_(std::move(binDir)),
      platform_(std::move(platform)),
      releaseHost_(std::move(releaseHost)) {}

std::string YtDlpUpdater::releaseUrl(std::string_view path) const {
  return releaseHost_ + "/yt-dlp/yt-dlp/releases/" + std::string(path);
}

std::optional<std::string> latestTagFromLocation(const std::optional<std::string>& location) {
  if (!location) return std::nullopt;
  auto path = pathOfAddress(trimAsciiWhiteSpace(*location));
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the segment.
  // "/releases/tag/v1" gives "v1", and "/releases/tag/" gives an empty segment.
  auto segment = path.substr(path.rfind('/') + 1);
  if (segment.empty() || segment == "latest") return std::nullopt;
  return std::string(segment);
}

std::optional<std::string> fetchLatestYtDlpTag(const YtDlpUpdater& updater) {
  try {
    // The tag is only in the Location header of the redirect itself, so following it would lose
    // the answer. The status is not looked at; a response without that header gives none.
    auto response = updater.client()->send(HttpRequest{.url = updater.releaseUrl("latest"),
                                                       .followRedirects = false,
                                                       .totalTimeout = kTagLookupTimeout});
    return latestTagFromLocation(response.headers.get("location"));
  } catch (const std::exception& error) {
    logger("YtDlpUpdater").info(std::string("latest release unknown: ") + error.what());
    return std::nullopt;
  }
}

std::optional<std::string> checksumForFile(std::string_view list, std::string_view fileName) {
  size_t lineStart = 0;
  // A last line without a newline ends at list.size(), which sets lineStart to size + 1 and ends
  // the loop.
  while (lineStart <= list.size()) {
    auto lineEnd = std::min(list.find('\n', lineStart), list.size());
    auto line = trimAsciiWhiteSpace(list.substr(lineStart, lineEnd - lineStart));
    lineStart = lineEnd + 1;

    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
      // The line is trimmed, so it starts with a field, and each pass moves from one field's start
      // to the next. "AB12  *yt-dlp_linux" splits into "AB12" and "*yt-dlp_linux", then matches
      // "yt-dlp_linux" and answers "ab12".
      auto end = std::find_if(line.begin() + at, line.end(), isAsciiWhiteSpace) - line.begin();
      fields.push_back(line.substr(at, end - at));
      at = std::find_if_not(line.begin() + end, line.end(), isAsciiWhiteSpace) - line.begin();
    }
    if (fields.size() != 2) continue;
    std::string name(fields[1]);
    if (auto star = name.find('*'); star != std::string::npos) name.erase(star, 1);
    if (name != fileName) continue;
    return asciiLowerCase(fields[0]);
  }
  return std::nullopt;
}

std::filesystem::path downloadLatestYtDlp(const YtDlpUpdater& updater, const CancelToken& cancel,
                                          const TransferProgressCallback& onProgress) {
  auto sums = updater.client()->send(
      HttpRequest{.url = updater.releaseUrl("latest/download/SHA2-256SUMS")}, cancel);
  if (sums.status != 200) {
    throw NetworkFailure(currentTexts().ytDlpChecksumFetchFailed(sums.status));
  }
  auto fileName = updater.releaseFileName();
  auto digest = checksumForFile(sums.body, fileName);
  if (!digest) throw NetworkFailure(currentTexts().checksumNotFoundFor(fileName));
  return ResumableDownloader(updater.client())
      .download(updater.releaseUrl("latest/download/" + fileName), updater.binaryPath(), cancel,
                onProgress, digest, kProgramMode);
}

bool isYtDlpUpToDate(const std::optional<std::string>& installed,
                     const std::optional<std::string>& latestTag) {
  // This tests equality, not order, and an unknown version on either side counts as not up to
  // date.
  return installed && latestTag &&
         trimAsciiWhiteSpace(*installed) == trimAsciiWhiteSpace(*latestTag);
}

}  // namespace tandrel
