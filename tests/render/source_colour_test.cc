#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "color/grade_graph.h"
#include "core/ffmpeg_service.h"
#include "core/media_probe.h"
#include "render/reel_render_command.h"
#include "render/source_colour.h"
#include "render_test_support.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

// The output is encoded without loss, so only the render's conversion counts.
const std::vector<std::string> kLossless = {"-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p"};

// A near-neutral look on the segment, through one of the filters that work
// on RGB only, or a near-neutral grade on the segment or the whole reel.
enum class BarsLook { none, levels, temperature, shadows, grade, timelineGrade };

// A LUT pass, a sharpen (which works on YUV), a glow at part opacity and a
// windowed node, none changing a flat colour by more than a level.
GradeGraph nearNeutralGrade() {
  PrimaryGrade exposure;
  exposure.exposure = 0.002;
  const PowerWindow window{MaskShape::ellipse, 0.5, 0.5, 0.8, 0.8, 10, 0.05, false};
  return GradeGraph{{GradeNode{"p", exposure, "", true, 1, std::nullopt},
                     GradeNode{"s", SharpenEffect{0.001}, "", true, 1, std::nullopt},
                     GradeNode{"g", GlowEffect{.strength = 0.001}, "", true, 0.5, std::nullopt},
                     GradeNode{"w", exposure, "", true, 1, NodeMask{window, std::nullopt, {}}}}};
}

struct BarsCase {
  const char* name;
  const char* matrix;  // swscale's name of the matrix the bars are coded in
  const char* range;
  bool tagged;  // the matrix is tagged (the range is tagged when full)
  int width;    // of the source; untagged pictures below 720 lines are BT.601
  int height;
  bool converted;  // the render converts the source's colours
  BarsLook look = BarsLook::none;
};

void setBarsLook(ReelRenderRequest& request, BarsLook look, const std::filesystem::path& folder) {
  testing::setSettings(request, 0, [&](SegmentSettings& s) {
    if (look == BarsLook::levels) s.levels = {0, 1, 0, 1, 0, 1};
    if (look == BarsLook::temperature) s.temperature = 0.001;
    if (look == BarsLook::shadows) s.shadows = 0.001;
    if (look == BarsLook::grade) s.gradeGraph = nearNeutralGrade();
  });
  if (look == BarsLook::grade)
    request.lutFiles.merge(testing::bakeGradeLuts(nearNeutralGrade(), "c0", folder));
  if (look == BarsLook::timelineGrade) {
    request.composition.gradeGraph = nearNeutralGrade();
    request.lutFiles.merge(testing::bakeGradeLuts(nearNeutralGrade(), "tl", folder));
  }
}

std::string makeBars(const BarsCase& c, const std::filesystem::path& folder) {
  const std::string graph = testing::colourBarsSource(c.width, c.height) +
                            ",scale=out_color_matrix=" + c.matrix + ":out_range=" + c.range +
                            ":flags=accurate_rnd+full_chroma_int,format=yuv420p[out]";
  std::vector<std::string> args = {"-filter_complex", graph, "-map", "[out]", "-c:v",
                                   "libx264",         "-qp", "0"};
  const std::string tag = std::string(c.matrix) == "bt709" ? "bt709" : "smpte170m";
  if (c.tagged) args.insert(args.end(), {"-colorspace", tag});
  if (c.tagged || std::string(c.range) == "pc") args.insert(args.end(), {"-color_range", c.range});
  const auto file = folder / (std::string(c.name) + ".mp4");
  testing::makeMedia(args, file);
  return file.string();
}

class ColourBars : public ::testing::TestWithParam<BarsCase> {};

