// segment: writes the matte of a span of a video. Frames come from the given
// FFmpeg, scaled to the analysis width; a matting network gives each its
// alpha, and the same FFmpeg encodes the alphas as FFV1 gray in Matroska.
// Progress ("progress tMs=<n>") and errors ("segment: <text>", exit 1) go to
// standard error.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "frame_reader.h"
#include "matte_model.h"
#include "matte_writer.h"
#include "options.h"

namespace {

using namespace segment;

constexpr const char* kModelVariable = "TANDREL_SEGMENT_MODEL";

std::atomic<pid_t> decoderPid{-1};
std::atomic<pid_t> encoderPid{-1};
// The output while it is being written; removed when the run is ended.
char outputPath[PATH_MAX + 1];
std::atomic<bool> outputStarted{false};

// SIGTERM ends both FFmpegs and removes the unfinished output, then ends
// this program as the signal would have.
void onTerminate(int signal) {
  for (const pid_t pid : {decoderPid.load(), encoderPid.load()}) {
    if (pid > 0) ::kill(pid, SIGTERM);
  }
  if (outputStarted.load()) ::unlink(outputPath);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

int fail(const std::string& text) {
  std::fprintf(stderr, "segment: %s\n", text.c_str());
  return 1;
}

// Only a regular file that this program can open: a FIFO or a device would
// block FFmpeg for ever.
bool isReadableRegularFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// TANDREL_SEGMENT_MODEL when set, else segment-models/modnet.onnx beside
// this program.
std::string modelPath() {
  if (const char* chosen = std::getenv(kModelVariable); chosen && *chosen) return chosen;
  std::string exe(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0) return {};
  exe.resize(size_t(n));
  return exe.substr(0, exe.rfind('/')) + "/segment-models/modnet.onnx";
}

void removeOutput(const Options& o) {
  outputStarted = false;
  ::unlink(o.output.c_str());
}

int matte(const Options& o) {
  if (o.engine != "modnet") {
    return fail(o.engine == "vision" ? "the vision engine is not available on this system"
                                     : "unknown engine: " + o.engine);
  }
  const std::string model = modelPath();
  if (model.empty() || !isReadableRegularFile(model))
    return fail("cannot find the matting model: " + model);
  if (!isReadableRegularFile(o.input)) return fail("cannot read video: " + o.input);
  if (o.output.size() > PATH_MAX) return fail("output path too long");

  std::unique_ptr<facetrack::FrameReader> reader;
  try {
    reader = std::make_unique<facetrack::FrameReader>(
        o.ffmpeg,
        facetrack::ffmpegFrameArguments(o.input, o.startMs, o.durationMs, o.fps, o.width));
  } catch (const facetrack::FfmpegStartError& error) {
    return fail("cannot start ffmpeg: " + o.ffmpeg + ": " + error.what());
  }
  decoderPid = reader->pid();

  // Loaded while FFmpeg seeks and decodes its first frame.
  std::unique_ptr<MatteModel> network;
  try {
    network = std::make_unique<MatteModel>(model);
  } catch (const std::exception& error) {
    return fail(std::string("cannot load the matting model: ") + error.what());
  }

  std::unique_ptr<MatteWriter> writer;
  cv::Mat alpha;
  int64_t frames = 0;
  std::string writeError;
  while (std::optional<facetrack::Frame> frame = reader->next()) {
    const cv::Mat rgb(frame->height, frame->width, CV_8UC3, frame->rgb.data());
    if (!writer) {
      std::snprintf(outputPath, sizeof outputPath, "%s", o.output.c_str());
      outputStarted = true;
      try {
        writer =
            std::make_unique<MatteWriter>(o.ffmpeg, o.output, frame->width, frame->height, o.fps);
      } catch (const facetrack::FfmpegStartError& error) {
        removeOutput(o);
        return fail("cannot start ffmpeg: " + o.ffmpeg + ": " + error.what());
      }
      encoderPid = writer->pid();
    } else if (rgb.size() != alpha.size()) {
      writeError = "the frame size changed";
      break;
    }
    try {
      network->alpha(rgb, alpha);
    } catch (const std::exception& error) {
      writer.reset();
      encoderPid = -1;
      removeOutput(o);
      return fail(std::string("the matting model failed: ") + error.what());
    }
    if (!writer->write(alpha.data, alpha.total())) {
      writeError = "ffmpeg stopped reading";
      break;
    }
    ++frames;
    if (o.progress) {
      std::fprintf(stderr, "progress tMs=%lld\n",
                   static_cast<long long>(coveredUntilMs(o, frames)));
    }
    reader->recycle(std::move(*frame));
  }
  // After a write error the decoder may still run: the reader stops it.
  const facetrack::FfmpegEnd decoded =
      writeError.empty() ? reader->finish() : facetrack::FfmpegEnd{};
  reader.reset();
  decoderPid = -1;
  const facetrack::FfmpegEnd encoded = writer ? writer->finish() : facetrack::FfmpegEnd{};
  writer.reset();
  encoderPid = -1;

  if (decoded.exitStatus != 0 || decoded.unreadableStream) {
    removeOutput(o);
    const std::string last = decoded.unreadableStream && decoded.exitStatus == 0
                                 ? "unreadable frame data"
                                 : decoded.lastLine;
    return fail("ffmpeg failed (exit " + std::to_string(decoded.exitStatus) + "): " + last);
  }
  if (!writeError.empty() || encoded.exitStatus != 0) {
    removeOutput(o);
    return fail("cannot write the matte (exit " + std::to_string(encoded.exitStatus) +
                "): " + (encoded.lastLine.empty() ? writeError : encoded.lastLine));
  }
  if (frames == 0) return fail("no video frames in range");
  outputStarted = false;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction action {};
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stderr, nullptr, _IOLBF, 0);

  const ParsedArguments parsed = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.request) {
    case Request::version:
      std::printf("segment 1.0 (OpenCV %s, modnet)\n", CV_VERSION);
      return 0;
    case Request::usage:
      std::fprintf(stderr, "%s\n", kUsageLine);
      return 1;
    case Request::matte:
      break;
  }
  try {
    return matte(parsed.options);
  } catch (const std::exception& error) {
    if (outputStarted) removeOutput(parsed.options);
    return fail(error.what());
  }
}
