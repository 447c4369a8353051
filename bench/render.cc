// The reel render: building the command of a long timeline; a 23-second
// 1080x1920 reel (3 segments of a 1920x1080 source, two 0.5 s fades, 20
// caption lines, libx264 medium crf 20) from an untagged and a BT.709-tagged
// source, with the loudness levelling off and on, each against a
// hand-written FFmpeg command of the same reel; and a 200-segment reel (cuts,
// then also a fade into every fourth) against the concat demuxer over the
// same cuts. Each run reports its time, when FFmpeg's first packet came out
// and FFmpeg's peak memory and threads, read from /proc while it runs.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.h"
#include "core/ffmpeg_service.h"
#include "core/formatting.h"
#include "core/media_probe.h"
#include "core/process_runner.h"
#include "render/reel_render_command.h"
#include "render/source_colour.h"

namespace tandrel {
namespace {

std::filesystem::path workFolder() { return benchFolder("render"); }

ToolLocator systemTools() {
  ToolLocator locator;
  locator.environment = {{"PATH", "/usr/bin:/bin"}};
  locator.executablePath = "/nonexistent/tandrel";
  return locator;
}

// The peak resident memory (VmHWM) and the most threads of this process's
// children, polled from /proc every 20 ms while it lives.
class ChildWatch {
 public:
  ChildWatch() : thread_([this](const std::stop_token& stop) { poll(stop); }) {}
  int64_t peakKb() {
    const std::lock_guard lock(mutex_);
    return peakKb_;
  }
  int threads() {
    const std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  void poll(const std::stop_token& stop) {
    const std::string parent = std::to_string(getpid());
    while (!stop.stop_requested()) {
      for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream status(entry.path() / "status");
        std::string line;
        int64_t hwm = 0;
        int threads = 0;
        bool child = false;
        while (std::getline(status, line)) {
          if (line.rfind("PPid:", 0) == 0)
            child = line.substr(line.find_last_of(" \t") + 1) == parent;
          if (line.rfind("VmHWM:", 0) == 0) hwm = std::stoll(line.substr(6));
          if (line.rfind("Threads:", 0) == 0) threads = std::stoi(line.substr(8));
        }
        if (!child) continue;
        const std::lock_guard lock(mutex_);
        peakKb_ = std::max(peakKb_, hwm);
        threads_ = std::max(threads_, threads);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::mutex mutex_;  // guards peakKb_ and threads_
  int64_t peakKb_ = 0;
  int threads_ = 0;
  std::jthread thread_;
};

struct RunReport {
  double seconds = 0;
  double firstPacketSeconds = 0;
  double peakMb = 0;
  int threads = 0;
};

RunReport runFfmpeg(std::vector<std::string> args, int64_t totalMs) {
  args.insert(args.begin(), {"-stats_period", "0.1"});
  FfmpegRunOptions options;
  options.workingDirectory = workFolder().string();
  RunReport report;
  ChildWatch watch;
  const auto start = std::chrono::steady_clock::now();
  const auto since = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::optional<double> first;
  FfmpegService(systemTools())
      .run(
          args, std::nullopt, totalMs,
          [&](double fraction) {
            if (!first && fraction > 0) first = since();
          },
          options);
  report.seconds = since();
  report.firstPacketSeconds = first.value_or(report.seconds);
  report.peakMb = static_cast<double>(watch.peakKb()) / 1024;
  report.threads = watch.threads();
  return report;
}

// A 1920x1080 source with sound; tagged BT.709, or untagged as many
// cameras and screen recorders write it.
std::string source(int seconds, bool tagged) {
  std::vector<std::string> args = {
      "-f",       "lavfi",
      "-i",       "testsrc2=size=1920x1080:rate=30:duration=" + std::to_string(seconds),
      "-f",       "lavfi",
      "-i",       "sine=f=330:duration=" + std::to_string(seconds),
      "-c:v",     "libx264",
      "-preset",  "ultrafast",
      "-c:a",     "aac",
      "-shortest"};
  if (tagged)
    args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                             "bt709", "-color_range", "tv"});
  return madeOnce(workFolder(),
                  "source" + std::to_string(seconds) + (tagged ? "_709" : "") + ".mp4", args);
}

const std::vector<std::string> kEncoder = {"-c:v", "libx264", "-preset",  "medium",
                                           "-crf", "20",      "-pix_fmt", "yuv420p"};
const std::vector<std::string> kAudioEncoder = {"-c:a", "aac", "-b:a", "192k", "-ar", "48000"};
const std::string kCrop =
    "crop=w='trunc(min(iw,ih*0.562500)/2)*2':h='trunc(min(ih,iw/0.562500)/2)*2',"
    "scale=1080:1920:flags=lanczos,setsar=1,fps=30,format=yuv420p";

ReelRenderRequest request(const std::string& file,
                          const std::vector<std::pair<int64_t, int64_t>>& cuts) {
  ReelRenderRequest r;
  r.reel.id = "bench";
  r.width = 1080;
  r.height = 1920;
  r.fps = 30;
  r.assets = {{"src", {file}}};
  // As the render service does: the source's colours from its probe.
  setSourceColour(r.assets["src"], FfmpegService(systemTools()).probe(file));
  r.videoEncoderArgs = kEncoder;
  std::vector<ReelSegment> list;
  for (size_t i = 0; i < cuts.size(); ++i) {
    ReelSegment s;
    s.id = "s" + std::to_string(i);
    s.assetId = "src";
    s.startMs = cuts[i].first;
    s.endMs = cuts[i].second;
    list.push_back(s);
  }
  r.reel = r.reel.withSegments(std::move(list));
  r.outputPath = (workFolder() / "out.mp4").string();
  return r;
}

void withFade(ReelRenderRequest& r, const std::string& id, int64_t ms) {
  SegmentSettings s;
  s.transition = TransitionType::fade;
  s.transitionMs = ms;
  r.composition = r.composition.withSegmentSettings(id, s);
}

void BM_BuildCommand300Segments(benchmark::State& state) {
  std::vector<std::pair<int64_t, int64_t>> cuts(300, {0, 1000});
  ReelRenderRequest r = request(source(9, true), cuts);
  for (int i = 1; i < 300; i += 7) {
    SegmentSettings s;
    s.transition = TransitionType::fade;
    s.transitionMs = 300;
    s.speed = 1.5;
    r.composition = r.composition.withSegmentSettings("s" + std::to_string(i), s);
  }
  for (auto _ : state) benchmark::DoNotOptimize(buildReelRenderCommand(r));
}
BENCHMARK(BM_BuildCommand300Segments)->Unit(benchmark::kMillisecond);

void writeCaptions(const std::filesystem::path& file) {
  std::ofstream out(file);
  out << "[Script Info]\nScriptType: v4.00+\nPlayResX: 1080\nPlayResY: 1920\n\n[V4+ Styles]\n"
         "Format: Name, Fontname, Fontsize, PrimaryColour, Alignment\n"
         "Style: Default,Sans,72,&H00FFFFFF,2\n\n[Events]\n"
         "Format: Layer, Start, End, Style, Text\n";
  for (int i = 0; i < 20; ++i) {
    const int start = i * 1100;
    const auto time = [](int ms) {
      char text[32];
      std::snprintf(text, sizeof text, "0:%02d:%02d.%02d", ms / 60000, ms / 1000 % 60,
                    ms % 1000 / 10);
      return std::string(text);
    };
    out << "Dialogue: 0," << time(start) << "," << time(start + 1000)
        << ",Default,Caption line number " << i << "\n";
  }
}

void report(benchmark::State& state, const std::string& prefix, const RunReport& run) {
  state.counters[prefix + "s"] = run.seconds;
  state.counters[prefix + "first_packet_s"] = run.firstPacketSeconds;
  state.counters[prefix + "peak_mb"] = run.peakMb;
  state.counters[prefix + "threads"] = run.threads;
}

// Arguments: tagged source, loudness levelling.
void BM_Render23Seconds(benchmark::State& state) {
  const bool tagged = state.range(0) != 0;
  const bool levelled = state.range(1) != 0;
  const std::string file = source(9, tagged);
  ReelRenderRequest r = request(file, {{0, 8000}, {0, 8000}, {0, 8000}});  // 24 s less 2 × 0.5 s
  withFade(r, "s1", 500);
  withFade(r, "s2", 500);
  r.composition.audioMix.normalize = levelled;
  writeCaptions(workFolder() / "bench.ass");
  r.captionsFile = "bench.ass";
  const ReelRenderCommand command = buildReelRenderCommand(r);

  std::vector<std::string> hand;
  for (int i = 0; i < 3; ++i) hand.insert(hand.end(), {"-ss", "0", "-t", "8", "-i", file});
  std::string graph;
  for (int i = 0; i < 3; ++i)
    graph += "[" + std::to_string(i) + ":v]" + kCrop + "[v" + std::to_string(i) + "];";
  for (int i = 0; i < 3; ++i)
    graph += "[" + std::to_string(i) + ":a]aresample=48000,aformat=channel_layouts=stereo[s" +
             std::to_string(i) + "];";
  graph +=
      "[v0][v1]xfade=transition=fade:duration=0.5:offset=7.5[x1];"
      "[x1][v2]xfade=transition=fade:duration=0.5:offset=15[x2];"
      "[x2]subtitles=filename=bench.ass[vout];"
      "[s0][s1]acrossfade=d=0.5[a1];[a1][s2]acrossfade=d=0.5";
  graph += levelled ? ",loudnorm=I=-14:TP=-1.5:LRA=11,aresample=48000,aformat=channel_layouts="
                      "stereo[aout]"
                    : "[aout]";
  hand.insert(hand.end(), {"-filter_complex", graph, "-map", "[vout]", "-map", "[aout]"});
  hand.insert(hand.end(), kEncoder.begin(), kEncoder.end());
  hand.insert(hand.end(), kAudioEncoder.begin(), kAudioEncoder.end());
  hand.insert(hand.end(), {"-r", "30", "-t", "23", (workFolder() / "hand.mp4").string()});

  for (auto _ : state) {
    const RunReport ours = runFfmpeg(command.arguments, command.totalMs);
    const RunReport theirs = runFfmpeg(hand, command.totalMs);
    report(state, "", ours);
    report(state, "hand_", theirs);
    state.counters["vs_hand"] = ours.seconds / theirs.seconds;
  }
}
BENCHMARK(BM_Render23Seconds)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"tagged", "loudnorm"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// 200 cuts of 0.5 s, 50 ms apart in a 110 s source; with fades, one of
// 200 ms into every fourth. Without fades it runs against the concat
// demuxer over the same cuts.
void BM_Render200Segments(benchmark::State& state) {
  const bool fades = state.range(0) != 0;
  const std::string file = source(110, false);
  std::vector<std::pair<int64_t, int64_t>> cuts;
  for (int64_t j = 0; j < 200; ++j) cuts.emplace_back(j * 550, j * 550 + 500);
  ReelRenderRequest r = request(file, cuts);
  r.composition.audioMix.normalize = false;
  r.videoEncoderArgs = {"-c:v", "libx264", "-preset",  "veryfast",
                        "-crf", "20",      "-pix_fmt", "yuv420p"};
  if (fades)
    for (size_t j = 3; j < cuts.size(); j += 4) withFade(r, "s" + std::to_string(j), 200);
  const ReelRenderCommand command = buildReelRenderCommand(r);

  const auto list = workFolder() / "cuts.ffconcat";
  {
    std::ofstream out(list);
    out << "ffconcat version 1.0\n";
    for (const auto& [in, end] : cuts)
      out << "file '" << file << "'\ninpoint " << formatSecondsArg(in) << "\noutpoint "
          << formatSecondsArg(end) << "\n";
  }
  std::vector<std::string> concat = {"-f",          "concat", "-safe", "0",   "-i",
                                     list.string(), "-vf",    kCrop,   "-af", "aresample=48000"};
  concat.insert(concat.end(), r.videoEncoderArgs.begin(), r.videoEncoderArgs.end());
  concat.insert(concat.end(), kAudioEncoder.begin(), kAudioEncoder.end());
  concat.push_back((workFolder() / "concat.mp4").string());

  for (auto _ : state) {
    const RunReport ours = runFfmpeg(command.arguments, command.totalMs);
    report(state, "", ours);
    if (!fades) {
      const RunReport theirs = runFfmpeg(concat, command.totalMs);
      report(state, "concat_", theirs);
      state.counters["vs_concat"] = ours.seconds / theirs.seconds;
    }
  }
}
BENCHMARK(BM_Render200Segments)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("fades")
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
