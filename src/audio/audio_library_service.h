#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/silences.h"
#include "core/db/row_records.h"

namespace tandrel {

class AudioLibraryRepository;
class FfmpegService;

// The audio library's files and the FFmpeg analyses of sound files. Every
// call blocks the calling worker thread (never the main thread). Stateless
// apart from its parts; calls from several threads may overlap.
class AudioLibraryService {
 public:
  AudioLibraryService(std::shared_ptr<const AudioLibraryRepository> repository,
                      std::shared_ptr<const FfmpegService> ffmpeg, std::filesystem::path folder);

  // The library folder (the data folder's "audio").
  const std::filesystem::path& folder() const { return folder_; }
  const FfmpegService& ffmpeg() const { return *ffmpeg_; }
  const AudioLibraryRepository& repository() const { return *repository_; }

  // Copies the file into the library as "<ms since epoch>_<file name>" (a
  // free name: " (2)" and so on when taken), through a part file renamed on
  // success, probes it and adds its row (title: the file name without its
  // extension). Throws ValidationFailure (no-audio text) for a file without
  // sound, the probe's failure for an unreadable one (in both cases the copy
  // is deleted again) and the file system's error when the folder or the
  // copy cannot be made (no part file is left).
  AudioLibraryRow importFile(const std::string& path, const std::string& kind) const;
  // Imports the files one after the other; the first failure ends the run
  // and is thrown (files before it stay imported, later ones are not tried).
  std::vector<AudioLibraryRow> importFiles(const std::vector<std::string>& paths,
                                           const std::string& kind) const;

  // The silences (below -35 dB for at least 0.5 s) of the file's sound over
  // startMs..endMs, in source time. Throws BinaryNotFoundFailure without
  // FFmpeg, std::invalid_argument for a path that is not an existing
  // absolute file, ProcessFailure when FFmpeg fails or its output cannot be
  // read.
  std::vector<Silence> detectSilences(const std::string& path, int64_t endMs,
                                      int64_t startMs = 0) const;

 private:
  std::shared_ptr<const AudioLibraryRepository> repository_;
  std::shared_ptr<const FfmpegService> ffmpeg_;
  std::filesystem::path folder_;
};

// The arguments of the silence analysis of a file over a span.
std::vector<std::string> silenceDetectArguments(const std::string& path, int64_t startMs,
                                                int64_t endMs);

}  // namespace tandrel
