// The segment helper (helpers/segment) with the tiny matting model on a
// generated clip: its matte file, the matte's values where the red box is
// and is not, its progress lines and its errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/process_runner.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// TANDREL_BUNDLE_DIR is a string literal macro, so these tests start the helper from the built
// bundle as a separate process.
const std::string kHelper = std::string(TANDREL_BUNDLE_DIR) + "/bin/segment";

// Green, 320x240 at 30 fps for 2 s, with an 80x80 red box at y 80 whose
// left edge moves from 40 by 60 px a second.
const fs::path& movingBoxClip() {
  // dir is declared before clip because the lambda writes into it. Both are static, so the clip is
  // rendered once, on first use, and the returned reference stays valid for later tests.
  static testing::TempDir dir;
  static const fs::path clip = [] {
    const fs::path file = dir / "box.mp4";
    // The last frame is at 59/30 s, where the left edge is 158 and the right edge 238, so the box
    // stays wholly inside the 320 px width.
    testing::makeMedia({"-f", "lavfi", "-i",
                        "color=c=0x00ff00:s=320x240:r=30:d=2[bg];color=c=red:s=80x80:r=30:d=2[b];"
                        "[bg][b]overlay=x='40+t*60':y=80:shortest=1",
                        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"},
                       file);
    return file;
  }();
  return clip;
}

struct HelperRun {
  int exitCode = 0;
  std::vector<std::string> progress;
  std::string lastLine;
};

// A non-zero exit comes back in exitCode instead of as an exception, so the failure cases can look
// at it together with lastLine.
HelperRun runHelper(const std::vector<std::string>& arguments) {
  HelperRun run;
  ProcessRunOptions options;
  options.throwOnError = false;
  // A guard against a hang, not a measure.
  options.timeout = std::chrono::minutes(4);
  // The space in the prefix matters: a line such as "progress: x" counts as a message. Each
  // message replaces the one before, so lastLine ends as the final one.
  options.onStderrLine = [&run](const std::string& line) {
    if (line.rfind("progress ", 0) == 0) {
      run.progress.push_back(line);
    } else {
      run.lastLine = line;
    }
  };
  run.exitCode = ProcessRunner().run(kHelper, arguments, options).exitCode;
  return run;
}

// A 2000 ms span at 15 fps makes about 30 matte frames. --progress takes no value, and the input
// and output paths come last, in that order.
std::vector<std::string> matteArguments(const std::string& ffmpeg, const fs::path& input,
                                        const fs::path& output,
                                        const std::string& engine = "modnet") {
  return {"--ffmpeg",   ffmpeg,         "--start",      "0",   "--duration", "2000",
          "--fps",      "15",           "--width",      "512", "--engine",   engine,
          "--progress", input.string(), output.string()};
}

std::string ffprobeField(const fs::path& file, const std::string& entries) {
  // -count_frames decodes the stream, which nb_read_frames needs. Values print one a line in
  // ffprobe's own order, not the requested one, so pix_fmt follows width and height.
  const auto out = ProcessRunner().run(
      "ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                  entries, "-of", "default=noprint_wrappers=1:nokey=1", file.string()});
  std::string text = out.stdout;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(SegmentProgramTest, MattesTheBoxAndReportsProgress) {
  testing::TempDir dir;
  // The helper takes its model path from this variable, so the override has to outlive the run.
  const testing::ScopedEnv model("TANDREL_SEGMENT_MODEL",
                                 testing::fixturePath("models/tiny_matte.onnx").string());
  const fs::path out = dir / "matte.mkv.part.mkv";
  const HelperRun run = runHelper(matteArguments("/usr/bin/ffmpeg", movingBoxClip(), out));
  ASSERT_EQ(run.exitCode, 0) << run.lastLine;

  // Width 512 from 320 is a factor of 1.6, which takes the height from 240 to 384.
  EXPECT_EQ(ffprobeField(out, "stream=codec_name,pix_fmt,width,height"), "ffv1\n512\n384\ngray");
  EXPECT_EQ(ffprobeField(out, "format=format_name"), "matroska,webm");
  const int frames = std::stoi(ffprobeField(out, "stream=nb_read_frames"));
  EXPECT_NEAR(frames, 30, 1);

  // Progress in source time, rising to the clip's end.
  ASSERT_EQ(run.progress.size(), size_t(frames));
  // Starting at -1 lets the first line report 0 and still count as rising.
  int64_t last = -1;
  for (const std::string& line : run.progress) {
    const int64_t t = std::stoll(line.substr(line.find('=') + 1));
    EXPECT_GT(t, last) << line;
    last = t;
  }
  // The last line gives the end of the span, not the start of the last frame, which is near 1933
  // ms.
  EXPECT_EQ(run.progress.back(), "progress tMs=2000");

  // Every matte frame against the box at that time, scaled by 1.6; a margin
  // of a few pixels for the scaling and the chroma's half resolution.
  const fs::path raw = dir / "matte.gray";
  ProcessRunner().run("/usr/bin/ffmpeg", {"-nostdin", "-v", "error", "-i", out.string(), "-f",
                                          "rawvideo", "-pix_fmt", "gray", raw.string()});
  const std::string bytes = testing::readFile(raw);
  constexpr int kW = 512, kH = 384, kMargin = 10;
  // The pixel loop indexes bytes without a check of its own, so a short file must stop the test
  // here.
  ASSERT_EQ(bytes.size(), size_t(kW * kH * frames));
  for (int f = 0; f < frames; ++f) {
    // Matte frame f shows the clip at f/15 s. The scaled left edge is 64 at frame 0 and 160 at
    // frame 15.
    const double left = (40 + 60.0 * f / 15) * 1.6;
    const double top = 80 * 1.6;
    const double side = 80 * 1.6;
    // These start at the far ends for min and max, so each finishes as the worst pixel of its
    // region and one bad pixel fails the frame.
    int inside = 255;
    int outside = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // char may be signed, which would turn a matte value of 255 into -1.
        const int v = static_cast<unsigned char>(bytes[size_t(f) * kW * kH + y * kW + x]);
        // At frame 0 the inside test covers x from 74 up to 182 and the outside test starts below
        // 54 and from 202. Pixels between the two are not judged.
        const bool in = x >= left + kMargin && x < left + side - kMargin && y >= top + kMargin &&
                        y < top + side - kMargin;
        const bool out = x < left - kMargin || x >= left + side + kMargin || y < top - kMargin ||
                         y >= top + side + kMargin;
        if (in) inside = std::min(inside, v);
        if (out) outside = std::max(outside, v);
      }
    }
    EXPECT_GE(inside, 240) << "frame " << f;
    EXPECT_LE(outside, 15) << "frame " << f;
  }
}

TEST(SegmentProgramTest, FailuresSayWhyAndLeaveNothing) {
  const std::string model = testing::fixturePath("models/tiny_matte.onnx").string();
  testing::TempDir junk;
  testing::writeFile(junk / "junk.mp4", "not a video");
  struct Case {
    const char* name;
    std::string model;
    std::string ffmpeg;
    fs::path input;
    std::string engine;
    std::string says;
  };
  // Each row spoils one thing and keeps the rest usable, so the message can be traced to that
  // cause. junk.mp4 serves as both the bad model and the bad video.
  for (const Case& c :
       std::vector<Case>{{"missing model", (junk / "none.onnx").string(), "/usr/bin/ffmpeg",
                          movingBoxClip(), "modnet", "segment: cannot find the matting model"},
                         {"unreadable model", (junk / "junk.mp4").string(), "/usr/bin/ffmpeg",
                          movingBoxClip(), "modnet", "segment: cannot load the matting model"},
                         {"missing input", model, "/usr/bin/ffmpeg", junk / "none.mp4", "modnet",
                          "segment: cannot read video"},
                         {"unreadable input", model, "/usr/bin/ffmpeg", junk / "junk.mp4", "modnet",
                          "segment: ffmpeg failed"},
                         {"missing ffmpeg", model, (junk / "ffmpeg").string(), movingBoxClip(),
                          "modnet", "segment: cannot start ffmpeg"},
                         {"vision", model, "/usr/bin/ffmpeg", movingBoxClip(), "vision",
                          "segment: the vision engine is not available"}}) {
    SCOPED_TRACE(c.name);
    // A new folder for each case holds nothing but what the helper leaves, which gives the
    // emptiness check below its meaning.
    testing::TempDir dir;
    const testing::ScopedEnv env("TANDREL_SEGMENT_MODEL", c.model);
    const HelperRun run =
        runHelper(matteArguments(c.ffmpeg, c.input, dir / "m.part.mkv", c.engine));
    EXPECT_NE(run.exitCode, 0);
    // Only the start is compared, because details may follow the fixed words.
    EXPECT_EQ(run.lastLine.rfind(c.says, 0), 0u) << run.lastLine;
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }

  // A usage error and the version.
  EXPECT_NE(runHelper({"--start", "0", "in.mp4"}).exitCode, 0);
  const auto version = ProcessRunner().run(kHelper, {"--version"});
  EXPECT_EQ(version.stdout.rfind("segment ", 0), 0u) << version.stdout;
}

}  // namespace
}  // namespace tandrel
