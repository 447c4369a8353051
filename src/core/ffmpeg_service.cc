/*
 * Builds argument lists for ffmpeg and ffprobe, hands them to the process runner and turns what
 * the programs leave behind into results or failures. Long work goes through run, which reports
 * progress and can be cancelled or paused; probes and single frames call the runner directly with
 * a time-out instead. Each operation finds its program before it touches a media file, so a
 * missing tool shows up first.
 */
#include "core/ffmpeg_service.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "core/app_failure.h"
#include "core/ffmpeg_output.h"
#include "core/ffmpeg_progress.h"
#include "core/file_names.h"
#include "core/formatting.h"
#include "core/logging.h"
#include "core/media_probe.h"
#include "core/part_file.h"
#include "core/scratch_folder.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

const Logger& serviceLog() { return logger("FfmpegService"); }

}  // namespace

void requireFfmpegOutput(const std::filesystem::path& file) {
  // With an error_code a missing file gives an error value instead of an exception, so it ends in
  // the same failure as an empty one.
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error || size == 0) throw ProcessFailure(currentTexts().ffmpegOutputMissing(), file.string());
}

std::string FfmpegService::ffmpegPath() const { return locator_.require(Tool::ffmpeg); }

void FfmpegService::run(const std::vector<std::string>& arguments,
                        const std::optional<CancelToken>& cancelToken, int64_t durationMs,
                        const std::function<void(double)>& onProgress,
                        const FfmpegRunOptions& options) const {
  const auto program = ffmpegPath();
  std::vector<std::string> command{"-hide_banner", "-nostdin", "-y",
                                   "-progress",    "pipe:1",   "-nostats"};
  // FFmpeg does not apply options that follow the last output name, so the base options go ahead
  // of the caller's list.
  command.insert(command.end(), arguments.begin(), arguments.end());

  FfmpegProgress progress{durationMs, 0};
  ProcessRunOptions run;
  run.priority = options.priority;
  run.workingDirectory = options.workingDirectory;
  run.cancelToken = cancelToken;
  run.pauseSignal = options.pauseSignal;
  // Standard output carries the progress lines, which are used up one at a time below; a long
  // render need not keep them all.
  run.captureStdout = false;
  // Capturing by reference works because the runner blocks, so progress and onProgress outlive the
  // last line.
  run.onStdoutLine = [&](const std::string& line) {
    const auto fraction = parseFfmpegProgressLine(progress, line);
    if (fraction && onProgress) onProgress(*fraction);
  };
  const std::string tag = options.logTag.value_or("ffmpeg");
  serviceLog().fine(tag + ": started");
  try {
    // Both handlers only log and rethrow the same exception, so the caller still sees the concrete
    // failure type.
    runner_.run(program, command, run);
  } catch (const CancelledFailure&) {
    serviceLog().info(tag + ": cancelled");
    throw;
  } catch (const AppFailure& failure) {
    serviceLog().warning(tag + ": " + failure.toString());
    throw;
  }
  serviceLog().fine(tag + ": finished");
}

void FfmpegService::extractSpeechAudio(const std::string& source, const std::string& output,
                                       const std::optional<CancelToken>& cancelToken,
                                       int64_t durationMs,
                                       const std::function<void(double)>& onProgress) const {
  // The aresample filter fills gaps with silence and pads a late start to zero, so times in the
  // WAV match times in the source; without it recognised words could drift from the picture.
  run({"-i", source, "-vn", "-af", "aresample=async=1:first_pts=0", "-ac", "1", "-ar", "16000",
       "-c:a", "pcm_s16le", output},
      cancelToken, durationMs, onProgress);
}

MediaProbe FfmpegService::probe(const std::string& path) const {
  const auto program = locator_.require(Tool::ffprobe);
  ProcessRunOptions run;
  run.timeout = mediaToolTimeout_;
  const auto output = runner_.run(
      program, {"-v", "error", "-show_format", "-show_streams", "-of", "json", path}, run);
  return parseMediaProbe(output.stdout);
}

void FfmpegService::extractFrame(const std::string& input, const std::string& output, int64_t atMs,
                                 int height, ExistingTarget existing) const {
  const auto program = ffmpegPath();
  // A file of the user's may carry the temporary name: FFmpeg's "-y" would
  // truncate it.
  const std::filesystem::path partPath =
      existing == ExistingTarget::keep
          ? std::filesystem::path(uniqueFilePath(ffmpegPartPath(output).string(), {}))
          : ffmpegPartPath(output);
  writeThroughPartFile(
      output, partPath,
      [&](const std::filesystem::path& part) {
        ProcessRunOptions run;
        run.timeout = mediaToolTimeout_;
        // With "-ss" before "-i" FFmpeg seeks in the input instead of decoding everything up to
        // that time. The -2 asks for an even width: 1920×1080 at height 360 gives 640×360.
        runner_.run(program,
                    {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-ss",
                     formatSecondsArg(atMs), "-i", input, "-frames:v", "1", "-vf",
                     "scale=-2:" + std::to_string(height), "-q:v", "3",
                     // One picture to this very name: without it the image
                     // muxer reads "%d" in the name as a frame number.
                     "-update", "1", part.string()},
                    run);
        // This check belongs inside the callback: FFmpeg can succeed without writing a picture,
        // and the failure must come before the part file takes the output's name.
        requireFfmpegOutput(part);
      },
      existing);
}

RgbFrame FfmpegService::grabRgbFrame(const std::string& path, std::optional<int64_t> seekMs,
                                     int width) const {
  const auto noFrame = [&] {
    return ProcessFailure(currentTexts().frameReadFailed(), "no frame decoded from " + path);
  };
  // A width of 0 would make the row size below zero and break the division; FFmpeg also gives 0
  // and negative sizes special meanings.
  if (width < 1) throw std::invalid_argument("grab width below 1");
  const auto program = ffmpegPath();
  // A FIFO or device would keep FFmpeg waiting for input that may never come.
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) throw noFrame();
  // Must stay in scope until the pixels are read into memory, because its end removes the folder,
  // also when the run throws.
  const ScratchFolder folder("tandrel_frame");
  const auto output = folder.path() / "f.rgb";
  std::vector<std::string> arguments{"-hide_banner", "-loglevel", "error", "-y"};
  if (seekMs) arguments.insert(arguments.end(), {"-ss", formatSecondsArg(*seekMs)});
  // "file:" keeps a name such as "http:..." or "concat:..." a plain file.
  arguments.insert(arguments.end(),
                   {"-i", "file:" + std::filesystem::absolute(path).string(), "-frames:v", "1",
                    "-vf", "scale=" + std::to_string(width) + ":-2", "-f", "rawvideo", "-pix_fmt",
                    "rgb24", output.string()});
  ProcessRunOptions run;
  run.timeout = mediaToolTimeout_;
  run.captureStdout = false;
  runner_.run(program, arguments, run);

  RgbFrame frame;
  frame.width = width;
  // A file that cannot be opened leaves the buffer empty, which the row check below reports as no
  // frame.
  if (std::ifstream in(output, std::ios::binary); in) {
    frame.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const auto rowBytes = static_cast<std::size_t>(width) * 3;
  if (frame.bytes.size() < rowBytes) throw noFrame();
  // Raw video has no header, so the height follows from the byte count: at width 240 a row takes
  // 720 bytes, and 97920 bytes make 136 rows.
  frame.height = static_cast<int>(frame.bytes.size() / rowBytes);
  return frame;
}

}  // namespace tandrel
