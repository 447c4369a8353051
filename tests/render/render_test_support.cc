/*
 * Makes small media with FFmpeg, builds and runs reel renders on it, and measures what comes out.
 * A test can take a request over the shared media, adjust its settings, render it into a folder
 * and read back stream facts, pixels, frame numbers or the ends of silence. The shared sources are
 * made on first use and kept in static folders. The pixel and frame readers decode into a scratch
 * file with a fixed name beside their input or in the given folder, so calls sharing a folder must
 * not overlap. The tool locators decide which ffmpeg program a service starts.
 */
#include "render_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "../core/db_test_support.h"
#include "color/grade_graph.h"
#include "color/grade_pass.h"
#include "color/lut_bake.h"
#include "core/db/db_session.h"
#include "core/encoder_args.h"
#include "core/ffmpeg_service.h"
#include "core/process_runner.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel::testing {
namespace {

// Runs a tool to its end and hands back one of its two output streams: ffprobe prints its answers
// to stdout, while ffmpeg's filters log to stderr.
std::string runTool(const std::string& program, const std::vector<std::string>& args,
                    bool wantStderr = false) {
  ProcessRunOptions options;
  const ProcessOutput out = ProcessRunner().run(program, args, options);
  return wantStderr ? out.stderr : out.stdout;
}

}  // namespace

ToolLocator systemTools() {
  ToolLocator locator;
  // A fixed search path, so the result does not depend on the PATH of the shell that starts the
  // tests.
  locator.environment = {{"PATH", "/usr/bin:/bin"}};
  locator.executablePath = "/nonexistent/tandrel";
  return locator;
}

ToolLocator fakeFfmpegTools() {
  ToolLocator locator = systemTools();
  locator.overrides[Tool::ffmpeg] = fixturePath("bin/ffmpeg").string();
  return locator;
}

