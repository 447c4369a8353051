/*
 * Builds the command lines for yt-dlp's metadata, download and stream-address runs. Each list
 * starts from the shared base options, adds what its run needs and ends with the link. The
 * download list depends on the request: quality picks the format options, and an ffmpeg path or
 * subtitle languages add theirs only when present. Calling it again with the languages cleared
 * therefore gives the same run without subtitles.
 */
#include "media/ytdlp_arguments.h"

namespace tandrel {
namespace {

// One progress line per update, in the form parseYtDlpProgressLine reads.
constexpr const char* kProgressTemplate =
    "download:[tandrel] %(progress.downloaded_bytes)s %(progress.total_bytes)s "
    "%(progress.total_bytes_estimate)s %(progress.speed)s %(progress.eta)s";

std::vector<std::string> baseArguments(const std::optional<std::string>& cookieBrowser) {
  std::vector<std::string> arguments = {"--no-playlist", "--no-warnings"};
  // An empty browser name is dropped with its option, which would otherwise get an empty value.
  if (cookieBrowser && !cookieBrowser->empty()) {
    arguments.insert(arguments.end(), {"--cookies-from-browser", *cookieBrowser});
  }
  return arguments;
}

// Must be the last step of a list: yt-dlp reads whatever follows "--" as a link, so options added
// later would be lost.
void appendLink(std::vector<std::string>& arguments, const std::string& link) {
  arguments.insert(arguments.end(), {"--", link});
}

std::vector<std::string> formatArguments(DownloadQuality quality) {
  const std::string sort = "res,fps,vcodec:h264,acodec:m4a";
  switch (quality) {
    case DownloadQuality::best:
      return {"-f", "bv*+ba/b", "-S", sort};
    case DownloadQuality::p1080:
      // Alternatives between slashes are tried from left to right: separate video and audio within
      // the limit, then a single file within it, then any single file. The last has no height
      // limit, so a video offered only in larger sizes still downloads.
      return {"-f", "bv*[height<=1080]+ba/b[height<=1080]/b", "-S", sort};
    case DownloadQuality::p720:
      return {"-f", "bv*[height<=720]+ba/b[height<=720]/b", "-S", sort};
    case DownloadQuality::audioOnly:
      break;
  }
  // Reached through the break for audioOnly; "-x" extracts the audio track, here into m4a.
  return {"-f", "ba/b", "-x", "--audio-format", "m4a"};
}

std::string joinedSubtitleLanguages(const std::vector<std::string>& languages) {
  std::string joined;
  for (const std::string& language : languages) {
    if (!joined.empty()) joined += ',';
    // yt-dlp reads each entry as a pattern, so "en.*" also takes variants such as "en-US". The
    // languages "id" and "en" give "id.*,en.*".
    joined += language + ".*";
  }
  return joined;
}

}  // namespace

std::vector<std::string> ytDlpInfoArguments(const std::string& link,
                                            const std::optional<std::string>& cookieBrowser) {
  auto arguments = baseArguments(cookieBrowser);
  arguments.emplace_back("-J");
  appendLink(arguments, link);
  return arguments;
}

std::vector<std::string> ytDlpDownloadArguments(const YtDlpDownloadRequest& request) {
  auto arguments = baseArguments(request.cookieBrowser);
  // "--print" makes yt-dlp quiet, which also silences the progress template
  // unless "--progress" asks for it.
  arguments.insert(arguments.end(), {"--newline", "--continue", "--no-mtime", "--progress",
                                     "--progress-template", kProgressTemplate});
  const auto format = formatArguments(request.quality);
  arguments.insert(arguments.end(), format.begin(), format.end());
  // The mp4 options cover both outcomes, merged streams and a single file in another container.
  // They are left out for audio, which should stay m4a.
  if (request.quality != DownloadQuality::audioOnly) {
    arguments.insert(arguments.end(), {"--merge-output-format", "mp4", "--remux-video", "mp4"});
  }
  if (request.ffmpegPath)
    arguments.insert(arguments.end(), {"--ffmpeg-location", *request.ffmpegPath});
  if (!request.subtitleLanguages.empty()) {
    arguments.insert(arguments.end(), {"--write-subs", "--write-auto-subs", "--sub-langs",
                                       joinedSubtitleLanguages(request.subtitleLanguages),
                                       "--sub-format", "vtt/best", "--convert-subs", "vtt"});
  }
  // "after_move" prints the path once the file has reached its final place, not the name of an
  // intermediate file.
  arguments.insert(arguments.end(), {"--trim-filenames", "120", "-o", kYtDlpOutputTemplate,
                                     "--print", "after_move:[tandrel-file]%(filepath)s"});
  appendLink(arguments, request.link);
  return arguments;
}

std::vector<std::string> ytDlpStreamUrlArguments(const std::string& link) {
  auto arguments = baseArguments(std::nullopt);
  // Only "b" formats, which hold video and audio together, are asked for: "-g" prints one address
  // per stream, and a separate pair would give two.
  arguments.insert(arguments.end(), {"-f", "b[ext=mp4][height<=720]/b[height<=720]/b", "-g"});
  appendLink(arguments, link);
  return arguments;
}

}  // namespace tandrel