// Sources in BT.601 or BT.709, tagged or not, limited or full range, come
// out as BT.709 limited range within 2 levels of the exact conversion, and
// only the sources that need it are converted.
TEST_P(ColourBars, ComeOutAsBt709Limited) {
  const BarsCase& c = GetParam();
  testing::TempDir dir;
  const std::string source = makeBars(c, dir.path());
  RenderAsset asset{source, false};
  setSourceColour(asset, FfmpegService(testing::systemTools()).probe(source));
  ReelRenderRequest request = testing::requestFor({{"bars", 0, 300}});
  request.assets["bars"] = asset;
  request.videoEncoderArgs = kLossless;
  setBarsLook(request, c.look, dir.path());
  ReelRenderCommand command;
  const auto file = testing::render(request, dir.path(), &command);
  const std::string graph = testing::graphOf(command);
  const bool converts = graph.find("colorspace=all=bt709") != std::string::npos ||
                        graph.find("in_range=pc") != std::string::npos;
  EXPECT_EQ(converts, c.converted);

  const auto raw = dir.path() / "frame.yuv";
  testing::runTestFfmpeg({"-i", file.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                          "yuv420p", raw.string()});
  std::ifstream in(raw, std::ios::binary);
  const std::vector<unsigned char> frame((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  ASSERT_EQ(frame.size(), 108u * 192 * 3 / 2);
  std::string where;
  EXPECT_LE(testing::worstBt709BarDifference(frame, 108, 192, &where), 2.0) << where;
}

std::vector<BarsCase> barsCases() {
  return {
      {"Bt601Untagged", "bt601", "tv", false, 320, 240, true},
      {"Bt601UntaggedFull", "bt601", "pc", false, 320, 240, true},
      {"Bt601Tagged", "bt601", "tv", true, 1280, 720, true},
      {"Bt601TaggedFull", "bt601", "pc", true, 320, 240, true},
      {"Bt709Untagged", "bt709", "tv", false, 1280, 720, false},
      {"Bt709UntaggedFull", "bt709", "pc", false, 1280, 720, true},
      {"Bt709Tagged", "bt709", "tv", true, 320, 240, false},
      {"Bt709TaggedFull", "bt709", "pc", true, 1280, 720, true},
      // Looks that go through RGB and back: FFmpeg 5.1 read a BT.709 tag
      // but coded the result with BT.601.
      {"Bt709TaggedLevels", "bt709", "tv", true, 320, 240, false, BarsLook::levels},
      {"Bt601TaggedTemperature", "bt601", "tv", true, 1280, 720, true, BarsLook::temperature},
      {"Bt709UntaggedShadows", "bt709", "tv", false, 1280, 720, false, BarsLook::shadows},
      // Grades go through RGB and back as well.
      {"Bt709TaggedGrade", "bt709", "tv", true, 1280, 720, false, BarsLook::grade},
      {"Bt709UntaggedGrade", "bt709", "tv", false, 1280, 720, false, BarsLook::grade},
      {"Bt601UntaggedGrade", "bt601", "tv", false, 320, 240, true, BarsLook::grade},
      {"Bt709TaggedTimelineGrade", "bt709", "tv", true, 1280, 720, false, BarsLook::timelineGrade},
      {"Bt601TaggedFullTimelineGrade", "bt601", "pc", true, 320, 240, true,
       BarsLook::timelineGrade},
  };
}

void PrintTo(const BarsCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Render, ColourBars, ::testing::ValuesIn(barsCases()),
                         [](const ::testing::TestParamInfo<BarsCase>& info) {
                           return std::string(info.param.name);
                         });

// Fills (the fit's pad, a gap) show the reel's background colour in the
// BT.709 output although FFmpeg 5.1 codes fill colours with BT.601.
TEST(Render, FillsShowTheBackgroundColour) {
  testing::TempDir dir;
  ReelRenderRequest request = testing::requestFor({{"clip", 0, 500}, {"clip", 0, 500}});
  request.reel.reframe = ReframeMode::fitBlack;
  request.composition.backgroundColor = 0xFFFF4D6D;
  request.composition.gaps = std::map<std::string, int64_t>{{"s1", 500}};
  request.videoEncoderArgs = kLossless;
  const auto file = testing::render(request, dir.path());
  for (const auto& [seconds, y] : {std::pair{0.2, 5}, std::pair{0.7, 96}}) {
    const auto rgb = testing::pixelAt(file, seconds, 54, y);
    ASSERT_EQ(rgb.size(), 3u);
    EXPECT_NEAR(rgb[0], 255, 3) << seconds;
    EXPECT_NEAR(rgb[1], 77, 3) << seconds;
    EXPECT_NEAR(rgb[2], 109, 3) << seconds;
  }
}

TEST(SourceColour, ReadsTheProbe) {
  struct Case {
    const char* space;
    const char* range;
    const char* format;
    int height;
    bool rgb;
    bool full;
    std::string scale;
  } cases[] = {
      {"bt709", "tv", "yuv420p", 1080, false, false, ""},
      {"unknown", "unknown", "yuvj420p", 1080, false, true, ":in_range=pc:out_range=tv"},
      {"bt470bg", "tv", "yuv420p", 1080, false, false,
       ",colorspace=all=bt709:range=tv:ispace=bt470bg:iprimaries=bt709:itrc=bt709:irange=tv:"
       "fast=1"},
      {"", "pc", "yuvj420p", 480, false, true,
       ":in_range=pc:out_range=tv,colorspace=all=bt709:range=tv:ispace=bt470bg:iprimaries=bt709:"
       "itrc=bt709:irange=tv:fast=1"},
      {"gbr", "pc", "gbrp", 480, true, true, ":out_color_matrix=bt709:out_range=tv"},
      {"", "", "rgb24", 480, true, false, ":out_color_matrix=bt709:out_range=tv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    MediaProbe probe;
    if (*c.space) probe.colorSpace = c.space;
    if (*c.range) probe.colorRange = c.range;
    probe.pixelFormat = c.format;
    probe.height = c.height;
    RenderAsset asset;
    setSourceColour(asset, probe);
    EXPECT_EQ(asset.rgb, c.rgb);
    EXPECT_EQ(asset.fullRange, c.full);
    EXPECT_EQ(sourceColourScale(asset), c.scale);
  }
  RenderAsset hdr;
  hdr.hdr = true;
  hdr.height = 480;
  EXPECT_EQ(sourceColourScale(hdr), "");
}

}  // namespace
}  // namespace tandrel
