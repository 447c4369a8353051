/*
 * Decides which settings count as having no effect, for single nodes, whole graphs and the older
 * flat adjustments. A node is active when it is enabled, its opacity is not zero and its operation
 * would change something; a graph is neutral when none of its nodes is active. NaN values are
 * included on purpose as inputs, since they must not pass for neutral.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "color/color_adjustments.h"
#include "color/grade_graph.h"

namespace tandrel {
namespace {

// Leaves the enabled flag and the opacity at their defaults, so the operation alone decides
// whether the node is active.
GradeNode nodeOf(GradeOperation op) {
  GradeNode node;
  node.id = "n";
  node.op = std::move(op);
  return node;
}

TEST(GradeNeutrality, ActiveNodesFollowEnabledOpacityAndOperation) {
  PrimaryGrade pivotOnly;
  pivotOnly.pivot = 0.3;
  PrimaryGrade brighter;
  brighter.exposure = 0.5;
  PrimaryGrade nanSat;
  // NaN compares unequal to the neutral value, so it counts as a change. The NaN opacity below is
  // likewise not zero.
  nanSat.saturation = std::numeric_limits<double>::quiet_NaN();
  LutGrade missingFile;
  missingFile.path = "/nowhere/missing.cube";
  LutGrade lutOff = missingFile;
  lutOff.strength = 0;
  FilmLook fadedOnly;
  fadedOnly.strength = 0;
  fadedOnly.fade = 0.1;
  FilmLook filmOff;
  filmOff.strength = 0;
  CurvesGrade diagonal;
  diagonal.curves = ToneCurves({{CurveChannel::master, CurvePoints{{0, 0}, {1, 1}}}});
  // This lies 1e-10 away from the neutral 0.5, close enough to be treated as flat.
  diagonal.hueVsSat = CurvePoints{{0.3, 0.5000000001}};
  CurvesGrade bent;
  bent.curves = ToneCurves({{CurveChannel::master, CurvePoints{{0.25, 0.2}}}});
  BlurEffect noBlur;
  noBlur.radius = 0;

  struct Case {
    const char* name;
    GradeOperation op;
    bool active;
  };
  // A LUT counts as active once it has a path and a strength, even with no table loaded. Film fade
  // works apart from the film strength, so either one is enough.
  for (const auto& c : {
           Case{"default primary", PrimaryGrade{}, false},
           Case{"pivot only", pivotOnly, false},
           Case{"exposure", brighter, true},
           Case{"NaN saturation", nanSat, true},
           Case{"default cst", ColorSpaceTransform{}, true},
           Case{"lut without path", LutGrade{}, false},
           Case{"lut with missing file", missingFile, true},
           Case{"lut at strength 0", lutOff, false},
           Case{"film fade only", fadedOnly, true},
           Case{"film all zero", filmOff, false},
           Case{"identity curves", diagonal, false},
           Case{"bent curve", bent, true},
           Case{"empty hsl", HslGrade{}, false},
           Case{"no match", PhotoMatchGrade{}, false},
           Case{"default glow", GlowEffect{}, true},
           Case{"blur radius 0", noBlur, false},
       }) {
    EXPECT_EQ(nodeOf(c.op).isActive(), c.active) << c.name;
  }

  GradeNode disabled = nodeOf(brighter);
  disabled.enabled = false;
  GradeNode transparent = nodeOf(brighter);
  transparent.opacity = 0;
  GradeNode nanOpacity = nodeOf(brighter);
  nanOpacity.opacity = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(disabled.isActive());
  EXPECT_FALSE(transparent.isActive());
  EXPECT_TRUE(nanOpacity.isActive());
  EXPECT_TRUE((GradeGraph{{disabled, transparent, nodeOf(pivotOnly)}}.isNeutral()));
  EXPECT_FALSE((GradeGraph{{disabled, nanOpacity}}.isNeutral()));
}

TEST(GradeNeutrality, LegacySettingsWeighTheMatchByItsStrength) {
  PhotoMatch match;
  match.strength = 0;
  ColorAdjustments adjustments;
  adjustments.match = match;
  EXPECT_TRUE(adjustments.isNeutral());
  adjustments.match->strength = 0.5;
  EXPECT_FALSE(adjustments.isNeutral());
  // The corrections leave the match out, so they are neutral while the adjustments as a whole are
  // not. An HSL shift then changes that.
  EXPECT_TRUE(adjustments.hasNeutralCorrections());
  adjustments.hsl = HslShifts({{HueRange::blue, HslShift{0, 0.1, 0}}});
  EXPECT_FALSE(adjustments.hasNeutralCorrections());
}

}  // namespace
}  // namespace tandrel