ToolLocator nativeRateTools(const std::filesystem::path& folder) {
  const auto program = folder / "ffmpeg";
  // `exec` replaces the shell, so the process the caller started becomes ffmpeg itself and a
  // signal sent to it reaches ffmpeg. "$@" keeps arguments with spaces whole.
  writeFile(program, "#!/bin/sh\nexec /usr/bin/ffmpeg -re \"$@\"\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  ToolLocator locator = systemTools();
  locator.overrides[Tool::ffmpeg] = program.string();
  return locator;
}

ToolLocator memoryWatchTools(const std::filesystem::path& folder, int64_t killAboveKb) {
  const auto program = folder / "ffmpeg";
  const auto record = folder / "ffmpeg.peak";
  // Without a limit this piece is empty and the script only records. The -n test guards the
  // comparison, because a process that is just ending may have no VmHWM line.
  const std::string kill = killAboveKb > 0
                               ? "  [ -n \"$hwm\" ] && [ $hwm -gt " + std::to_string(killAboveKb) +
                                     " ] && kill -9 $pid\n"
                               : "";
  // ffmpeg runs in the background while the loop samples it about every 20 ms. VmHWM is a
  // high-water mark that does not fall, so overwriting the record each time still leaves the
  // highest value seen. The closing `wait` makes the script exit with ffmpeg's own status, so a
  // killed run is reported as a failure.
  writeFile(program,
            "#!/bin/sh\n/usr/bin/ffmpeg \"$@\" &\npid=$!\n"
            "while kill -0 $pid 2>/dev/null; do\n"
            "  hwm=$(awk '/^VmHWM:/ {print $2}' /proc/$pid/status 2>/dev/null)\n"
            "  [ -n \"$hwm\" ] && echo $hwm > '" +
                record.string() + "'\n" + kill + "  sleep 0.02\ndone\nwait $pid\n");
  // A newly written file is not executable; without this the script could not be started.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  ToolLocator locator = systemTools();
  locator.overrides[Tool::ffmpeg] = program.string();
  return locator;
}

int64_t peakMemoryKb(const std::filesystem::path& folder) {
  std::ifstream in(folder / "ffmpeg.peak");
  // Stays 0 when the record is missing or empty.
  int64_t kb = 0;
  in >> kb;
  return kb;
}

std::string numberedSource(int seconds) {
  // Static, so later calls in the same program find the files again; the length is part of the
  // name, so each length has its own file.
  static TempDir dir;
  const auto file = dir.path() / ("numbered" + std::to_string(seconds) + ".mp4");
  if (!std::filesystem::exists(file)) {
    // The band index is floor(Y/H*3), 0 at the top, and the rest is N / 16^band modulo 16. Frame
    // 300 (0x12C) gives 12, 2 and 1 from top to bottom, drawn as greys 200, 40 and 24. Three
    // digits reach 4095, about 136 s at 30 fps, after which the numbers start again at 0.
    const std::string digit = "floor(N/pow(16,floor(Y/H*3)))-16*floor(N/pow(16,floor(Y/H*3)+1))";
    // The expression is evaluated on a 36x64 picture and enlarged tenfold with nearest neighbour,
    // which leaves the bands flat with hard edges. -qp 0 keeps the greys from being changed by
    // compression.
    makeMedia({"-f", "lavfi", "-i",
               "nullsrc=s=36x64:r=30:d=" + std::to_string(seconds) + ",format=gray,geq=lum='(" +
                   digit + ")*16+8',scale=360:640:flags=neighbor,format=yuv420p",
               "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-g", "30"},
              file);
  }
  return file.string();
}

std::vector<int> frameNumbers(const std::filesystem::path& file) {
  const auto raw = file.parent_path() / "column.gray";
  // Each frame is reduced to one column of 192 grey bytes, so the raw file is simply 192 bytes per
  // frame. Nearest-neighbour scaling avoids mixing the greys of adjacent bands.
  runTestFfmpeg({"-i", file.string(), "-vf",
                 "scale=108:192:flags=neighbor,format=gray,crop=1:192:54:0", "-f", "rawvideo",
                 "-pix_fmt", "gray", raw.string()});
  std::ifstream in(raw, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  std::vector<int> numbers;
  // Steps one frame at a time; an incomplete frame at the end is left out.
  for (size_t at = 0; at + 192 <= bytes.size(); at += 192) {
    int number = 0;
    // The highest digit is in the bottom band, so reading starts there: 1, 2, 12 gives
    // (1*16+2)*16+12 = 300. Offset 32 is the middle of a 64-row band, away from its edges.
    for (int band = 2; band >= 0; --band) {
      const int grey = bytes[at + static_cast<size_t>(band) * 64 + 32];
      const int digit = grey / 16;
      // Codes lie 16 apart, and a grey may be off by at most 5 from its code: 195 to 205 read as
      // 12, while 206 makes the whole frame -1. A blended or covered frame thus tends to show up
      // as unreadable instead of as a wrong number.
      if (std::abs(grey - (digit * 16 + 8)) > 5 || digit > 15) {
        number = -1;
        break;
      }
      number = number * 16 + digit;
    }
    numbers.push_back(number);
  }
  return numbers;
}

void insertRenderProject(DbSession& s, const std::filesystem::path& root,
                         const std::string& mediaPath) {
  Project project = sampleProject("p1");
  project.rootPath = root.string();
  // The project goes in first because the asset and the reel both refer to it by "p1".
  s.insert(project);
  MediaAsset asset = sampleAsset("a1", "p1");
  asset.localPath = mediaPath;
  // These values describe the 2 s 320x240 sources of renderMedia and are not read from the file,
  // so a different media path needs to match them.
  asset.durationMs = 2000;
  asset.width = 320;
  asset.height = 240;
  s.insert(asset);
  s.insert(sampleReel("r1", "p1"));
}

const RenderMedia& renderMedia() {
  // The lambda runs once, on the first call; if making a file throws, the next call starts over.
  // The inner static folder outlives the lambda, so the returned paths stay usable.
  static const RenderMedia media = [] {
    static TempDir dir;
    RenderMedia m;
    m.folder = dir.path();
    const auto at = [&](const char* name) { return (dir.path() / name).string(); };
    m.clip = at("clip.mp4");
    m.mute = at("mute.mp4");
    m.halves = at("halves.mp4");
    m.master = at("master.mp4");
    m.music = at("music.wav");
    m.image = at("image.png");
    const std::vector<std::string> video = {"-c:v",      "libx264",  "-preset",
                                            "ultrafast", "-pix_fmt", "yuv420p"};
    // Appends the output options after the inputs, where ffmpeg applies them to the output file.
    // -shortest ends the file with its shorter stream.
    const auto make = [&](std::vector<std::string> args, const std::string& out, bool encode) {
      if (encode) args.insert(args.end(), video.begin(), video.end());
      args.push_back("-shortest");
      makeMedia(args, out);
    };
    make(
        {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=2", "-f", "lavfi", "-i", "sine=f=440:d=2"},
        m.clip, true);
    make({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=2"}, m.mute, true);
    make({"-f", "lavfi", "-i",
          "color=red:s=160x240:r=30:d=2[a];color=blue:s=160x240:r=30:d=2[b];[a][b]hstack", "-f",
          "lavfi", "-i", "sine=f=440:d=2"},
         m.halves, true);
    // The escaped commas belong to the expression; bare ones would end the filter in the lavfi
    // graph. The tone sounds only while t is between 1 and 1.2, which gives silenceEnds a known
    // end of silence at 1.0 s.
    make({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=2", "-f", "lavfi", "-i",
          "aevalsrc=if(between(t\\,1\\,1.2)\\,sin(2*PI*1000*t)\\,0):s=48000:d=2"},
         m.master, true);
    makeMedia({"-f", "lavfi", "-i", "sine=f=880:d=3"}, m.music);
    makeMedia({"-f", "lavfi", "-i", "testsrc2=s=320x240", "-frames:v", "1"}, m.image);
    return m;
  }();
  return media;
}

ReelRenderRequest requestFor(const std::vector<std::tuple<std::string, int64_t, int64_t>>& spans) {
  const RenderMedia& m = renderMedia();
  ReelRenderRequest r;
  r.reel.id = "reel";
  r.width = 108;
  r.height = 192;
  r.fps = 30;
  // "angle" is the same file as "clip" under a second id, so a reel can switch assets without
  // another source.
  r.assets = {{"clip", {m.clip}},
              {"mute", {m.mute, false}},
              {"halves", {m.halves}},
              {"master", {m.master}},
              {"angle", {m.clip}}};
  r.videoEncoderArgs = encoderArgs(VideoEncoder::x264, RenderQuality::draft, 30, true, 108LL * 192);
  std::vector<ReelSegment> segments;
  int i = 0;
  for (const auto& [asset, in, out] : spans) {
    ReelSegment s;
    // Ids follow the order of the spans, "s0", "s1" and so on, and tests may name them in expected
    // messages.
    s.id = "s" + std::to_string(i++);
    s.assetId = asset;
    s.startMs = in;
    s.endMs = out;
    segments.push_back(s);
  }
  r.reel = r.reel.withSegments(std::move(segments));
  return r;
}

// Takes a copy of the segment's settings, lets the caller change it and stores it in a new
// composition. The index must be below the number of segments, as it is not checked.
void setSettings(ReelRenderRequest& r, size_t segment,
                 const std::function<void(SegmentSettings&)>& change) {
  const std::string& id = r.reel.segments[segment].id;
  SegmentSettings s = r.composition.segmentSettings(id);
  change(s);
  r.composition = r.composition.withSegmentSettings(id, s);
}

Track audioTrack(const std::string& id, bool muted) {
  Track t;
  t.id = id;
  t.kind = TrackKind::audio;
  t.muted = muted;
  return t;
}

// The request is taken by value, so setting the output path does not touch the caller's. The file
// is "out.mp4" in the folder; use another folder to keep two renders.
std::filesystem::path render(ReelRenderRequest request, const std::filesystem::path& folder,
                             ReelRenderCommand* command) {
  const auto out = folder / "out.mp4";
  request.outputPath = out.string();
  const ReelRenderCommand built = buildReelRenderCommand(request);
  // Handed over before the run, so the caller can still inspect the command when the run throws.
  if (command) *command = built;
  FfmpegRunOptions options;
  // Relative file names in the arguments resolve against this folder.
  options.workingDirectory = folder.string();
  FfmpegService(systemTools()).run(built.arguments, std::nullopt, built.totalMs, nullptr, options);
  return out;
}

std::string graphOf(const ReelRenderCommand& command) {
  const auto& a = command.arguments;
  const auto at = std::find(a.begin(), a.end(), "-filter_complex");
  // Relies on the option being followed by its value.
  return at == a.end() ? "" : *(at + 1);
}

// Reads ffprobe's plain key=value lines from the streams and the container together. Fields
// without a line keep their defaults, so a file without sound has sampleRate 0 and channels 0. The
// duration is the container's, not a stream's.
RenderedFile probeRendered(const std::filesystem::path& file) {
  const std::string entries =
      "stream=width,height,pix_fmt,color_space,color_range,sample_rate,channels:format=duration";
  const std::string text = runTool(
      "ffprobe", {"-v", "error", "-show_entries", entries, "-of", "default=nw=1", file.string()});
  RenderedFile f;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    // Placeholders instead of values would make std::stoi or std::stod throw.
    if (value == "N/A" || value == "unknown") continue;
    if (key == "width") f.width = std::stoi(value);
    if (key == "height") f.height = std::stoi(value);
    if (key == "pix_fmt") f.pixFmt = value;
    if (key == "color_space") f.colorSpace = value;
    if (key == "color_range") f.colorRange = value;
    if (key == "sample_rate") f.sampleRate = std::stoi(value);
    if (key == "channels") f.channels = std::stoi(value);
    if (key == "duration") f.durationSeconds = std::stod(value);
  }
  return f;
}

std::vector<int> pixelAt(const std::filesystem::path& file, double seconds, int x, int y) {
  const auto raw = file.parent_path() / "frame.rgb";
  // -ss before -i seeks in the input. Converting to rgb24 before the crop matters: in yuv420p,
  // crop sizes and offsets are rounded to the chroma grid, so a single pixel could not be cut out.
  runTestFfmpeg({"-ss", std::to_string(seconds), "-i", file.string(), "-frames:v", "1", "-vf",
                 "format=rgb24,crop=1:1:" + std::to_string(x) + ":" + std::to_string(y), "-f",
                 "rawvideo", "-pix_fmt", "rgb24", raw.string()});
  std::ifstream in(raw, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  // No frame at that time gives an empty result, so callers check the size before indexing.
  if (bytes.size() < 3) return {};
  return {bytes[0], bytes[1], bytes[2]};
}

std::vector<unsigned char> filterFrames(const std::string& graph,
                                        const std::filesystem::path& folder,
                                        const std::string& pixelFormat) {
  const auto raw = folder / "frames.raw";
  // No length is set here, so the graph's own sources must end.
  runTestFfmpeg({"-filter_complex", graph, "-map", "[out]", "-f", "rawvideo", "-pix_fmt",
                 pixelFormat, raw.string()});
  std::ifstream in(raw, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> bakeGradeLuts(const GradeGraph& graph, const std::string& prefix,
                                                 const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& [key, transform] : gradeTransformMap(graph, prefix)) {
    const auto path = folder / (key + ".cube");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path) << bakeLut33(transform).toCube();
    files[key] = path.string();
  }
  return files;
}

std::string colourBarsSource(int width, int height) {
  std::string graph;
  std::string stripes;
  for (int i = 0; i < 8; ++i) {
    char colour[16];
    std::snprintf(colour, sizeof colour, "0x%06x", kColourBars[i]);
    // For 108x192 each stripe is 108x24, and the first statement is
    // "color=c=0xc03020:s=108x24:r=30:d=0.3,format=rgb24[c0];".
    graph += "color=c=" + std::string(colour) + ":s=" + std::to_string(width) + "x" +
             std::to_string(height / 8) + ":r=30:d=0.3,format=rgb24[c" + std::to_string(i) + "];";
    stripes += "[c" + std::to_string(i) + "]";
  }
  return graph + stripes + "vstack=inputs=8";
}

std::array<double, 3> bt709Limited(unsigned rgb) {
  const double r = (rgb >> 16 & 0xff) / 255.0;
  const double g = (rgb >> 8 & 0xff) / 255.0;
  const double b = (rgb & 0xff) / 255.0;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  // The divisors are 2*(1-0.0722) and 2*(1-0.2126), which bring the colour differences to
  // -0.5..0.5. Pure red gives Y 62.6, Cb 102.3 and Cr 240; white gives 235, 128, 128. Results are
  // not rounded.
  return {16 + 219 * y, 128 + 224 * (b - y) / 1.8556, 128 + 224 * (r - y) / 1.5748};
}

double worstBt709BarDifference(const std::vector<unsigned char>& frame, int width, int height,
                               std::string* where) {
  const size_t w = static_cast<size_t>(width);
  const size_t luma = w * static_cast<size_t>(height);
  const size_t chroma = luma / 4;
  // A buffer shorter than one frame returns 256, more than any real difference, and leaves `where`
  // alone. Of a longer buffer only the first frame is compared.
  if (frame.size() < luma + 2 * chroma) return 256;
  double worst = 0;
  for (size_t i = 0; i < 8; ++i) {
    // The middle row of each bar: for height 192 these are 12, 36 and so on to 180.
    const size_t row = static_cast<size_t>(height) / 16 + static_cast<size_t>(height) / 8 * i;
    const auto want = bt709Limited(kColourBars[i]);
    // The planes follow each other as Y, Cb, Cr, the last two at half width and height. For
    // 108x192 and row 12 the indexes are 1350, 21087 and 26271.
    const int got[3] = {frame[row * w + w / 2], frame[luma + row / 2 * (w / 2) + w / 4],
                        frame[luma + chroma + row / 2 * (w / 2) + w / 4]};
    for (int k = 0; k < 3; ++k) {
      const double d = std::abs(got[k] - want[k]);
      if (d <= worst) continue;
      worst = d;
      if (where)
        *where = "bar " + std::to_string(i) + " component " + std::to_string(k) + ": " +
                 std::to_string(got[k]) + " for " + std::to_string(want[k]);
    }
  }
  return worst;
}

int maxDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                  size_t from, size_t to) {
  if (a.size() != b.size()) return 256;
  int most = 0;
  // The range is half-open and cut to the buffer, so one plane or frame can be compared alone; an
  // empty range gives 0.
  for (size_t i = from; i < std::min(to, a.size()); ++i)
    most = std::max(most, std::abs(int(a[i]) - int(b[i])));
  return most;
}

std::vector<double> silenceEnds(const std::filesystem::path& file) {
  // silencedetect writes its findings to the log, hence stderr, and the null muxer discards the
  // sound. Quiet stretches under 0.1 s are not reported.
  const std::string log = runTool("ffmpeg",
                                  {"-hide_banner", "-nostats", "-i", file.string(), "-af",
                                   "silencedetect=n=-40dB:d=0.1", "-f", "null", "-"},
                                  true);
  std::vector<double> ends;
  const std::string key = "silence_end: ";
  // std::stod stops at the first character after the number, so the rest of the log line does no
  // harm.
  for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
    ends.push_back(std::stod(log.substr(at + key.size())));
  return ends;
}

}  // namespace tandrel::testing
