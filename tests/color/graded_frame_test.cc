/*
 * Checks the colour maths applied to a clip's pixels and the loading of LUT files. clipPreGrade
 * takes a pixel through an optional matrix, shadow and highlight amounts and an optional LUT, and
 * legacyAdjustmentsLut folds older adjustments into such a LUT. The two frame transforms are then
 * compared with the same result composed by hand from these pieces. The last test writes real
 * files to a temporary directory and loads them by path.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "color/clip_pre_grade.h"
#include "color/graded_frame.h"
#include "color/lut3d.h"
#include "color/lut_bake.h"
#include "color/lut_files.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

// Four rows of five values: index 4 is the offset of the red row and index 9 that of green, in
// units of 1/255.
constexpr ClipColorMatrix kIdentity{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};

// Red varies fastest and each entry equals its own coordinates, so this LUT maps a colour to
// itself.
const std::string kTwoPointCube =
    "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

TEST(ClipPreGrade, MatrixCurveAndLut) {
  EXPECT_DOUBLE_EQ(shadowHighlightCurve(0.5, 1, 0), 0.5625);
  // Black and white must stay fixed for either sign, hence the exact comparison.
  for (double amount : {-1.0, 0.4, 1.0}) {
    EXPECT_EQ(shadowHighlightCurve(0, amount, -amount), 0);
    EXPECT_EQ(shadowHighlightCurve(1, amount, amount), 1);
  }
  const Rgb in{0.2, 0.5, 0.9};
  EXPECT_EQ(clipPreGrade(in, std::nullopt, 0, 0, nullptr), in);
  const Rgb same = clipPreGrade(in, kIdentity, 0, 0, nullptr);
  EXPECT_NEAR(same.r, in.r, 1e-12);
  EXPECT_NEAR(same.b, in.b, 1e-12);

  ClipColorMatrix bright = kIdentity;
  bright[4] = 300;  // red offset beyond 255
  bright[9] = -40;
  const Rgb out = clipPreGrade(in, bright, 0, 0, nullptr);
  // 0.2 + 300 / 255 is about 1.38, which is clamped to 1.
  EXPECT_EQ(out.r, 1);
  EXPECT_NEAR(out.g, 0.5 - 40 / 255.0, 1e-12);

  const Rgb curved = clipPreGrade(in, std::nullopt, 0.5, -0.3, nullptr);
  EXPECT_DOUBLE_EQ(curved.g, shadowHighlightCurve(0.5, 0.5, -0.3));
  Lut3D inverted = Lut3D::parseCube(kTwoPointCube);
  // Flipping the identity entries turns red 0.2 into 0.8.
  for (auto& v : inverted.data) v = 1 - v;
  const Rgb looked = clipPreGrade(in, std::nullopt, 0, 0, &inverted);
  EXPECT_NEAR(looked.r, 0.8, 1e-7);
}

TEST(ClipPreGrade, LegacyLut) {
  const ColorAdjustments neutral;
  ColorAdjustments lifted;
  lifted.lift = {0, 0, 0.1};
  EXPECT_FALSE(legacyAdjustmentsLut(neutral, std::nullopt));
  EXPECT_FALSE(legacyAdjustmentsLut(neutral, "not a lut"));
  const Lut3D seventeen = [] {
    Lut3D lut;
    lut.size = 17;
    lut.data.assign(size_t{17} * 17 * 17 * 3, 0.25f);
    return lut;
  }();
  // With neutral adjustments the parsed LUT comes back at its own size of 17, not baked again to
  // 33.
  EXPECT_EQ(legacyAdjustmentsLut(neutral, seventeen.toCube()), seventeen);
  const auto alone = legacyAdjustmentsLut(lifted, "not a lut");
  ASSERT_TRUE(alone);
  EXPECT_EQ(*alone, bakeLut33([&](const Rgb& c) { return lifted.apply(c); }));
  const auto withLut = legacyAdjustmentsLut(lifted, seventeen.toCube());
  ASSERT_TRUE(withLut);
  // The LUT runs first: it gives 0.25 for any input, and the lift is then applied to that 0.25.
  EXPECT_EQ(withLut->data[0], static_cast<float>(lifted.apply({0.25, 0.25, 0.25}).r));
}

TEST(ClipPreGrade, GradedFrameTransforms) {
  PrimaryGrade warm;
  warm.temperature = 0.4;
  PrimaryGrade cool;
  cool.temperature = -0.2;
  GradeNode maskedNode;
  maskedNode.id = "m";
  maskedNode.op = warm;
  maskedNode.mask = NodeMask{};
  maskedNode.mask->window = PowerWindow{};
  GradeNode timelineNode;
  timelineNode.id = "t";
  timelineNode.op = cool;
  GraphAnalysisRequest request;
  request.clipGraph = GradeGraph{{maskedNode}};
  request.timelineGraph = GradeGraph{{timelineNode}};
  request.shadows = 0.3;
  const Rgb in{0.3, 0.6, 0.2};
  // The masked warm node has no part in the expected colour: the pre-grade is followed by the
  // timeline's cool node alone.
  const Rgb expected = cool.apply(clipPreGrade(in, std::nullopt, 0.3, 0, nullptr));
  EXPECT_EQ(gradedFrameTransform(request)(in), expected);

  LegacyAnalysisRequest legacy;
  legacy.adjustments.gain = {0, 0, 0.2};
  legacy.highlights = 0.5;
  const Lut3D lut = *legacyAdjustmentsLut(legacy.adjustments, std::nullopt);
  EXPECT_EQ(legacyGradedFrameTransform(legacy)(in), clipPreGrade(in, std::nullopt, 0, 0.5, &lut));
}

TEST(LutFiles, SkipsMissingAndMalformedFilesAndReadsLatin1) {
  testing::TempDir dir;
  const auto good = (dir / "good.cube").string();
  const auto latin = (dir / "latin.cube").string();
  const auto bad = (dir / "bad.cube").string();
  testing::writeFile(good, kTwoPointCube);
  // The bytes A9 and E9 are Latin-1 and not valid UTF-8 here, yet the table after them must still
  // parse.
  testing::writeFile(latin, "TITLE \"\xA9 1998\"\n# \xE9t\xE9\n" + kTwoPointCube);
  // Size 3 needs 27 rows, and this file has one.
  testing::writeFile(bad, "LUT_3D_SIZE 3\n0 0 0\n");
  const auto missing = (dir / "missing.cube").string();
  // The path listed twice gives one entry, so two LUTs remain.
  const LutMap luts = loadLutFiles({good, missing, bad, latin, good});
  ASSERT_EQ(luts.size(), 2u);
  EXPECT_EQ(*luts.at(good), Lut3D::parseCube(kTwoPointCube));
  EXPECT_EQ(*luts.at(latin), *luts.at(good));
  EXPECT_THROW(loadLutFiles({dir.path().string()}), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace tandrel
