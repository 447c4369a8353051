/*
 * Runs the external programs with short diagnostic arguments and interprets what they print or how
 * they exit. runProbe applies a time limit to each run, while the text parsers start no process
 * and work on output already captured. probeFfmpeg combines both into an FfmpegInfo;
 * probeToolVersion gives one display text per tool and turns exceptions into an empty result.
 */
#include "core/tool_probes.h"

#include <cctype>

#include "core/app_failure.h"
#include "core/encoder_args.h"
#include "core/logging.h"
#include "core/process_runner.h"
#include "core/tool_locator.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Without a line break find gives npos, and substr then takes the whole text.
std::string firstLine(std::string_view text) { return trim(text.substr(0, text.find('\n'))); }

ProcessOutput runProbe(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeout, ProcessRunOptions options = {}) {
  options.timeout = timeout;
  return ProcessRunner().run(program, arguments, options);
}

// whisper-cli prints its long help to standard error, "usage" first, so the
// word is looked for in every line rather than in the 40-line tail.
std::string whisperVersionText(const std::string& program, std::chrono::milliseconds timeout) {
  bool usage = false;
  ProcessRunOptions options;
  options.throwOnError = false;
  options.captureStdout = false;
  // Both streams share one handler, which captures the local flag by reference; the flag is read
  // only after the run has returned.
  options.onStdoutLine = options.onStderrLine = [&usage](const std::string& line) {
    usage = usage || line.find("usage") != std::string::npos;
  };
  runProbe(program, {"--help"}, timeout, options);
  return usage ? currentTexts().whisperCliAvailable() : currentTexts().toolNotRecognized();
}

}  // namespace

std::optional<std::string> probeToolVersion(const ToolLocator& locator, Tool tool,
                                            std::chrono::milliseconds timeout) {
  try {
    if (!locator.find(tool)) return std::nullopt;
    const std::string program = locator.require(tool);
    switch (tool) {
      case Tool::ffmpeg:
      case Tool::ffprobe:
        return firstLine(runProbe(program, {"-version"}, timeout).stdout);
      case Tool::whisper:
        return whisperVersionText(program, timeout);
      case Tool::ytDlp:
      case Tool::facetrack:
      case Tool::segment:
        return trim(runProbe(program, {"--version"}, timeout).stdout);
    }
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

bool testEncoder(const ToolLocator& locator, VideoEncoder encoder,
                 std::chrono::milliseconds timeout) {
  try {
    // The input is generated by lavfi and the output goes to the null muxer, so the test needs no
    // media file and writes none. The source offers about six frames (0.2 s at 30 per second), of
    // which one is encoded.
    std::vector<std::string> args = {"-hide_banner",
                                     "-loglevel",
                                     "error",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "color=c=black:s=256x256:r=30:d=0.2",
                                     "-frames:v",
                                     "1"};
    const auto video = encoderArgs(encoder, RenderQuality::draft);
    args.insert(args.end(), video.begin(), video.end());
    args.insert(args.end(), {"-f", "null", "-"});
    ProcessRunOptions options;
    // A nonzero exit is an expected answer here: it becomes false through the comparison below,
    // while only a thrown failure reaches the log.
    options.throwOnError = false;
    return runProbe(locator.require(Tool::ffmpeg), args, timeout, options).exitCode == 0;
  } catch (const AppFailure& failure) {
    logger("FfmpegService")
        .info("encoder " + std::string(videoEncoderCodec(encoder)) +
              " unavailable: " + failure.toString());
    return false;
  }
}

bool hasFfmpegFilter(std::string_view filterList, std::string_view name) {
  // A line of white space, flags, white space, then the filter's name followed
  // by white space or the line's end.
  size_t start = 0;
  while (start < filterList.size()) {
    size_t end = filterList.find('\n', start);
    if (end == std::string_view::npos) end = filterList.size();
    const std::string_view line = filterList.substr(start, end - start);
    start = end + 1;
    // For " T.. ass V->V" the flags run from 1 up to 4, the name starts at 5 and ends before 8,
    // where white space confirms that "ass" is the whole name and not the start of a longer one.
    size_t i = 0;
    // False past the end of the line, so the white-space loops stop there. The cast keeps bytes
    // above 127 valid for isspace.
    const auto space = [&](size_t at) {
      return at < line.size() && std::isspace((unsigned char)line[at]);
    };
    while (space(i)) ++i;
    const size_t flags = i;
    while (i < line.size() && !space(i)) ++i;
    // Skips blank lines and lines with a single word, which have no name after the flags.
    if (i == flags || !space(i)) continue;
    while (space(i)) ++i;
    // The name ends at white space or at the end of its line (or output).
    const size_t after = i + name.size();
    if (line.substr(i, name.size()) == name && (after == line.size() || space(after))) return true;
  }
  return false;
}

bool isLgplBuild(std::string_view versionOutput) {
  return versionOutput.find("--enable-gpl") == std::string_view::npos &&
         versionOutput.find("--enable-nonfree") == std::string_view::npos;
}

std::optional<int> ffmpegMajorVersion(std::string_view versionLine) {
  constexpr std::string_view prefix = "ffmpeg version ";
  if (versionLine.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view rest = versionLine.substr(prefix.size());
  // "n6.1" gives 6, while a snapshot name starting with a capital "N" has no digit here and gives
  // none.
  if (!rest.empty() && rest.front() == 'n') rest.remove_prefix(1);
  int major = 0;
  size_t digits = 0;
  // At most six digits are read, so major stays within 999999 and cannot overflow.
  while (digits < rest.size() && std::isdigit((unsigned char)rest[digits]) && digits < 6)
    major = major * 10 + (rest[digits++] - '0');
  if (digits == 0) return std::nullopt;
  return major;
}

FfmpegInfo probeFfmpeg(const ToolLocator& locator) {
  const std::string version =
      runProbe(locator.require(Tool::ffmpeg), {"-hide_banner", "-version"}, kProbeTimeout).stdout;
  const std::string filters =
      runProbe(locator.require(Tool::ffmpeg), {"-hide_banner", "-filters"}, kProbeTimeout).stdout;
  FfmpegInfo info;
  // The tests run one after another, each with the default limit of 15 seconds, so four hanging
  // encoders can hold the caller for about a minute.
  for (const VideoEncoder encoder : kSelfTestedEncoders)
    if (testEncoder(locator, encoder)) info.hardwareEncoders.push_back(encoder);
  info.versionLine = firstLine(version);
  info.majorVersion = ffmpegMajorVersion(info.versionLine);
  // The whole output is searched, since the configure flags are not on the first line.
  info.lgplBuild = isLgplBuild(version);
  info.subtitlesAvailable =
      hasFfmpegFilter(filters, "subtitles") && hasFfmpegFilter(filters, "ass");
  return info;
}

std::vector<VideoEncoder> loadVideoEncoders(const std::function<FfmpegInfo()>& ffmpegInfo,
                                            std::optional<VideoEncoder> chosen) {
  return preferEncoderFirst(chosen, ffmpegInfo().hardwareEncoders);
}

}  // namespace tandrel
