/*
 * Produces a media file's waveform: FFmpeg decodes the audio to a temporary PCM file, which is
 * read back piece by piece into a WaveformBuilder, and the result is written through a part file.
 * Callers meet in a map of shared futures keyed by target path. The first one for a path does the
 * work on its own thread, and later ones poll its future. The mutex guards only the map and is not
 * held while extracting or waiting.
 */
#include "media/waveform_extract.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/app_failure.h"
#include "core/ffmpeg_service.h"
#include "core/part_file.h"
#include "core/working_file_journal.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

constexpr int kPcmSampleRate = 4000;
// At 4000 samples of 2 bytes per second, one piece holds about 8 seconds of audio.
constexpr size_t kPcmPieceBytes = size_t{64} * 1024;

// Extractions in flight by target path. Guarded by extractionsMutex.
std::mutex extractionsMutex;
std::map<std::string, std::shared_future<WaveformData>> extractionsInFlight;

// The process id keeps processes apart and the counter keeps runs within one process apart, as in
// "x.1234-1.pcm" and "x.1234-2.pcm".
std::string uniquePcmPath(const std::string& wavePath) {
  static std::atomic<unsigned> counter{0};
  return wavePath + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".pcm";
}

// Reads errno, so call it before anything else can change that.
[[noreturn]] void throwFileError(const char* what, const std::string& path) {
  throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

WaveformData runExtraction(const FfmpegService& ffmpeg, const std::string& mediaPath,
                           const std::string& wavePath,
                           const std::optional<CancelToken>& cancelToken) {
  const auto pcmPath = uniquePcmPath(wavePath);
  const WorkingFileJournal::Entry entry(pcmPath);
  // Declared after the journal entry and so destroyed before it: the file is removed while its
  // entry still exists. This also happens when FFmpeg or a later step throws. The error code
  // overload keeps the destructor from throwing, for instance when no file was ever created.
  struct PcmRemover {
    std::string path;
    ~PcmRemover() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } remover{pcmPath};

  ProcessRunOptions options;
  options.priority = ProcessPriority::low;
  options.cancelToken = cancelToken;
  // first_pts=0 makes the output start at time 0, padding or trimming a stream that starts
  // elsewhere, and async=1 fills gaps in the timestamps. Without them the peaks would shift
  // against the media's time.
  ffmpeg.runner().run(ffmpeg.ffmpegPath(),
                      {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", mediaPath,
                       "-vn", "-af", "aresample=async=1:first_pts=0", "-ac", "1", "-ar",
                       std::to_string(kPcmSampleRate), "-f", "s16le", pcmPath},
                      options);
  auto waveform = waveformOfPcmFile(pcmPath, kPcmSampleRate);
  const auto bytes = waveform.toBytes();
  writeThroughPartFile(wavePath, downloadPartPath(wavePath), [&bytes](const fs::path& part) {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) throwFileError("cannot create", part.string());
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closed explicitly because buffered bytes may fail to reach the disk only now; the destructor
    // would hide that error.
    out.close();
    if (!out) throwFileError("cannot write", part.string());
  });
  return waveform;
}

// Call only with a ready future, since get() would block otherwise. Other errors answer false and
// reach the caller through its own get().
bool wasCancelled(const std::shared_future<WaveformData>& result) {
  try {
    result.get();
  } catch (const CancelledFailure&) {
    return true;
  } catch (...) {
  }
  return false;
}

}  // namespace

WaveformData waveformOfPcmFile(const std::string& pcmPath, int sampleRate) {
  const int fd = ::open(pcmPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwFileError("cannot open", pcmPath);
  WaveformBuilder builder(sampleRate);
  std::vector<uint8_t> buffer(kPcmPieceBytes);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close() may overwrite errno, which throwFileError reads.
      const int error = errno;
      ::close(fd);
      errno = error;
      throwFileError("cannot read", pcmPath);
    }
    if (n == 0) break;
    builder.add(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
  }
  ::close(fd);
  return builder.finish();
}

WaveformData extractWaveform(const FfmpegService& ffmpeg, const std::string& mediaPath,
                             const std::string& wavePath,
                             const std::optional<CancelToken>& cancelToken) {
  for (;;) {
    std::promise<WaveformData> promise;
    std::shared_future<WaveformData> running;
    {
      const std::lock_guard lock(extractionsMutex);
      // Looking up and inserting under one lock lets exactly one caller become the runner for a
      // path.
      auto found = extractionsInFlight.find(wavePath);
      if (found != extractionsInFlight.end()) {
        running = found->second;
      } else {
        extractionsInFlight.emplace(wavePath, promise.get_future().share());
      }
    }
    // Valid only if another caller's future was copied above; the runner leaves it empty.
    if (running.valid()) {
      // Another caller is extracting this file: wait for it, still
      // answering our own cancellation.
      while (running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        if (cancelToken && cancelToken->isCancelled())
          throw CancelledFailure(currentTexts().cancelled());
      }
      // The cancellation came from the runner's token, not this caller's. The next round either
      // joins a newer run or starts one.
      if (wasCancelled(running)) continue;
      return running.get();
    }
    std::exception_ptr error;
    WaveformData result;
    try {
      result = runExtraction(ffmpeg, mediaPath, wavePath, cancelToken);
      promise.set_value(result);
    } catch (...) {
      error = std::current_exception();
      promise.set_exception(error);
    }
    {
      const std::lock_guard lock(extractionsMutex);
      // Erased on success and failure alike, or later calls would keep getting this old result.
      // The promise is already fulfilled, so a caller that finds the entry just before this gets
      // its answer at once.
      extractionsInFlight.erase(wavePath);
    }
    if (error) std::rethrow_exception(error);
    return result;
  }
}

}  // namespace tandrel
