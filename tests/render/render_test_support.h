#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/tool_locator.h"
#include "render/reel_render_command.h"

namespace tandrel {
class DbSession;
struct GradeGraph;
}  // namespace tandrel

namespace tandrel::testing {

// Finds the system's ffmpeg and ffprobe.
ToolLocator systemTools();
// The system's tools with tests/fixtures/bin/ffmpeg as ffmpeg: a run that
// reports progress and writes a few bytes to its output, for tests of what
// is done around a render.
ToolLocator fakeFfmpegTools();
// The system's tools, but ffmpeg reads its first input at its native frame
// rate (a program in the folder that adds "-re"): a render of a short clip
// takes about the clip's length, so a test can catch FFmpeg mid-run.
ToolLocator nativeRateTools(const std::filesystem::path& folder);

// The system's tools, but ffmpeg records its peak resident memory: a
// program in the folder runs /usr/bin/ffmpeg and reads VmHWM from /proc
// while it runs, and kills it above `killAboveKb` (when above 0), so that a
// render that runs away fails instead of taking the machine's memory.
// peakMemoryKb reads the last record (0 when none).
ToolLocator memoryWatchTools(const std::filesystem::path& folder, int64_t killAboveKb = 0);
int64_t peakMemoryKb(const std::filesystem::path& folder);

// A silent 360x640 source at 30 fps whose every frame shows its own number
// N in three horizontal bands (top to bottom: N's hexadecimal digits from
// the lowest, each as the grey digit*16+8); made once per build.
std::string numberedSource(int seconds);
// The numbers of all frames of a rendered file (read at 108x192), top to bottom bands
// read down its middle column; -1 for a frame whose bands are unreadable.
std::vector<int> frameNumbers(const std::filesystem::path& file);

// Small media made once per test program: 2 s sources at 30 fps.
struct RenderMedia {
  std::filesystem::path folder;
  std::string clip;    // 320×240 test pattern with a 440 Hz tone
  std::string mute;    // the pattern without sound
  std::string halves;  // left half red, right half blue, with a tone
  std::string master;  // silence with a 1 kHz beep from 1.0 s to 1.2 s
  std::string music;   // 3 s of 880 Hz
  std::string image;   // one frame of the pattern as PNG
};
const RenderMedia& renderMedia();

// Project "p1" at the root, its 2 s 320x240 source "a1" at the media path
// and its reel "r1".
void insertRenderProject(DbSession& s, const std::filesystem::path& root,
                         const std::string& mediaPath);

// A reel of segments (asset id, in, out) with the assets of renderMedia.
ReelRenderRequest requestFor(const std::vector<std::tuple<std::string, int64_t, int64_t>>& spans);

// Changes the settings of the request's segment at the index.
void setSettings(ReelRenderRequest& r, size_t segment,
                 const std::function<void(SegmentSettings&)>& change);
Track audioTrack(const std::string& id, bool muted = false);

// The text after "-filter_complex"; empty without one.
std::string graphOf(const ReelRenderCommand& command);

// What ffprobe says about a rendered file.
struct RenderedFile {
  int width = 0;
  int height = 0;
  std::string pixFmt;
  std::string colorSpace;
  std::string colorRange;
  int sampleRate = 0;
  int channels = 0;
  double durationSeconds = 0;
};

// Renders the request through the FFmpeg service into the folder; throws on
// a failed run.
std::filesystem::path render(ReelRenderRequest request, const std::filesystem::path& folder,
                             ReelRenderCommand* command = nullptr);
RenderedFile probeRendered(const std::filesystem::path& file);
// RGB of one pixel of the frame at the time.
std::vector<int> pixelAt(const std::filesystem::path& file, double seconds, int x, int y);
// 1 s of the test pattern as a lavfi chain, and its frame size.
inline constexpr int kPatternWidth = 108;
inline constexpr int kPatternHeight = 192;
inline const std::string kPatternSource = "testsrc2=s=108x192:r=30:d=1,format=yuv420p";

// The frames of the "[out]" picture of a filter graph made of lavfi
// sources in the pixel format (rgb24 unless told), all frames one after
// another.
std::vector<unsigned char> filterFrames(const std::string& graph,
                                        const std::filesystem::path& folder,
                                        const std::string& pixelFormat = "rgb24");

// Every colour transform of the graph baked into "<key>.cube" in the folder,
// by key (the render's LUT files).
std::map<std::string, std::string> bakeGradeLuts(const GradeGraph& graph, const std::string& prefix,
                                                 const std::filesystem::path& folder);

// Eight colour bars (RGB) as horizontal stripes of equal height, top to
// bottom, so that a 9:16 crop keeps them all.
inline constexpr unsigned kColourBars[8] = {0xc03020, 0x20c040, 0x3040c0, 0xe0e020,
                                            0x20d0d0, 0xd020d0, 0x808080, 0xffffff};
// The bars as an RGB picture of the size (height a multiple of 8), 0.3 s at
// 30 fps, as lavfi statements ending in a "vstack" with no output link.
std::string colourBarsSource(int width, int height);
// The exact BT.709 limited-range code (Y, Cb, Cr) of an 8-bit RGB colour.
std::array<double, 3> bt709Limited(unsigned rgb);
// The largest difference, over the bars' centres of a yuv420p frame of the
// size, between the frame's codes and the bars' exact BT.709 limited codes;
// `where` receives the bar and component of it.
double worstBt709BarDifference(const std::vector<unsigned char>& frame, int width, int height,
                               std::string* where = nullptr);
// The largest difference of any byte between two frame buffers of one size
// (256 when the sizes differ).
int maxDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                  size_t from = 0, size_t to = SIZE_MAX);

// Times (s) where silence ends in the file's sound, by silencedetect.
std::vector<double> silenceEnds(const std::filesystem::path& file);

}  // namespace tandrel::testing
