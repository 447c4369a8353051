// The segment helper on 10 s clips made here:
//   A  FFmpeg alone: the helper's decode of a 1080x1920 clip (15 fps, 512
//      wide) into a null sink, plus encoding as many 512-wide gray FFV1
//      frames;
//   B  the helper with the tiny model on that clip (its overhead over A);
//   M  the MobileNetV2-sized graph (tools/make_tiny_matte_model.py --speed)
//      alone, per 512x288 frame;
//   H  the helper with that graph on a 1920x1080 clip, per frame (against M).
// Run under `taskset -c 0,1` for the two-core figures.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "frame_reader.h"
#include "matte_model.h"

// Times work done mostly in child processes: runQuietly spawns ffmpeg or the segment helper and
// hands back only an exit status, so wall time is the figure that counts. Clips, the speed model
// and outputs sit under fixed names in the temp folder; clip() and speedModel() make theirs when
// missing, before the timed loops start. BM_M is the exception and runs the matte model in this
// process. The FFmpeg and helper runs share length, frame rate and width, so their times can be
// set against each other.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int64_t kClipMs = 10000;
constexpr int kFrames = 150;  // 10 s at 15 fps
const std::string kHelper = std::string(TANDREL_BUNDLE_DIR) + "/bin/segment";
const std::string kSource = TANDREL_SOURCE_DIR;

// Runs a program with its output to /dev/null and waits; its exit status.
int runQuietly(std::vector<std::string> argv, const std::vector<std::string>& env = {}) {
  // argv is taken by value because posix_spawnp wants writable char pointers. They point into the
  // strings themselves, so neither vector of strings may change once its pointers are collected.
  std::vector<char*> pointers;
  for (auto& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> envPointers;
  for (auto& e : environment) envPointers.push_back(e.data());
  envPointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 are redirected in the child only; the bench's own report still reaches its
  // standard output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawnp looks the program up in PATH and returns the error number itself, so anything but
  // 0 means there is no child to wait for.
  const int failed =
      posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives 128 plus the signal number, as shells do: signal 9 becomes
  // 137. So 0 still means a normal, successful exit.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

fs::path benchFile(const std::string& name) {
  return fs::temp_directory_path() / ("tandrel-bench-segment-" + name);
}

// A 10 s clip of the size, made once and kept between runs.
fs::path clip(const std::string& size) {
  const fs::path file = benchFile(size + ".mp4");
  if (!fs::exists(file)) {
    // FFmpeg writes under another name and the rename comes last, so an interrupted run leaves no
    // half-made file that the exists test would accept. The part name still ends in .mp4 because
    // FFmpeg picks the container from the extension.
    const fs::path part = file.string() + ".part.mp4";
    if (runQuietly({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=s=" + size + ":r=30:d=10", "-c:v", "libx264", "-preset", "veryfast",
                    "-pix_fmt", "yuv420p", part.string()}) != 0) {
      throw std::runtime_error("bench clip not made");
    }
    fs::rename(part, file);
  }
  return file;
}

// The MobileNetV2-sized graph, written once by the model script.
fs::path speedModel() {
  const fs::path file = benchFile("speed.onnx");
  if (!fs::exists(file) &&
      runQuietly({"/usr/bin/python3", kSource + "/tools/make_tiny_matte_model.py", "--speed",
                  file.string()}) != 0) {
    throw std::runtime_error("speed model not made (python3-onnx missing?)");
  }
  return file;
}

// The per-frame figures rest on these options: 10000 ms at 15 fps is 150 frames, which is kFrames.
// A change to one must be made in the others, and in the arguments of BM_A too.
std::vector<std::string> helperCommand(const fs::path& input, const fs::path& output) {
  return {kHelper,
          "--ffmpeg",
          "ffmpeg",
          "--start",
          "0",
          "--duration",
          std::to_string(kClipMs),
          "--fps",
          "15",
          "--width",
          "512",
          "--engine",
          "modnet",
          input.string(),
          output.string()};
}

double secondsOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_A_FfmpegAlone(benchmark::State& state) {
  std::vector<std::string> decode = {"ffmpeg"};
  const auto args =
      facetrack::ffmpegFrameArguments(clip("1080x1920").string(), 0, kClipMs, 15, 512);
  // The last argument is dropped and /dev/null put in its place, with -y so that FFmpeg does not
  // stop because the output exists.
  decode.insert(decode.end(), args.begin(), args.end() - 1);
  decode.push_back("-y");
  decode.push_back("/dev/null");
  // The frames have the size of the portrait clip scaled to 512 wide: 1920 * 512 / 1080 is 910.2,
  // hence 910 high.
  const std::vector<std::string> encode = {"ffmpeg",
                                           "-v",
                                           "error",
                                           "-y",
                                           "-f",
                                           "lavfi",
                                           "-i",
                                           "color=c=black:s=512x910:r=15:d=10,format=gray",
                                           "-frames:v",
                                           std::to_string(kFrames),
                                           "-c:v",
                                           "ffv1",
                                           "-pix_fmt",
                                           "gray",
                                           "-f",
                                           "matroska",
                                           benchFile("a.mkv").string()};
  for (auto _ : state) {
    if (runQuietly(decode) != 0 || runQuietly(encode) != 0) state.SkipWithError("ffmpeg failed");
  }
}
// Wall time, because the CPU time of this process does not hold what its children use.
BENCHMARK(BM_A_FfmpegAlone)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_B_HelperTinyModel(benchmark::State& state) {
  const auto command = helperCommand(clip("1080x1920"), benchFile("b.mkv"));
  const std::string model =
      "TANDREL_SEGMENT_MODEL=" + kSource + "/tests/fixtures/models/tiny_matte.onnx";
  for (auto _ : state) {
    if (runQuietly(command, {model}) != 0) state.SkipWithError("segment failed");
  }
}
BENCHMARK(BM_B_HelperTinyModel)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_M_SpeedModelPerFrame(benchmark::State& state) {
  std::optional<segment::MatteModel> model;
  try {
    model.emplace(speedModel().string());
  } catch (const std::exception& error) {
    // Once the error is set, the empty loop below runs no iteration and the benchmark is reported
    // as failed.
    state.SkipWithError(error.what());
    for (auto _ : state) {
    }
    return;
  }
  // cv::Mat takes rows before columns, so this is 512 wide and 288 high: the 1920x1080 clip of
  // BM_H at the helper's width, 1080 * 512 / 1920 = 288.
  cv::Mat frame(288, 512, CV_8UC3);
  cv::randu(frame, 0, 255);
  cv::Mat alpha;
  model->alpha(frame, alpha);  // the first run sets the network up
  for (auto _ : state) model->alpha(frame, alpha);
}
BENCHMARK(BM_M_SpeedModelPerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_H_HelperSpeedModelPerFrame(benchmark::State& state) {
  const auto command = helperCommand(clip("1920x1080"), benchFile("h.mkv"));
  const std::string model = "TANDREL_SEGMENT_MODEL=" + speedModel().string();
  double seconds = 0;
  for (auto _ : state) {
    seconds += secondsOf([&] {
      if (runQuietly(command, {model}) != 0) state.SkipWithError("segment failed");
    });
  }
  // Total milliseconds over all frames: one iteration of 3 s gives 3000 / 150 = 20 ms. The
  // helper's start-up and its FFmpeg work are in it, which BM_M leaves out.
  state.counters["ms_per_frame"] = seconds * 1000.0 / (double(state.iterations()) * kFrames);
}
BENCHMARK(BM_H_HelperSpeedModelPerFrame)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
