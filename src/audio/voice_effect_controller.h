#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/voice_effect.h"
#include "core/subscription.h"

namespace tandrel {

class TimerClock;

// A file that carries a voice effect, and the source time at which it starts.
struct ProcessedVoice {
  std::string path;
  int64_t windowStartMs = 0;
  bool operator==(const ProcessedVoice&) const = default;
};

// The source span a processed file covers: the requested range widened to
// whole seconds with a second's margin on each side, never before 0.
struct VoiceWindow {
  int64_t startMs = 0;
  int64_t lengthMs = 0;
  bool operator==(const VoiceWindow&) const = default;
};
VoiceWindow voiceWindowFor(int64_t offsetMs, int64_t durationMs);

// The text the cache key digests: "path|size|mtime|chain|start|length", the
// size in bytes and the modification time in integer nanoseconds, both
// "null" when the file does not exist.
std::string voiceCacheKeyText(const std::string& sourcePath, const VoiceEffect& effect,
                              int64_t windowStartMs, int64_t windowLengthMs);
// Lower-case hex SHA-1 of voiceCacheKeyText: a changed file, effect or
// window gives another key.
std::string voiceCacheKey(const std::string& sourcePath, const VoiceEffect& effect,
                          int64_t windowStartMs, int64_t windowLengthMs);

// FFmpeg's arguments that write the window of the source's sound with the
// effect as stereo 48 kHz FLAC: "-ss" (input option) only for a start above
// 0, "-t" (output option) only with a length.
std::vector<std::string> voiceExtractArgs(const std::string& sourcePath, const VoiceEffect& effect,
                                          const std::string& outputPath, int64_t windowStartMs,
                                          std::optional<int64_t> windowLengthMs);

// Renders the voice-effected stretches the preview asks for into FLAC files
// of a cache folder ("<key>.flac", written as "<key>.part.flac"), one FFmpeg
// run at a time, starting 600 ms after the last new request, and tells its
// listeners when a file is ready. FFmpeg runs on a worker without a time-out
// (quitting ends it with every other child); its result comes back on the
// main loop. A failed key is not tried again while the controller lives.
// Disposal drops the queue and silences the listeners; a running job still
// moves its file into place for the next opening. Main thread only.
class VoiceEffectController {
 public:
  // A path, or none when it cannot be found or the owner is gone.
  using PathSource = std::function<std::optional<std::string>()>;
  static constexpr std::chrono::milliseconds kDebounce{600};

  explicit VoiceEffectController(std::shared_ptr<TimerClock> clock);
  // Disposes.
  ~VoiceEffectController();
  VoiceEffectController(const VoiceEffectController&) = delete;
  VoiceEffectController& operator=(const VoiceEffectController&) = delete;

  // The FFmpeg program and the cache folder; without them nothing is queued.
  void init(PathSource ffmpegPath, PathSource cacheFolder);

  // The processed file of a source range with the effect, or none yet (the
  // work is queued when it can be done). The caller plays the file from the
  // wanted source time less the window start. None for the normal voice or
  // an empty path.
  std::optional<ProcessedVoice> processedFileFor(const std::string& sourcePath,
                                                 const VoiceEffect& effect, int64_t offsetMs,
                                                 int64_t durationMs);
  // Starts the oldest queued job unless one runs; the next follows when it
  // ends.
  void processNext();
  void dispose();

  [[nodiscard]] Subscription addListener(std::function<void()> listener);

  bool busy() const;
  bool disposed() const;
  std::size_t pendingJobs() const;
  bool hasFailed(const std::string& key) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tandrel
