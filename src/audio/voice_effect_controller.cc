/*
 * Produces FLAC files of voice-processed source windows with FFmpeg, one at a time in the
 * background. processedFileFor answers from memory, then from the cache folder, and otherwise may
 * queue a job and returns none. A debounce timer starts the queue, and each success notifies the
 * listeners, who can then ask again. The cache key covers the source's path, size and modification
 * time, the filters and the window, and it also names the file. The shared State outlives the
 * controller while a job runs. init has to supply both path sources before a job can be queued.
 */
#include "audio/voice_effect_controller.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/cache_key.h"
#include "core/ffmpeg_input.h"
#include "core/formatting.h"
#include "core/listener_list.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/process_runner.h"
#include "core/timer_clock.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

const Logger& log() { return logger("VoiceEffectController"); }

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

bool isFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Holds copies of what the worker needs, so that a running job does not read State.
struct Job {
  std::string key;
  std::string sourcePath;
  VoiceEffect effect;
  VoiceWindow window;
};

// Runs FFmpeg for one job on a worker and moves the finished file into
// place; throws when the source is not a local file, FFmpeg fails or leaves
// no file.
std::string runJob(const std::string& ffmpeg, const Job& job, const fs::path& folder) {
  fs::create_directories(folder);
  // FFmpeg writes under a separate name and the rename follows only on success, because
  // processedFileFor takes an existing "<key>.flac" for finished. Both names share a folder, so
  // the rename stays on one file system. A partial file left by a failure is overwritten by the
  // next run through "-y".
  const fs::path part = folder / (job.key + ".part.flac");
  const fs::path done = folder / (job.key + ".flac");
  ProcessRunOptions options;
  options.captureStdout = false;
  options.throwOnError = false;
  // As every FFmpeg input of the program: an existing local file, read as
  // "file:" so a path from a composition never names a protocol.
  const std::string input = inputFile(job.sourcePath, job.sourcePath);
  const auto output = ProcessRunner().run(
      ffmpeg,
      voiceExtractArgs(input, job.effect, part.string(), job.window.startMs, job.window.lengthMs),
      options);
  if (output.exitCode != 0) {
    throw std::runtime_error("ffmpeg exited with " + std::to_string(output.exitCode) + ": " +
                             output.stderr);
  }
  if (!isFile(part)) throw std::runtime_error("ffmpeg wrote no file");
  fs::rename(part, done);
  return done.string();
}

}  // namespace

struct VoiceEffectController::State : std::enable_shared_from_this<State> {
  std::shared_ptr<TimerClock> clock;
  // Until init replaces them, both sources give none, and no job is queued or started.
  PathSource ffmpegPath = [] { return std::optional<std::string>(); };
  PathSource cacheFolder = [] { return std::optional<std::string>(); };
  bool busy = false;
  bool disposed = false;
  std::map<std::string, std::string> processed;
  // Keys in here are not queued again by this controller. Editing the source changes its size or
  // modification time and so its key, which allows a new attempt.
  std::set<std::string> failed;
  std::vector<Job> pending;  // oldest first
  uint64_t timer = 0;
  ListenerList listeners;

  bool isPending(const std::string& key) const {
    return std::any_of(pending.begin(), pending.end(),
                       [&key](const Job& job) { return job.key == key; });
  }

  void restartTimer() {
    // Each newly queued job restarts the wait, so a burst of requests, as from a moving slider,
    // starts work only after the last one. The weak pointer keeps a waiting timer from holding
    // State alive.
    clock->cancelTimer(timer);
    std::weak_ptr<State> weak = weak_from_this();
    timer = clock->startTimer(kDebounce, [weak] {
      if (const auto self = weak.lock()) {
        self->timer = 0;
        self->processNext();
      }
    });
  }

  void processNext() {
    if (busy || disposed || pending.empty()) return;
    const auto ffmpeg = ffmpegPath();
    const auto folder = cacheFolder();
    // Checked before a job is taken out, so without a path the queue stays as it is for a later
    // call.
    if (!ffmpeg || !folder) return;
    busy = true;
    Job job = std::move(pending.front());
    pending.erase(pending.begin());
    // Copied because the job moves into the worker's closure while the completion callback still
    // needs the key.
    const std::string key = job.key;
    runInBackground([ffmpeg = *ffmpeg, job = std::move(job),
                     folder = fs::path(*folder)] { return runJob(ffmpeg, job, folder); },
                    [self = shared_from_this(), key](Result<std::string> result) {
                      // Has to be cleared before the processNext below, which returns at once
                      // while it is set; that call drains the queue without another timer. The
                      // callback's strong pointer keeps State valid after the controller is gone,
                      // hence the disposed check before listeners are notified.
                      self->busy = false;
                      if (result.ok()) {
                        self->processed[key] = std::move(result).value();
                        if (!self->disposed) self->listeners.notify();
                      } else {
                        self->failed.insert(key);
                        try {
                          std::rethrow_exception(result.error());
                        } catch (const std::exception& error) {
                          log().warning("voice file " + key + " failed: " + error.what());
                        }
                      }
                      self->processNext();
                    });
  }
};

VoiceWindow voiceWindowFor(int64_t offsetMs, int64_t durationMs) {
  // The window adds a second on both sides and rounds outward to whole seconds, so slightly
  // different trims can share one file. Offset 3400 with duration 2500 gives start 2000 and end
  // 6900, rounded up to 7000, so length 5000; offset 3700 with duration 2000 gives the same
  // window. Near the beginning the start is held at 0.
  const int64_t start = std::max<int64_t>(0, (offsetMs - 1000) / 1000 * 1000);
  const int64_t endMs = offsetMs + durationMs + 1000;
  // Whole seconds, rounded up (also for a negative end).
  const int64_t endSeconds = endMs / 1000 + (endMs % 1000 > 0 ? 1 : 0);
  return {start, endSeconds * 1000 - start};
}

