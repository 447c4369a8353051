// facetrack: finds faces in a span of a video. Frames come from the given
// FFmpeg; the face-track document goes to standard output, progress and
// errors ("facetrack: ...", each with its own exit status) to standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "face_detector.h"
#include "frame_reader.h"
#include "options.h"
#include "track_document.h"

namespace {

using namespace facetrack;

// Status 1 is left for failures without a value here: an exception that reaches main, or a failed
// flush of the document.
enum ExitStatus {
  kUsage = 2,
  kCannotReadVideo = 3,
  kCannotStartFfmpeg = 4,
  kFfmpegFailed = 5,
  kNoFrames = 6,
  kNoModel = 7,
};

// Global because onTerminate cannot reach the reader inside track. A value of -1 means there is no
// child to signal.
std::atomic<pid_t> ffmpegPid{-1};

// SIGTERM ends FFmpeg too, then this program as the signal would have.
void onTerminate(int signal) {
  const pid_t pid = ffmpegPid.load();
  // The check matters: kill with 0 would signal the whole process group, and with -1 every process
  // this user may signal.
  if (pid > 0) ::kill(pid, SIGTERM);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

int fail(int status, const std::string& text) {
  std::fprintf(stderr, "facetrack: %s\n", text.c_str());
  return status;
}

// Only a regular file that this program can open: a FIFO or a device would
// block FFmpeg for ever.
bool isReadableRegularFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // A FIFO put at the path after the stat would make a blocking open wait for a writer; O_NONBLOCK
  // returns at once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int track(const Options& o) {
  if (!isReadableRegularFile(o.video))
    return fail(kCannotReadVideo, "cannot read video: " + o.video);

  // Owned by this scope, so an early return or an exception below also stops FFmpeg and waits for
  // it.
  std::unique_ptr<FrameReader> reader;
  try {
    reader = std::make_unique<FrameReader>(
        o.ffmpeg, ffmpegFrameArguments(o.video, o.startMs, o.endMs - o.startMs, o.fps));
  } catch (const FfmpegStartError& error) {
    return fail(kCannotStartFfmpeg, "cannot start ffmpeg: " + o.ffmpeg + ": " + error.what());
  }
  ffmpegPid = reader->pid();

  // Loaded while FFmpeg seeks and decodes its first frame.
  std::unique_ptr<FaceDetector> detector;
  try {
    detector = std::make_unique<FaceDetector>(installedModelPath());
  } catch (const std::exception& error) {
    return fail(kNoModel, std::string("cannot load face model: ") + error.what());
  }

  std::vector<Sample> samples;
  int width = 0;
  int height = 0;
  // The index counts every frame delivered, kept or not, since a frame's time follows from its
  // place in the stream alone.
  for (int64_t index = 0;; ++index) {
    std::optional<Frame> frame = reader->next();
    if (!frame) break;
    const int64_t tMs = sampleTimeMs(o.startMs, o.fps, index);
    // A frame past the end is dropped, yet reading goes on until the stream ends, as finish
    // requires. From 0 to 1000 ms at 10 fps, index 10 (1000 ms) is kept and index 11 (1100 ms) is
    // not.
    if (tMs <= o.endMs) {
      width = frame->width;
      height = frame->height;
      // The Mat borrows the frame's pixels without copying them, so detection must be done before
      // recycle takes the buffer away.
      const cv::Mat rgb(frame->height, frame->width, CV_8UC3, frame->rgb.data());
      samples.push_back({tMs, detector->detect(rgb)});
      if (o.progress) std::fprintf(stderr, "progress tMs=%lld\n", static_cast<long long>(tMs));
    }
    reader->recycle(std::move(*frame));
  }
  const FfmpegEnd end = reader->finish();
  // Once the child has been waited for, its pid may pass to another process, which a late SIGTERM
  // must not hit.
  ffmpegPid = -1;
  if (end.exitStatus != 0 || end.unreadableStream) {
    // After exit 0 FFmpeg's last line would not explain the failure, so a fixed text stands in;
    // otherwise FFmpeg's own words are reported.
    const std::string last =
        end.unreadableStream && end.exitStatus == 0 ? "unreadable frame data" : end.lastLine;
    return fail(kFfmpegFailed,
                "ffmpeg failed (exit " + std::to_string(end.exitStatus) + "): " + last);
  }
  // Tested after FFmpeg's status, so a failed decode is not reported as an empty range.
  if (samples.empty()) return fail(kNoFrames, "no video frames in range");

  const std::string document = trackDocument(width, height, o.startMs, o.endMs, o.fps, samples);
  std::fwrite(document.data(), 1, document.size(), stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction action {};
  // SIGTERM stays blocked while its handler runs, so the raise in onTerminate takes effect when
  // the handler returns, by then with the default action.
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  // Line buffering passes on each progress line as soon as it is complete.
  std::setvbuf(stderr, nullptr, _IOLBF, 0);

  const ParsedArguments parsed = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.request) {
    case Request::version:
      std::printf("facetrack 1.0 (OpenCV %s, %s)\n", CV_VERSION, kDetectorName);
      return 0;
    case Request::usage:
      std::fprintf(stderr, "%s\n", kUsageLine);
      return kUsage;
    case Request::track:
      break;
  }
  try {
    return track(parsed.options);
  } catch (const std::exception& error) {
    return fail(1, error.what());
  }
}
