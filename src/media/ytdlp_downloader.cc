/*
 * Runs yt-dlp to read a link's metadata, download it or resolve a playable address. The metadata
 * and address runs go through runYtDlp and parse the captured output. The download runs the
 * program itself, since it may need a second attempt and must see the original error to decide on
 * it. Its output goes line by line to a YtDlpLineHandler, which feeds the callbacks and remembers
 * the final path; that path is checked on disk before a result is returned.
 */
#include "media/ytdlp_downloader.h"

#include <filesystem>
#include <system_error>

#include "core/app_failure.h"
#include "core/ascii_text.h"
#include "l10n/current_texts.h"
#include "media/social_platform.h"
#include "media/subtitle_files.h"
#include "media/ytdlp_error_message.h"

namespace tandrel {
namespace {

const std::vector<std::string> kSubtitleLanguages = {"id", "en"};

// A failure without details is searched as empty text and so never counts as a subtitle failure.
bool isSubtitleFailure(const ProcessFailure& failure) {
  return asciiLowerCase(failure.details().value_or(""))
             .find("unable to download video subtitles") != std::string::npos;
}

// Only the message is replaced; details and exit code are carried over from the original failure.
ProcessFailure friendlyFailure(const ProcessFailure& failure, const std::string& link) {
  return ProcessFailure(friendlyYtDlpError(failure.details().value_or(""), platformOfUrl(link)),
                        failure.details(), failure.exitCode());
}

}  // namespace

ProcessOutput YtDlpDownloader::runYtDlp(const std::string& link,
                                        const std::vector<std::string>& arguments,
                                        const ProcessRunOptions& options) const {
  // Looked up outside the try block, so a missing program is not reworded as a failed run.
  const std::string program = locator_.require(Tool::ytDlp);
  try {
    return runner_.run(program, arguments, options);
  } catch (const ProcessFailure& failure) {
    throw friendlyFailure(failure, link);
  }
}

VideoLinkInfo YtDlpDownloader::fetchInfo(const std::string& link,
                                         const std::optional<std::string>& cookieBrowser) const {
  const ProcessOutput output = runYtDlp(link, ytDlpInfoArguments(link, cookieBrowser), {});
  try {
    // Output that parses badly can raise ProcessFailure too, and it gets the same wording as a
    // failed run; other exceptions pass through.
    return parseVideoLinkInfo(output.stdout);
  } catch (const ProcessFailure& failure) {
    throw friendlyFailure(failure, link);
  }
}

LinkDownloadResult YtDlpDownloader::download(
    const std::string& link, const CancelToken& cancel,
    const std::optional<std::string>& cookieBrowser,
    const std::function<void(const YtDlpProgress&)>& onProgress,
    const std::function<void(const std::string&)>& onStatus, const std::string& outputFolder,
    DownloadQuality quality) const {
  namespace fs = std::filesystem;
  const std::string program = locator_.require(Tool::ytDlp);
  YtDlpDownloadRequest request{.link = link,
                               .cookieBrowser = cookieBrowser,
                               .quality = quality,
                               .ffmpegPath = locator_.find(Tool::ffmpeg),
                               .subtitleLanguages = kSubtitleLanguages};
  // The run's working folder is the output folder, which the output template
  // is relative to.
  std::error_code error;
  fs::create_directories(outputFolder, error);

  YtDlpLineHandler handler(onProgress, onStatus);
  ProcessRunOptions options;
  options.workingDirectory = outputFolder;
  options.cancelToken = cancel;
  options.captureStdout = false;
  // The lambda refers to the local handler, which must outlive both runs.
  options.onStdoutLine = [&handler](const std::string& line) { handler.handleLine(line); };
  try {
    try {
      runner_.run(program, ytDlpDownloadArguments(request), options);
    } catch (const ProcessFailure& failure) {
      // The rethrow reaches the outer catch, which words the message. Wording it earlier would
      // hide the text this test looks for.
      if (!isSubtitleFailure(failure)) throw;
      // The first run may already have reported a path, which must not pass for the second run's
      // result.
      handler.forgetFinalPath();
      // Clearing the list drops the subtitle options from the second run and also leaves
      // findSubtitleFiles below with no languages to look for.
      request.subtitleLanguages.clear();
      runner_.run(program, ytDlpDownloadArguments(request), options);
    }
  } catch (const ProcessFailure& failure) {
    throw friendlyFailure(failure, link);
  }

  const auto& reported = handler.finalPath();
  if (!reported || reported->empty()) throw ProcessFailure(currentTexts().ytDlpOutputMissing());
  // yt-dlp reports an absolute path; a relative one is taken as relative to
  // the folder it ran in.
  const fs::path mediaPath = fs::path(outputFolder) / *reported;
  // With the error code, a missing file or a failed lookup answers false instead of throwing.
  if (!fs::is_regular_file(mediaPath, error)) {
    throw ProcessFailure(currentTexts().ytDlpOutputMissing());
  }
  return {mediaPath.string(), findSubtitleFiles(mediaPath.string(), request.subtitleLanguages)};
}

std::string YtDlpDownloader::resolveStreamUrl(const std::string& link) const {
  const ProcessOutput output = runYtDlp(link, ytDlpStreamUrlArguments(link), {});
  const std::string_view text = trimAsciiWhiteSpace(output.stdout);
  // Keeps the first line only, without a trailing carriage return; empty output gives an empty
  // string.
  return std::string(trimAsciiWhiteSpace(text.substr(0, text.find('\n'))));
}

}  // namespace tandrel
