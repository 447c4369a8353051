/*
 * Brings sound files into the library and finds the silent stretches in them. An import copies
 * first, then probes the copy and adds the row last, so no row is written for a file that is not
 * in place. Silence detection builds an FFmpeg command, collects the lines it prints and has them
 * parsed back into source times.
 */
#include "audio/audio_library_service.h"

#include <chrono>
#include <system_error>

#include "core/app_failure.h"
#include "core/audio_library_repository.h"
#include "core/ffmpeg_input.h"
#include "core/ffmpeg_service.h"
#include "core/file_names.h"
#include "core/formatting.h"
#include "core/media_probe.h"
#include "core/part_file.h"
#include "core/process_runner.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

int64_t millisSinceEpoch() {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return micros / 1000;
}

// Removes a file that must not stay; a failure here must not hide the error
// that led to it.
void removeQuietly(const fs::path& file) {
  std::error_code ignored;
  fs::remove(file, ignored);
}

}  // namespace

AudioLibraryService::AudioLibraryService(std::shared_ptr<const AudioLibraryRepository> repository,
                                         std::shared_ptr<const FfmpegService> ffmpeg,
                                         fs::path folder)
    : repository_(std::move(repository)), ffmpeg_(std::move(ffmpeg)), folder_(std::move(folder)) {}

AudioLibraryRow AudioLibraryService::importFile(const std::string& path,
                                                const std::string& kind) const {
  const fs::path source(path);
  fs::create_directories(folder_);
  // Two chosen files of one name can arrive within one millisecond: the
  // second takes a free name instead of replacing the first.
  const fs::path target = uniqueFilePath(
      (folder_ / (std::to_string(millisSinceEpoch()) + "_" + source.filename().string())).string(),
      {});
  writeThroughPartFile(
      target, downloadPartPath(target),
      [&source](const fs::path& part) {
        // Overwriting lets a part file left by an interrupted import be replaced; without it the
        // copy would fail.
        fs::copy_file(source, part, fs::copy_options::overwrite_existing);
      },
      ExistingTarget::keep);
  // Starts only once the copy is in place: if the copying itself fails, the target is not removed,
  // since it may then not be this call's file.
  try {
    const MediaProbe probe = ffmpeg_->probe(target.string());
    if (probe.audioStreams == 0) throw ValidationFailure(currentTexts().fileHasNoAudio());
    return addAudioLibraryItem(*repository_, probe.durationMs, kind, target.string(),
                               source.stem().string());
  } catch (...) {
    // A copy without its row is a file nobody can see, use or delete.
    removeQuietly(target);
    throw;
  }
}

std::vector<AudioLibraryRow> AudioLibraryService::importFiles(const std::vector<std::string>& paths,
                                                              const std::string& kind) const {
  std::vector<AudioLibraryRow> rows;
  for (const std::string& path : paths) rows.push_back(importFile(path, kind));
  return rows;
}

std::vector<std::string> silenceDetectArguments(const std::string& path, int64_t startMs,
                                                int64_t endMs) {
  // -ss and -t stand before -i, so they limit what is read and FFmpeg's times count from the start
  // of the span. For 60000..90000 that is 30 s from 60 s on, and a silence printed at 5 s lies at
  // 65 s of the source.
  return {"-hide_banner",
          "-nostats",
          "-ss",
          formatSecondsArg(startMs),
          "-t",
          formatSecondsArg(endMs - startMs),
          "-i",
          inputFile(path, path),
          "-vn",
          "-af",
          "silencedetect=noise=-35dB:d=0.5",
          "-f",
          "null",
          "-"};
}

std::vector<Silence> AudioLibraryService::detectSilences(const std::string& path, int64_t endMs,
                                                         int64_t startMs) const {
  // The two functions take start and end in opposite order; both are plain integers, so a swap
  // would compile.
  const auto arguments = silenceDetectArguments(path, startMs, endMs);
  const std::string program = ffmpeg_->locator().require(Tool::ffmpeg);
  std::vector<std::string> lines;
  ProcessRunOptions options;
  options.captureStdout = false;
  // silencedetect reports through FFmpeg's log on stderr, at a level that "-v error" would
  // suppress.
  options.onStderrLine = [&lines](const std::string& line) { lines.push_back(line); };
  ffmpeg_->runner().run(program, arguments, options);
  return parseSilences(lines, startMs, endMs - startMs);
}

}  // namespace tandrel