// Size and modification time in nanoseconds make an edited source miss its old file; when stat
// fails, both read "null". The filter chain stands in for the preset and intensity, so settings
// with equal chains share a key.
std::string voiceCacheKeyText(const std::string& sourcePath, const VoiceEffect& effect,
                              int64_t windowStartMs, int64_t windowLengthMs) {
  std::string size = "null";
  std::string modified = "null";
  struct stat info {};
  if (::stat(sourcePath.c_str(), &info) == 0) {
    size = std::to_string(static_cast<long long>(info.st_size));
    modified = std::to_string(static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL +
                              info.st_mtim.tv_nsec);
  }
  return sourcePath + "|" + size + "|" + modified + "|" + joined(effect.filterChain()) + "|" +
         std::to_string(windowStartMs) + "|" + std::to_string(windowLengthMs);
}

std::string voiceCacheKey(const std::string& sourcePath, const VoiceEffect& effect,
                          int64_t windowStartMs, int64_t windowLengthMs) {
  return sha1Hex(voiceCacheKeyText(sourcePath, effect, windowStartMs, windowLengthMs));
}

std::vector<std::string> voiceExtractArgs(const std::string& sourcePath, const VoiceEffect& effect,
                                          const std::string& outputPath, int64_t windowStartMs,
                                          std::optional<int64_t> windowLengthMs) {
  std::vector<std::string> args{"-y", "-loglevel", "error"};
  // Placed before "-i", "-ss" seeks in the input, so the output's time 0 is the window's start.
  // After it, "-t" limits the length of the output.
  if (windowStartMs > 0) {
    args.push_back("-ss");
    args.push_back(formatSecondsArg(windowStartMs));
  }
  args.push_back("-i");
  args.push_back(sourcePath);
  if (windowLengthMs) {
    args.push_back("-t");
    args.push_back(formatSecondsArg(*windowLengthMs));
  }
  // The effect's filters are written for 48000 Hz input, so resampling has to come ahead of them
  // in the chain.
  std::string filters = "aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo";
  for (const auto& filter : effect.filterChain()) filters += "," + filter;
  for (const char* item : {"-vn", "-af"}) args.emplace_back(item);
  args.push_back(std::move(filters));
  for (const char* item : {"-c:a", "flac"}) args.emplace_back(item);
  args.push_back(outputPath);
  return args;
}

VoiceEffectController::VoiceEffectController(std::shared_ptr<TimerClock> clock)
    : state_(std::make_shared<State>()) {
  state_->clock = std::move(clock);
}

VoiceEffectController::~VoiceEffectController() { dispose(); }

void VoiceEffectController::init(PathSource ffmpegPath, PathSource cacheFolder) {
  state_->ffmpegPath = std::move(ffmpegPath);
  state_->cacheFolder = std::move(cacheFolder);
}

std::optional<ProcessedVoice> VoiceEffectController::processedFileFor(const std::string& sourcePath,
                                                                      const VoiceEffect& effect,
                                                                      int64_t offsetMs,
                                                                      int64_t durationMs) {
  State& s = *state_;
  if (!effect.isActive() || sourcePath.empty()) return std::nullopt;
  const VoiceWindow window = voiceWindowFor(offsetMs, durationMs);
  const std::string key = voiceCacheKey(sourcePath, effect, window.startMs, window.lengthMs);
  if (const auto found = s.processed.find(key); found != s.processed.end()) {
    // The window's start goes along because the file does not begin at the requested offset: for
    // offset 3400 it begins at 2000, so the wanted sound lies 1400 ms in.
    return ProcessedVoice{found->second, window.startMs};
  }
  const auto folder = s.cacheFolder();
  if (!folder) return std::nullopt;
  const fs::path file = fs::path(*folder) / (key + ".flac");
  // Finds files from earlier sessions too, since the name depends only on the key. This needs the
  // cache folder but not FFmpeg.
  if (isFile(file)) {
    s.processed[key] = file.string();
    return ProcessedVoice{file.string(), window.startMs};
  }
  if (!s.failed.contains(key) && !s.disposed && !s.isPending(key) && s.ffmpegPath()) {
    s.pending.push_back({key, sourcePath, effect, window});
    s.restartTimer();
  }
  return std::nullopt;
}

void VoiceEffectController::processNext() { state_->processNext(); }

// Drops waiting jobs but does not stop a running one, whose result is still recorded without
// notifying listeners. The destructor calls this as well, so a second call has to be a no-op.
void VoiceEffectController::dispose() {
  State& s = *state_;
  if (s.disposed) return;
  s.disposed = true;
  s.pending.clear();
  s.clock->cancelTimer(s.timer);
  s.timer = 0;
}

Subscription VoiceEffectController::addListener(std::function<void()> listener) {
  return state_->listeners.add(std::move(listener));
}

bool VoiceEffectController::busy() const { return state_->busy; }
bool VoiceEffectController::disposed() const { return state_->disposed; }
std::size_t VoiceEffectController::pendingJobs() const { return state_->pending.size(); }
bool VoiceEffectController::hasFailed(const std::string& key) const {
  return state_->failed.contains(key);
}

}  // namespace tandrel
