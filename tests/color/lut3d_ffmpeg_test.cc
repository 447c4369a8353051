// Baked .cube files through the render's LUT filter: FFmpeg must see the
// colours Lut3D::lookup computes.
#include <glib.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "color/grade_pass.h"
#include "color/lut3d.h"
#include "color/lut_bake.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

// The filter graph in runLut3d spells this size out as 16x16, so the two must change together.
constexpr int kPatch = 16;
// Packed as 0xRRGGBB. The same list feeds the filter and the expected values, and its order is the
// order of the patches.
const std::vector<uint32_t> kColours = {0x000000, 0xFFFFFF, 0x808080, 0xC08040,
                                        0x2050A0, 0xE0C0B0, 0x30A050, 0xA02060};

// The colours as 16 × 16 patches side by side, through lut3d with the file,
// as RGB24 bytes.
std::string runLut3d(const std::string& cubePath, const std::string& outPath) {
  std::string graph;
  std::string inputs;
  for (size_t i = 0; i < kColours.size(); ++i) {
    // "0x", six digits and the terminator take 9 of the 16 bytes.
    char colour[16];
    std::snprintf(colour, sizeof colour, "0x%06X", kColours[i]);
    // Fixing the format to rgb24 hands the patches to the LUT as RGB, with no YUV rounding before
    // it.
    graph +=
        std::string("color=c=") + colour + ":s=16x16:d=1,format=rgb24[c" + std::to_string(i) + "];";
    inputs += "[c" + std::to_string(i) + "]";
  }
  // The path goes into the graph unescaped, so the caller must rule out characters that have a
  // meaning there.
  graph += inputs + "hstack=inputs=" + std::to_string(kColours.size()) + ",lut3d=file=" + cubePath +
           "[out0]";
  std::vector<std::string> args{"ffmpeg", "-v",       "error",    "-y",        "-f",
                                "lavfi",  "-i",       graph,      "-frames:v", "1",
                                "-f",     "rawvideo", "-pix_fmt", "rgb24",     outPath};
  // These pointers refer to the strings in args, which must stay unchanged until the process has
  // ended. The list has to finish with a null.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  // The exit status is checked only if the process could be started. Either call may fill error,
  // and err holds FFmpeg's messages; both are freed here.
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    &err, &status, &error) ||
      !g_spawn_check_wait_status(status, &error)) {
    ADD_FAILURE() << (error ? error->message : "ffmpeg failed") << " " << (err ? err : "");
    g_clear_error(&error);
    g_free(err);
    // The empty result then fails the caller's size check, before any pixel is read.
    return {};
  }
  g_free(err);
  return testing::readFile(outPath);
}

// The filter is compared with the baked LUT's lookup and not with the grade itself, so baking
// error plays no part.
TEST(Lut3dFfmpeg, BakedTransformsMatchTheFilter) {
  PrimaryGrade primary;
  primary.exposure = 0.3;
  primary.lift = {0.1, -0.05, 0.02};
  primary.gamma = {-0.05, 0.1, 0.1};
  primary.gain = {0.2, 0.1, -0.1};
  primary.contrast = 1.2;
  primary.saturation = 1.3;
  CurvesGrade curves;
  curves.curves = ToneCurves({{CurveChannel::master, CurvePoints{{0.25, 0.2}, {0.75, 0.85}}}});
  HslGrade hsl;
  hsl.hsl = HslShifts({{HueRange::red, {15, 0.3, 0.1}},
                       {HueRange::orange, {-10, -0.2, 0.2}},
                       {HueRange::blue, {20, 0.5, -0.3}}});
  FilmLook film;
  film.stock = FilmStock::tealOrange;
  film.fade = 0.1;
  film.shadowSat = 0.3;
  const auto nodeOf = [](GradeOperation op) {
    GradeNode node;
    node.id = "n";
    node.op = std::move(op);
    return node;
  };
  struct Case {
    const char* name;
    LutPass pass;
  };
  const std::vector<Case> cases = {
      {"primary and curves", LutPass{{nodeOf(primary), nodeOf(curves)}}},
      {"hsl ranges", LutPass{{nodeOf(hsl)}}},
      {"film look", LutPass{{nodeOf(film)}}},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Lut3D lut = bakeLut33([&](const Rgb& colour) { return c.pass.apply(colour); });
    const auto path = (dir / "grade.cube").string();
    ASSERT_EQ(path.find_first_of(":'\\,;[]="), std::string::npos);
    testing::writeFile(path, lut.toCube());
    const std::string pixels = runLut3d(path, (dir / "out.rgb").string());
    // 8 patches × 16 × 16 × 3 bytes is 6144. This also keeps the pixel reads below in bounds.
    ASSERT_EQ(pixels.size(), kColours.size() * kPatch * kPatch * 3);
    const size_t rowBytes = kColours.size() * kPatch * 3;
    for (size_t i = 0; i < kColours.size(); ++i) {
      // The shift binds tighter than the mask: 0xC08040 gives red 0xC0, which is 192 / 255.
      const Rgb in{(kColours[i] >> 16 & 0xFF) / 255.0, (kColours[i] >> 8 & 0xFF) / 255.0,
                   (kColours[i] & 0xFF) / 255.0};
      const Rgb expected = lut.lookup(in);
      // Row 8, column 8 of the patch, away from its edges. For patch 3 the offset is 8 × 384 + 56
      // × 3 = 3240. The cast matters because plain char may be signed.
      const auto* pixel =
          reinterpret_cast<const uint8_t*>(pixels.data()) + 8 * rowBytes + (i * kPatch + 8) * 3;
      SCOPED_TRACE(kColours[i]);
      // Two steps of 255 leave room for the rounding to 8 bits.
      EXPECT_NEAR(pixel[0], expected.r * 255, 2);
      EXPECT_NEAR(pixel[1], expected.g * 255, 2);
      EXPECT_NEAR(pixel[2], expected.b * 255, 2);
    }
  }
}

}  // namespace
}  // namespace tandrel
