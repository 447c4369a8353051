// The grade preview against the render: the same graph drawn by the preview
// and run through the render's own grade statements (with real baked .cube
// files) by FFmpeg, compared per channel on a 64 × 64 frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "color/grade_pass.h"
#include "color/lut_bake.h"
#include "color/lut_files.h"
#include "ffmpeg_frames.h"
#include "preview/node_grade_preview.h"
#include "preview/ui/offscreen_gl.h"
#include "preview/ui/scene_renderer.h"
#include "render/grade_filters.h"
#include "support/grade_fixtures.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using testing::gradeNode;

constexpr int kParitySize = 64;

using ParityPixels = std::function<bool(int x, int y)>;

// a − b per channel (red, green, blue) of the pixels `counted` accepts.
std::vector<int> parityDeltas(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                              const ParityPixels& counted = {}) {
  std::vector<int> deltas;
  for (int y = 0; y < kParitySize; ++y) {
    for (int x = 0; x < kParitySize; ++x) {
      if (counted && !counted(x, y)) continue;
      for (int c = 0; c < 3; ++c) {
        const size_t i = (static_cast<size_t>(y) * kParitySize + x) * 4 + c;
        deltas.push_back(int(a.at(i)) - int(b.at(i)));
      }
    }
  }
  return deltas;
}

struct ParityDifference {
  double mean = 0;
  int worst = 0;
};

ParityDifference parityDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                  const ParityPixels& counted = {}) {
  const std::vector<int> deltas = parityDeltas(a, b, counted);
  ParityDifference d;
  for (int delta : deltas) {
    d.mean += std::abs(delta);
    d.worst = std::max(d.worst, std::abs(delta));
  }
  d.mean /= static_cast<double>(std::max<size_t>(deltas.size(), 1));
  return d;
}

// The spread (standard deviation) of graded − source.
double paritySpread(const std::vector<uint8_t>& graded, const std::vector<uint8_t>& source,
                    const ParityPixels& counted = {}) {
  const std::vector<int> deltas = parityDeltas(graded, source, counted);
  double sum = 0;
  double squares = 0;
  for (int delta : deltas) {
    sum += delta;
    squares += double(delta) * delta;
  }
  const auto n = static_cast<double>(std::max<size_t>(deltas.size(), 1));
  return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
}

// Sum over the frame of (graded − source) for one channel.
double parityAddedLight(const std::vector<uint8_t>& graded, const std::vector<uint8_t>& source,
                        int c) {
  double sum = 0;
  for (size_t i = c; i < source.size(); i += 4) sum += int(graded[i]) - int(source[i]);
  return sum;
}

