// The face tracker on a 60 s 1080p30 H.264 clip made here:
//   A  FFmpeg alone with the tracker's decode arguments into a null sink;
//   B  the detector alone, per sample, over the 180 samples' frames;
//   C  the tracker program, wall time and peak memory.
// Decoding and detection overlap in the program, so C should stay near
// max(A, 180 x B) rather than their sum. Run under `taskset -c 0,1` for the
// two-core figures.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "face_detector.h"
#include "frame_reader.h"

// POSIX leaves this declaration to the program. Passing it on gives children the same environment,
// PATH included.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Used for both the decode command and the tracker's --end, so A and C cover the same span. The
// clip's own length is written as 60 seconds in the FFmpeg arguments and has to agree.
constexpr int64_t kClipMs = 60000;
const std::string kBundle = TANDREL_BUNDLE_DIR;

// The status is the raw wait status, which is 0 only for a normal exit with code 0. The peak is in
// kilobytes, as Linux reports it.
struct ChildEnd {
  int status = -1;
  long peakKb = 0;
};

// Runs a program with standard output to /dev/null (or a file) and waits.
ChildEnd runChild(std::vector<std::string> argv, const std::string& out = "/dev/null") {
  // The pointers refer to the strings in argv, which is taken by value and stays unchanged until
  // the child has started. The list must end with a null pointer.
  std::vector<char*> pointers;
  for (auto& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is redirected in the child only, so the benchmark's own report still reaches its
  // output, and the child's error messages stay visible.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // posix_spawnp searches PATH, so a bare "ffmpeg" works. It returns the error number itself, with
  // 0 for success.
  if (posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage {};
  // wait4 gives the usage of this one child. getrusage for all children would also keep the peak
  // of earlier ones, such as the clip's encoder.
  wait4(pid, &status, 0, &usage);
  return {status, usage.ru_maxrss};
}

const fs::path& benchClip() {
  static const fs::path clip = [] {
    const fs::path file = fs::temp_directory_path() / "tandrel-bench-facetrack-60s.mp4";
    // The clip stays in the temporary folder between runs and is reused as it is, so after a
    // change to the graph or the encoder settings the old file must be deleted by hand.
    if (!fs::exists(file)) {
      // Encoding goes to a part file that is renamed only on success, so an interrupted run can't
      // leave a broken clip under the final name. It still ends in .mp4 because FFmpeg picks the
      // container from the extension.
      const fs::path part = file.string() + ".part.mp4";
      // The face is cropped, enlarged to 344x362 and moved right by 20 pixels a second: x goes
      // from 200 to 1400 over 60 seconds, so its right edge reaches 1744 and stays inside the
      // 1920-pixel frame.
      const std::string graph =
          "[1:v]crop=224:236:112:0,scale=344:362[f];"
          "[0:v][f]overlay=x='200+20*t':y=360,format=yuv420p[out]";
      const std::string portrait =
          std::string(TANDREL_SOURCE_DIR) + "/tests/fixtures/faces/astronaut.png";
      const ChildEnd end = runChild({"ffmpeg",
                                     "-v",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc2=s=1920x1080:r=30:d=60",
                                     "-loop",
                                     "1",
                                     "-framerate",
                                     "30",
                                     "-t",
                                     "60",
                                     "-i",
                                     portrait,
                                     "-filter_complex",
                                     graph,
                                     "-map",
                                     "[out]",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "veryfast",
                                     "-crf",
                                     "23",
                                     part.string()});
      if (end.status != 0) throw std::runtime_error("bench clip not made");
      fs::rename(part, file);
    }
    return file;
  }();
  return clip;
}

std::vector<std::string> decodeCommand() {
  std::vector<std::string> command = {"ffmpeg"};
  const auto args = facetrack::ffmpegFrameArguments(benchClip().string(), 0, kClipMs, 3.0);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

void BM_A_DecodeOnly(benchmark::State& state) {
  // Building the command also makes the clip if needed, so this has to come before the loop to
  // keep the encode out of the timing.
  const auto command = decodeCommand();
  for (auto _ : state) {
    if (runChild(command).status != 0) state.SkipWithError("ffmpeg failed");
  }
}
// The work happens in a child process, whose processor time the benchmark's own clock doesn't
// count, hence wall time.
BENCHMARK(BM_A_DecodeOnly)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_B_DetectorPerSample(benchmark::State& state) {
  // The model is loaded before timing starts, so B holds detection alone, while C includes the
  // program's start-up.
  facetrack::FaceDetector detector(kBundle + "/data/assets/facetrack/" + facetrack::kModelFileName);
  // The first 20 samples' frames, detected in turn 180 times.
  std::vector<facetrack::Frame> frames;
  {
    // 20 x 333 = 6660 ms at 3 samples a second. The frames are read into memory and the reader
    // ends with this block, so no decoding competes with the timed detection.
    facetrack::FrameReader reader(
        "ffmpeg", facetrack::ffmpegFrameArguments(benchClip().string(), 0, int64_t{20} * 333, 3.0));
    while (auto frame = reader.next()) frames.push_back(std::move(*frame));
    reader.finish();
  }
  size_t faces = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 180; ++i) {
      auto& f = frames[size_t(i) % frames.size()];
      // The matrix wraps the frame's buffer without copying it, with height before width, so the
      // frame must outlive it.
      const cv::Mat rgb(f.height, f.width, CV_8UC3, f.rgb.data());
      faces += detector.detect(rgb).size();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The benchmark's own time is for 180 detections, so the time per sample is worked out here: 9
  // seconds in one iteration gives 50 ms.
  state.counters["ms_per_sample"] = seconds * 1000.0 / (double(state.iterations()) * 180);
  benchmark::DoNotOptimize(faces);
}
BENCHMARK(BM_B_DetectorPerSample)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_C_Program(benchmark::State& state) {
  // Span and rate are the same as in decodeCommand, which lets C be set against A.
  const std::vector<std::string> command = {
      kBundle + "/bin/facetrack", "--ffmpeg", "ffmpeg", "--start",           "0", "--end",
      std::to_string(kClipMs),    "--fps",    "3.0",    benchClip().string()};
  long peakKb = 0;
  for (auto _ : state) {
    const ChildEnd end = runChild(command);
    if (end.status != 0) state.SkipWithError("facetrack failed");
    peakKb = end.peakKb;
  }
  // The largest resident set among the finished children: the tracker, or
  // FFmpeg when that was larger.
  state.counters["peak_MB"] = double(peakKb) / 1024.0;
}
BENCHMARK(BM_C_Program)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
