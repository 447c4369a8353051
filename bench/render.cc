// The reel render: building the command of a long timeline; a 23-second
// 1080x1920 reel (3 segments of a 1920x1080 source, two 0.5 s fades, 20
// caption lines, libx264 medium crf 20) from an untagged and a BT.709-tagged
// source, with the loudness levelling off and on, each against a
// hand-written FFmpeg command of the same reel; and a 200-segment reel (cuts,
// then also a fade into every fourth) against the concat demuxer over the
// same cuts. The compared commands run alternately, a few rounds, at nice 10;
// each reports the medians of its wall and CPU time and of when FFmpeg's
// first packet came out, and FFmpeg's peak memory and threads, read from
// /proc while it runs (a run above 3 GB is killed). The commands are kept as
// <name>.sh in the work folder.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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
// children, polled from /proc every 100 ms while it lives. A child whose
// resident memory passes killAboveMb is killed (the machine is shared; a
// graph that holds every frame would take it all).
class ChildWatch {
 public:
  explicit ChildWatch(int64_t killAboveMb)
      : killAboveKb_(killAboveMb * 1024),
        thread_([this](const std::stop_token& stop) { poll(stop); }) {}
  int64_t peakKb() {
    const std::lock_guard lock(mutex_);
    return peakKb_;
  }
  int threads() {
    const std::lock_guard lock(mutex_);
    return threads_;
  }
  bool killed() {
    const std::lock_guard lock(mutex_);
    return killed_;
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
        int64_t rss = 0;
        int threads = 0;
        bool child = false;
        while (std::getline(status, line)) {
          if (line.rfind("PPid:", 0) == 0)
            child = line.substr(line.find_last_of(" \t") + 1) == parent;
          if (line.rfind("VmHWM:", 0) == 0) hwm = std::stoll(line.substr(6));
          if (line.rfind("VmRSS:", 0) == 0) rss = std::stoll(line.substr(6));
          if (line.rfind("Threads:", 0) == 0) threads = std::stoi(line.substr(8));
        }
        if (!child) continue;
        const std::lock_guard lock(mutex_);
        peakKb_ = std::max(peakKb_, hwm);
        threads_ = std::max(threads_, threads);
        if (rss > killAboveKb_) {
          ::kill(std::stoi(pid), SIGKILL);
          killed_ = true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  std::mutex mutex_;  // guards peakKb_, threads_ and killed_
  int64_t killAboveKb_;
  int64_t peakKb_ = 0;
  int threads_ = 0;
  bool killed_ = false;
  std::jthread thread_;
};

constexpr int64_t kKillAboveMb = 3072;

struct RunReport {
  double seconds = 0;
  double cpuSeconds = 0;
  double firstPacketSeconds = 0;
  double peakMb = 0;
  int threads = 0;
};

double childCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs ffmpeg at nice 10 (the machine is shared): the wall time, the CPU time of the child, when
// the first packet came out, and its peak memory and threads. Throws when ffmpeg fails or was
// killed for its memory.
RunReport runFfmpeg(std::vector<std::string> args, int64_t totalMs) {
  args.insert(args.begin(), {"-stats_period", "0.1"});
  FfmpegRunOptions options;
  options.workingDirectory = workFolder().string();
  options.priority = ProcessPriority::low;  // nice -n 10
  RunReport report;
  ChildWatch watch(kKillAboveMb);
  const double cpuBefore = childCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const auto since = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::optional<double> first;
  try {
    FfmpegService(systemTools())
        .run(
            args, std::nullopt, totalMs,
            [&](double fraction) {
              if (!first && fraction > 0) first = since();
            },
            options);
  } catch (...) {
    if (watch.killed())
      throw std::runtime_error("ffmpeg killed above " + std::to_string(kKillAboveMb) + " MB");
    throw;
  }
  report.seconds = since();
  report.cpuSeconds = childCpuSeconds() - cpuBefore;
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

// How many times the compared commands run, alternately
// (TANDREL_BENCH_RENDER_ROUNDS, 3 unless set): the machine's load changes
// while they run, so each figure is the median of its rounds.
int rounds() {
  const char* text = std::getenv("TANDREL_BENCH_RENDER_ROUNDS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 3;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The first figure of /proc/loadavg.
double loadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

// Medians of the rounds' times, the largest memory and thread counts.
RunReport medianOf(const std::vector<RunReport>& runs) {
  const auto pick = [&](double RunReport::*field) {
    std::vector<double> values;
    for (const RunReport& run : runs) values.push_back(run.*field);
    return median(values);
  };
  RunReport out;
  out.seconds = pick(&RunReport::seconds);
  out.cpuSeconds = pick(&RunReport::cpuSeconds);
  out.firstPacketSeconds = pick(&RunReport::firstPacketSeconds);
  for (const RunReport& run : runs) {
    out.peakMb = std::max(out.peakMb, run.peakMb);
    out.threads = std::max(out.threads, run.threads);
  }
  return out;
}

void report(benchmark::State& state, const std::string& prefix, const RunReport& run) {
  state.counters[prefix + "s"] = run.seconds;
  state.counters[prefix + "cpu_s"] = run.cpuSeconds;
  state.counters[prefix + "first_packet_s"] = run.firstPacketSeconds;
  state.counters[prefix + "peak_mb"] = run.peakMb;
  state.counters[prefix + "threads"] = run.threads;
}

// The command as the render service runs it: a graph too long for one
// argument goes to a script file.
std::vector<std::string> asRun(const ReelRenderCommand& command, const std::string& name) {
  std::vector<std::string> args = command.arguments;
  const auto graph = std::find(args.begin(), args.end(), "-filter_complex");
  if (graph != args.end() && graph + 1 != args.end() && (graph + 1)->size() > size_t{64} * 1024) {
    std::ofstream(workFolder() / (name + ".filtergraph")) << *(graph + 1);
    *graph = "-filter_complex_script";
    *(graph + 1) = name + ".filtergraph";
  }
  return args;
}

// Writes a command as one shell line to <name>.sh in the work folder, to
// repeat or profile it by hand.
void keepCommand(const std::string& name, const std::vector<std::string>& args) {
  std::ofstream out(workFolder() / (name + ".sh"));
  out << "ffmpeg -hide_banner -nostdin -y";
  for (const std::string& arg : args) {
    out << " '";
    for (const char c : arg) out << (c == '\'' ? std::string("'\\''") : std::string(1, c));
    out << "'";
  }
  out << "\n";
}

// Runs our command and the other one alternately, rounds() times, the
// order swapped each round; reports the medians, theirs under `prefix`, and
// the ratios of wall and CPU time, and the load average before and after.
void compare(benchmark::State& state, const std::vector<std::string>& ours,
             const std::vector<std::string>& theirs, int64_t totalMs, const std::string& prefix) {
  std::vector<RunReport> ourRuns;
  std::vector<RunReport> theirRuns;
  state.counters["load_before"] = loadAverage();
  for (int round = 0; round < rounds(); ++round) {
    if (round % 2 == 0) {
      ourRuns.push_back(runFfmpeg(ours, totalMs));
      theirRuns.push_back(runFfmpeg(theirs, totalMs));
    } else {
      theirRuns.push_back(runFfmpeg(theirs, totalMs));
      ourRuns.push_back(runFfmpeg(ours, totalMs));
    }
  }
  state.counters["load_after"] = loadAverage();
  const RunReport mine = medianOf(ourRuns);
  const RunReport other = medianOf(theirRuns);
  report(state, "", mine);
  report(state, prefix, other);
  state.counters["vs_" + prefix + "wall"] = mine.seconds / other.seconds;
  state.counters["vs_" + prefix + "cpu"] = mine.cpuSeconds / other.cpuSeconds;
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

  const std::string name =
      std::string("reel23") + (tagged ? "_tagged" : "") + (levelled ? "_levelled" : "");
  const std::vector<std::string> ours = asRun(command, name);
  keepCommand(name, ours);
  keepCommand(name + "_hand", hand);
  for (auto _ : state) compare(state, ours, hand, command.totalMs, "hand_");
}
BENCHMARK(BM_Render23Seconds)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"tagged", "loudnorm"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// 200 cuts of 0.5 s, 50 ms apart in a 110 s source; with fades, one of
// 200 ms into every fourth. Both run against the concat demuxer over the
// same cuts (which cannot fade: the faded reel is 10 s shorter and does the
// fades' work).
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

  const std::string name = fades ? "reel200_fades" : "reel200";
  const std::vector<std::string> ours = asRun(command, name);
  keepCommand(name, ours);
  keepCommand("reel200_concat", concat);
  for (auto _ : state) compare(state, ours, concat, command.totalMs, "concat_");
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