class NodeGradeParity : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TANDREL_ASSETS_DIR", TANDREL_SOURCE_DIR "/assets", 0);
    try {
      gl_.emplace(kParitySize, kParitySize);
    } catch (const std::exception& error) {
      GTEST_SKIP() << error.what();
    }
    renderer_.emplace();
    sourceFile_ = dir_.path() / "source.rgba";
    source_ = testing::testsrcFrame(sourceFile_, kParitySize);
  }
  void TearDown() override { renderer_.reset(); }

  // A source frame of another lavfi source instead of testsrc2.
  void useSource(const std::string& lavfi) {
    source_ = testing::lavfiFrame(sourceFile_, lavfi, kParitySize, kParitySize);
  }

  std::vector<uint8_t> preview(const GradeGraph& graph, double alpha = 1, int64_t timeMs = 0) {
    auto state = std::make_shared<GradePreviewState>();
    for (const char* asset : kGradePreviewShaderAssets) state->programs.insert(asset);
    const auto now = [](std::function<void()> work) { work(); };
    loadGradeLutImages(state, graph, {}, {now, now, {}});
    EXPECT_EQ(state->shownGraph, graph);
    SceneNodePtr child = sceneNode(ImageNode{source_, {0, 0, kParitySize, kParitySize}});
    if (alpha < 1) child = sceneNode(OpacityNode{alpha, child});
    const NodeGradePreview grade{.graph = graph,
                                 .outputHeight = kParitySize,
                                 .frame = 0,
                                 .time = timeMs,
                                 .highlightedNodeId = std::nullopt,
                                 .child = std::move(child)};
    renderer_->draw(grade.build(*state, {kParitySize, kParitySize}, 1), gl_->framebuffer(),
                    kParitySize, kParitySize, 1);
    return gl_->readPixels();
  }

  // The render's statements for the graph over the source, read as RGB
  // before their closing conversion to yuv420p. A frame past 0 repeats the
  // source at 30 fps up to it.
  std::vector<uint8_t> render(const GradeGraph& graph, int frame = 0) {
    const GradeGraph loaded = graph.withLoadedLuts(loadLutFiles(graph.lutPaths()));
    LutFiles files;
    for (const auto& [key, transform] : gradeTransformMap(loaded, "c0")) {
      const auto file = dir_.path() / (key + ".cube");
      std::ofstream(file) << bakeLutCubeText(transform);
      files[key] = file.string();
    }
    std::string chain =
        *gradeChainFilter(graph, {&files, kParitySize, kParitySize, 30}, "in", "out", "c0");
    const std::string closing = "format=yuv420p[out]";
    const size_t at = chain.rfind(closing);
    EXPECT_NE(at, std::string::npos);
    chain.replace(at, closing.size(), "format=rgba[out]");
    const auto out = dir_.path() / "rendered.rgba";
    const std::string dimensions = std::to_string(kParitySize) + "x" + std::to_string(kParitySize);
    testing::runTestFfmpeg({"-f",
                            "rawvideo",
                            "-pix_fmt",
                            "rgba",
                            "-s",
                            dimensions,
                            "-i",
                            sourceFile_.string(),
                            "-filter_threads",
                            "1",
                            "-filter_complex_threads",
                            "1",
                            "-filter_complex",
                            "[0:v]loop=loop=" + std::to_string(frame) +
                                ":size=1,settb=1/30,setpts=N,trim=start_frame=" +
                                std::to_string(frame) + "[in];" + chain,
                            "-map",
                            "[out]",
                            "-frames:v",
                            "1",
                            "-f",
                            "rawvideo",
                            out.string()});
    return testing::readRawFile(out);
  }

  void expectParity(const GradeGraph& graph, double mean, int worst,
                    const ParityPixels& counted = {}) {
    const ParityDifference d = parityDifference(preview(graph), render(graph), counted);
    EXPECT_LE(d.mean, mean);
    EXPECT_LE(d.worst, worst);
    std::cout << "  mean " << d.mean << ", worst " << d.worst << "\n";
  }

  testing::TempDir dir_;
  std::optional<OffscreenGl> gl_;
  std::optional<SceneRenderer> renderer_;
  std::filesystem::path sourceFile_;
  std::shared_ptr<const ScenePixels> source_;
};

GradeGraph oneGradeNode(GradeOperation op, std::optional<NodeMask> mask = std::nullopt) {
  GradeNode node = gradeNode("n1", std::move(op));
  node.mask = std::move(mask);
  return GradeGraph{{node}};
}

PrimaryGrade saturatedContrast() {
  PrimaryGrade grade;
  grade.saturation = 2;
  grade.contrast = 1.6;
  return grade;
}

CurvesGrade hardSCurve() {
  CurvesGrade grade;
  grade.curves = ToneCurves({{CurveChannel::master, CurvePoints{{0.25, 0.08}, {0.75, 0.92}}}});
  return grade;
}

HslGrade warmerReds() { return HslGrade{HslShifts({{HueRange::red, {10, 0.2, 0}}})}; }

