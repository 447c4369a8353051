#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/cancel_token.h"
#include "core/pause_signal.h"
#include "core/process_runner.h"

namespace tandrel {

class FfmpegService;
struct MediaAsset;
struct Reel;
struct ReelComposition;

// What the render's reversed-cache step works with.
struct ReverseCacheSetup {
  const FfmpegService* ffmpeg = nullptr;
  // The project's cache folder, where the reversed copies are kept.
  std::filesystem::path cacheDir;
  // The render's frame size and rate: a segment whose reversal would hold
  // more than maxBytes of frames at that size plays from a reversed copy.
  int outputWidth = 1080;
  int outputHeight = 1920;
  int64_t maxBytes = 0;
  // How the copies are encoded (they are rendered again afterwards).
  std::vector<std::string> encoderArgs;
  std::optional<CancelToken> cancel;
  std::optional<PauseSignal> pause;
  ProcessPriority priority = ProcessPriority::low;
  std::string logTag;
};

// The reversed copy a segment of the source span [startMs, endMs) plays
// from: named after the source file (path, size, time of change), the span,
// whether its sound is reversed too and the encoding, so a later render of
// the same span finds it again.
std::filesystem::path reversedCopyPath(const std::filesystem::path& cacheDir,
                                       const MediaAsset& source, int64_t startMs, int64_t endMs,
                                       const std::vector<std::string>& encoderArgs);

// The render's step before its main command: makes the reversed copy of
// every reversed segment that has none and whose reversal would hold more
// than maxBytes of frames, each through a part file, unless a copy of the
// same span is already there. Answers the composition with each such
// segment's reversed path set to its copy (the stored reel is not changed).
// Progress: one fraction 0..1 over every copy made, with its status text.
// Blocks; throws as FfmpegService::run (cancel, failure).
ReelComposition withReversedCopies(const Reel& reel, const ReelComposition& composition,
                                   const std::map<std::string, MediaAsset>& assets,
                                   const ReverseCacheSetup& setup,
                                   const std::function<void(double, const std::string&)>& report);

}  // namespace tandrel