TEST_F(NodeGradeParity, LutPassesMatchTheRendersLut3d) {
  struct Row {
    const char* name;
    GradeGraph graph;
  };
  const std::vector<Row> rows = {
      {"primary + curves + HSL",
       GradeGraph{{gradeNode("n1", testing::brighterPrimary()),
                   gradeNode("n2", testing::bentCurves()), gradeNode("n3", warmerReds())}}},
      {"film print2383", oneGradeNode(FilmLook{})},
      {"hard S-curve", oneGradeNode(hardSCurve())},
      {"saturation 2, contrast 1.6", oneGradeNode(saturatedContrast())},
      {"camera log slog3", oneGradeNode(ColorSpaceTransform{})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::cout << row.name << "\n";
    expectParity(row.graph, 0.75, 2);
  }
}

// The render's unsharp runs on YUV converted from the graded RGB (8 bits each
// way); at the saturated edges of this grade that differs from the
// preview's luma sharpening by up to about 20 levels, as the plain unsharp
// row of the renderer's table allows 30.
// The sharpen overshoots past the colours' range where the saturated
// contrast left them at its ends: both cut the luma where the render's
// 8-bit limited luma ends.
TEST_F(NodeGradeParity, TwoLutPassesWithSharpenBetween) {
  expectParity(GradeGraph{{gradeNode("n1", saturatedContrast()),
                           gradeNode("n2", SharpenEffect{0.7}), gradeNode("n3", hardSCurve())}},
               1, 12);
}

TEST_F(NodeGradeParity, MaskedNodesMatchTheRendersMerge) {
  for (MaskShape shape : {MaskShape::rect, MaskShape::ellipse, MaskShape::line}) {
    SCOPED_TRACE(static_cast<int>(shape));
    NodeMask mask;
    mask.window = PowerWindow{.shape = shape,
                              .x = 0.45,
                              .y = 0.55,
                              .w = 0.5,
                              .h = 0.4,
                              .angle = 30,
                              .feather = 0.05,
                              .inverted = true};
    expectParity(oneGradeNode(saturatedContrast(), mask), 1, 3);
  }
}

TEST_F(NodeGradeParity, KeyframedWindowsMoveAlikeBetweenTheirKeys) {
  // A face-tracked window: a soft ellipse whose keys move and grow it.
  NodeMask mask;
  mask.window = PowerWindow{.shape = MaskShape::ellipse,
                            .x = 0.5,
                            .y = 0.5,
                            .w = 0.6,
                            .h = 0.6,
                            .angle = 0,
                            .feather = 0.15,
                            .inverted = false};
  mask.keyframes = {
      {0, 0.3, 0.4, 0.2, 0.3}, {400, 0.45, 0.5, 0.3, 0.35}, {1000, 0.7, 0.6, 0.4, 0.5}};
  const GradeGraph graph = oneGradeNode(saturatedContrast(), mask);
  // Frames 0 and 15 (0 and 500 ms at 30 fps): on a key and between two.
  for (int frame : {0, 15}) {
    SCOPED_TRACE(frame);
    const ParityDifference d =
        parityDifference(preview(graph, 1, frame * 1000 / 30), render(graph, frame));
    EXPECT_LE(d.mean, 1);
    EXPECT_LE(d.worst, 3);
    std::cout << "  mean " << d.mean << ", worst " << d.worst << "\n";
  }
  // The two frames differ: the window moved.
  EXPECT_GT(parityDifference(render(graph, 0), render(graph, 15)).mean, 1);
}

TEST_F(NodeGradeParity, HardEdgedWindowsAwayFromTheEdge) {
  const PowerWindow window{.shape = MaskShape::rect,
                           .x = 0.5,
                           .y = 0.5,
                           .w = 0.5,
                           .h = 0.4,
                           .angle = 30,
                           .feather = 0,
                           .inverted = false};
  // Inside by the render's expression at a pixel.
  const auto inside = [&](int x, int y) {
    const double a = window.angle * std::numbers::pi / 180;
    const double x0 = (x - window.x * kParitySize) / kParitySize;
    const double y0 = (y - window.y * kParitySize) / kParitySize;
    const double u = x0 * std::cos(a) + y0 * std::sin(a);
    const double v = -x0 * std::sin(a) + y0 * std::cos(a);
    return std::max(std::abs(u) - window.w / 2, std::abs(v) - window.h / 2) <= 0;
  };
  const auto awayFromEdge = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (inside(x + dx, y + dy) != inside(x, y)) return false;
      }
    }
    return true;
  };
  expectParity(oneGradeNode(saturatedContrast(), NodeMask{.window = window}), 1, 3, awayFromEdge);
}

TEST_F(NodeGradeParity, QualifiedNodesFollowTheRendersMatteLut) {
  const ColorQualifier q{.hue = 200,
                         .hueWidth = 90,
                         .satLow = 0.1,
                         .satHigh = 1,
                         .lumLow = 0.05,
                         .lumHigh = 0.95,
                         .softness = 0.1,
                         .blur = 0,
                         .inverted = false};
  expectParity(oneGradeNode(saturatedContrast(), NodeMask{.qualifier = q}), 1, 8);
}

TEST_F(NodeGradeParity, GlowAndHalationAddTheRendersLight) {
  for (const GradeOperation& op : {GradeOperation{GlowEffect{0.6, 0.05, 0.8}},
                                   GradeOperation{HalationEffect{0.6, 0.05, 0.8, 12}}}) {
    SCOPED_TRACE(kindKey(op));
    const GradeGraph graph = oneGradeNode(op);
    const auto shown = preview(graph);
    const auto rendered = render(graph);
    EXPECT_LE(parityDifference(shown, rendered).mean, 3);
    for (int c = 0; c < 3; ++c) {
      const double ours = parityAddedLight(shown, source_->rgba, c);
      const double theirs = parityAddedLight(rendered, source_->rgba, c);
      std::cout << kindKey(op) << " channel " << c << ": " << ours << " vs " << theirs << "\n";
      // The preview's blur is a true Gaussian; the render's gblur (one IIR
      // step) spreads the bright parts less: about 9 % less light on this
      // frame than gblur with six steps.
      if (std::abs(theirs) < 200) {
        EXPECT_LT(std::abs(ours), 400) << c;  // next to no light either way
      } else {
        EXPECT_NEAR(ours / theirs, 1, 0.2) << c;
      }
    }
  }
}

TEST_F(NodeGradeParity, BlurOfTwoPixels) {
  const ParityDifference d = parityDifference(preview(oneGradeNode(BlurEffect{2.0 / kParitySize})),
                                              render(oneGradeNode(BlurEffect{2.0 / kParitySize})));
  std::cout << "blur mean " << d.mean << ", worst " << d.worst << "\n";
  // gblur's one IIR step is itself 4.21 from a true Gaussian of σ 2 on this
  // frame (1.19 with six steps): the preview draws the Gaussian.
  EXPECT_LE(d.mean, 4.5);
}

TEST_F(NodeGradeParity, GrainOnFlatGrey) {
  useSource("color=c=0x808080:s=64x64");
  const GradeGraph graph = oneGradeNode(GrainEffect{0.5, 1});
  const auto shown = preview(graph);
  const auto rendered = render(graph);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(parityAddedLight(shown, source_->rgba, c) / (kParitySize * kParitySize),
                parityAddedLight(rendered, source_->rgba, c) / (kParitySize * kParitySize), 1)
        << c;
  }
  const double ours = paritySpread(shown, source_->rgba);
  const double theirs = paritySpread(rendered, source_->rgba);
  std::cout << "grain spread " << ours << " vs " << theirs << "\n";
  EXPECT_NEAR(ours / theirs, 1, 0.2);
}

TEST_F(NodeGradeParity, DenoiseSmoothsFlatPatchesLikeNlmeans) {
  const auto clean = testing::testsrcFrame(dir_.path() / "clean.rgba", kParitySize);
  useSource("testsrc2=s=64x64,noise=alls=24:allf=t");
  // Flat patches of the clean frame: a 5 × 5 neighbourhood of one colour.
  const auto flat = [&](int x, int y) {
    if (x < 2 || y < 2 || x >= kParitySize - 2 || y >= kParitySize - 2) return false;
    const auto at = [&](int px, int py) {
      const size_t i = (static_cast<size_t>(py) * kParitySize + px) * 4;
      return std::array<uint8_t, 3>{clean->rgba[i], clean->rgba[i + 1], clean->rgba[i + 2]};
    };
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        if (at(x + dx, y + dy) != at(x, y)) return false;
      }
    }
    return true;
  };
  // The render's temporal step needs more than the one frame compared here,
  // and the preview has none.
  const GradeGraph graph = oneGradeNode(DenoiseEffect{0.4, false});
  const auto shown = preview(graph);
  const auto rendered = render(graph);
  const double ours = paritySpread(shown, clean->rgba, flat);
  const double theirs = paritySpread(rendered, clean->rgba, flat);
  std::cout << "denoise residual " << ours << " vs " << theirs << " (noisy "
            << paritySpread(source_->rgba, clean->rgba, flat) << ")\n";
  EXPECT_NEAR(ours / theirs, 1, 0.3);
  EXPECT_LE(parityDifference(shown, rendered).mean, 4);
}

TEST_F(NodeGradeParity, AHalfTransparentPixelIsTheOpaqueResultTimesAlpha) {
  NodeMask mask;
  mask.window = PowerWindow{.shape = MaskShape::ellipse, .feather = 0.1};
  mask.qualifier = ColorQualifier{.hue = 200, .hueWidth = 120};
  // A half-transparent child reaches the pass premultiplied at 8 bits, so its
  // straight colour is known to about 2 levels: a steep grade (saturation 2
  // with contrast 1.6 reached 5 here) magnifies that; a usual one does not.
  const GradeGraph graph{
      {gradeNode("n1", testing::brighterPrimary()), gradeNode("n2", testing::bentCurves())}};
  for (const GradeGraph& g : {graph, oneGradeNode(warmerReds(), mask)}) {
    const auto opaque = preview(g);
    const auto half = preview(g, 0.5);
    int worst = 0;
    for (size_t i = 0; i < opaque.size(); ++i) {
      worst = std::max(worst, std::abs(int(half[i]) - int(std::lround(opaque[i] * 128 / 255.0))));
    }
    EXPECT_LE(worst, 1);
  }
}

}  // namespace
}  // namespace tandrel
