/*
 * Pins the geometry behind the animated illustrations to known positions, sizes and opacities at
 * chosen points of a cycle, then checks which changes make each painter repaint. The functions are
 * called with a position in the cycle instead of a clock, so a test can hit an exact moment.
 * Coordinates belong to a stage 440 wide and 300 high, centred on (220, 150), with y growing
 * downwards. Expected values are often written as the sums that produce them, and small tolerances
 * absorb rounding.
 */
#include "app/illustration_geometry.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/illustration_painters.h"

namespace tandrel::illustration {
namespace {

TEST(PulseWaveTest, RisesFromZeroToOneAndBackEachCycle) {
  EXPECT_NEAR(pulseWave(0), 0, 1e-12);
  EXPECT_NEAR(pulseWave(0.5), 1, 1e-12);
  EXPECT_NEAR(pulseWave(1), 0, 1e-12);
  // The second argument shifts the phase: 0.25 + 0.25 lands on the peak at 0.5.
  EXPECT_NEAR(pulseWave(0.25, 0.25), 1, 1e-12);
  // 30,000,000 is one full cycle of 24,000,000 plus 6,000,000, and 6 / 24 = 0.25: whole cycles
  // drop out.
  EXPECT_NEAR(cycleValue(30'000'000, 24'000'000), 0.25, 1e-12);
}

TEST(OrbitGeometryTest, StartsWithTheFirstChipActiveAtTheTop) {
  EXPECT_EQ(orbitActiveChip(0), 0);
  const StagePoint top = orbitChipPoint(0, 0);
  EXPECT_NEAR(top.x, 220, 1e-9);
  // The chip sits 112 above the stage centre, at y = 38.
  EXPECT_NEAR(top.y, 150 - 112, 1e-9);
  // Ends the test when there is no dot, since the next lines dereference it.
  ASSERT_TRUE(orbitDotPosition(0).has_value());
  EXPECT_NEAR(orbitDotPosition(0)->x, top.x, 1e-9);
  EXPECT_NEAR(orbitDotPosition(0)->y, top.y, 1e-9);
  EXPECT_DOUBLE_EQ(orbitLogoScale(0), 1);
}

TEST(OrbitGeometryTest, DotArrivesPulsesTheLogoAndDisappears) {
  // Slot 2 at t = 0.9, then at t = 0.92.
  const double at90 = (2 + 0.9) / 7;
  // Seven slots share the cycle, so slot 2 at 0.9 of its time is 2.9 / 7, about 0.414 of the
  // whole.
  EXPECT_EQ(orbitActiveChip(at90), 2);
  EXPECT_NEAR(orbitSlotProgress(at90), 0.9, 1e-9);
  const auto dot = orbitDotPosition(at90);
  ASSERT_TRUE(dot.has_value());
  const StagePoint chip = orbitChipPoint(2, at90);
  // The ease-in curve has covered most of the way by t = 0.9.
  EXPECT_LT(std::hypot(dot->x - 220, dot->y - 150), 0.25 * std::hypot(chip.x - 220, chip.y - 150));
  // About 1.053: two thirds of 0.08 on top of the resting scale of 1, which still holds halfway
  // through the slot.
  EXPECT_NEAR(orbitLogoScale(at90), 1 + 0.08 * 0.1 / 0.15, 1e-9);
  // The tiny addition keeps rounding in the division from landing just before the cutoff at 0.92.
  EXPECT_FALSE(orbitDotPosition((2 + 0.92) / 7 + 1e-12).has_value());
  EXPECT_DOUBLE_EQ(orbitLogoScale((2 + 0.5) / 7), 1);
  // The last slot of the cycle belongs to the last chip.
  EXPECT_EQ(orbitActiveChip(0.999), 6);
}

TEST(FaceCropGeometryTest, CropWindowFollowsTheFaceInsideTheFrame) {
  // The two extremes lie 100.8 to either side of the stage centre at 220.
  EXPECT_NEAR(faceX(0), 119.2, 1e-9);
  EXPECT_NEAR(faceX(0.5), 320.8, 1e-9);
  // The window trails the face by 0.04 of a cycle: at v = 0 it still centres
  // on where the face was at v = -0.04, right of its leftmost place.
  EXPECT_NEAR(cropLeft(0), faceX(-0.04) - kCropWidth / 2, 1e-9);
  EXPECT_GT(cropLeft(0), faceX(0) - kCropWidth / 2);
  // Sweeps a whole cycle to show that the window stays inside the frame, which runs from x = 40 to
  // 400.
  for (int step = 0; step <= 100; ++step) {
    EXPECT_GE(cropLeft(step / 100.0), 40);
    EXPECT_LE(cropLeft(step / 100.0), 400 - kCropWidth);
  }
  // Away from the edges the same lag holds: 0.25 - 0.04 = 0.21.
  EXPECT_NEAR(cropLeft(0.25), faceX(0.21) - kCropWidth / 2, 1e-9);
  EXPECT_NEAR(faceBoxSide(0.125), 78, 1e-9);
}

TEST(EditorGeometryTest, ClipsDiamondsAndPlayhead) {
  const auto row0 = editorClips(0, 0);
  ASSERT_EQ(row0.size(), 2u);
  // Clip ends are fractions of a track 348 wide that starts at x = 46, and the right end stops 3
  // short: 0.05 and 0.30 give 63.4 and 147.4.
  EXPECT_NEAR(row0[0].left, 46 + 348 * 0.05, 1e-9);
  EXPECT_NEAR(row0[0].right, 46 + 348 * 0.30 - 3, 1e-9);
  EXPECT_EQ(row0[0].top, 164);
  EXPECT_EQ(row0[0].bottom, 186);
  // Only the middle clip of row 1 slides, both ends together.
  const auto still = editorClips(1, 0);
  const auto moved = editorClips(1, 0.25);
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[0], still[0]);
  EXPECT_EQ(moved[2], still[2]);
  // 0.08 of the track is 27.84; the same shift at both ends keeps the clip's length.
  EXPECT_NEAR(moved[1].left - still[1].left, 348 * 0.08, 1e-9);
  EXPECT_NEAR(moved[1].right - still[1].right, 348 * 0.08, 1e-9);
  // Rows are 30 apart: 164 + 3 * 30 = 254.
  EXPECT_EQ(editorClips(3, 0.4).front().top, 254);
  // Row 3 is the last; the index after it gives no clips instead of failing.
  EXPECT_TRUE(editorClips(4, 0).empty());

  EXPECT_NEAR(diamondCenter(2).x, 46 + 348 * 0.62, 1e-9);
  // The middle of row 0, halfway between its top at 164 and bottom at 186.
  EXPECT_EQ(diamondCenter(0).y, 175);
  EXPECT_NEAR(diamondHalfDiagonal(0, 0), 5 + 1.5 * pulseWave(0.10), 1e-9);
  EXPECT_DOUBLE_EQ(playheadX(0), 46);
  // Half the track: 46 + 348 / 2 = 220.
  EXPECT_DOUBLE_EQ(playheadX(0.5), 220);
}

TEST(ExportGeometryTest, RingIsFullAtThreeQuartersThenTheCheckShows) {
  EXPECT_DOUBLE_EQ(exportProgress(0), 0);
  // Eased: slow at the start, so the ring lags the plain fraction.
  EXPECT_LT(exportProgress(0.1), 0.1 / 0.75);
  EXPECT_DOUBLE_EQ(exportProgress(0.75), 1);
  EXPECT_EQ(exportPercent(exportProgress(0.75)), 100);
  // The check waits until just past 0.75, so the full ring at 100 percent is still shown at 0.75
  // itself.
  EXPECT_FALSE(exportDone(0.75));
  EXPECT_TRUE(exportDone(0.7501));
  EXPECT_DOUBLE_EQ(exportProgress(0.9), 1);
  // Rounds to the nearest whole percent: 0.4 goes down to 0 and 0.5 up to 1.
  EXPECT_EQ(exportPercent(0.004), 0);
  EXPECT_EQ(exportPercent(0.005), 1);
}

TEST(TranscriptGeometryTest, BarsColourUpToTheValue) {
  // Bars stand in the middle of 44 equal slots across 380, so the first is at about 4.32.
  EXPECT_NEAR(waveformBarX(0), 0.5 * 380 / 44, 1e-9);
  EXPECT_EQ(waveformBarColor(0, 0), kWhite.withOpacity(0.15));
  EXPECT_EQ(waveformBarColor(0, 0.01), kBrandAccent);
  // A bar takes colour only once the value has passed its own fraction: bar 22 of 44 stands at
  // 0.5, so it is pale at 0.5 and coloured at 0.51.
  EXPECT_EQ(waveformBarColor(22, 0.5), kWhite.withOpacity(0.15));
  const Rgba middle = waveformBarColor(22, 0.51);
  // Halfway along the row the colour is an even mix of brand accent and amber.
  EXPECT_NEAR(middle.g, (kBrandAccent.g + kAmber.g) / 2, 1e-9);
  for (int j = 0; j < kWaveformBars; ++j) {
    EXPECT_GE(waveformBarReach(j, 0.3), 0.15 * 55 - 1e-9);
    EXPECT_LE(waveformBarReach(j, 0.3), 0.9 * 55 + 1e-9);
  }
}

struct SplitCase {
  const char* sentence;
  std::vector<std::string> pieces;
};

TEST(TranscriptGeometryTest, SplitsAtBlanksElseIntoCharacters) {
  // Blanks at the ends do not count as a place to split: the padded Chinese sentence still falls
  // into characters, as the unpadded one does.
  const std::vector<SplitCase> cases = {
      {"Here's how  to make", {"Here's", "how", "to", "make"}},
      {" trailing\tand leading ", {"trailing", "and", "leading"}},
      {"教你把长视频", {"教", "你", "把", "长", "视", "频"}},
      {" 教你 ", {"教", "你"}},
      {"", {}},
      {"é", {"é"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    const auto pieces = splitSampleSentence(c.sentence);
    EXPECT_EQ(pieces, c.pieces);
    for (const auto& piece : pieces)
      EXPECT_TRUE(g_utf8_validate(piece.data(), piece.size(), nullptr));
  }
  // Broken input never yields a piece cut inside a sequence.
  for (const auto& piece : splitSampleSentence("ab\xE6\x95")) {
    // The input ends two bytes into a three-byte UTF-8 sequence.
    EXPECT_TRUE(g_utf8_validate(piece.data(), piece.size(), nullptr));
  }
}

TEST(TranscriptGeometryTest, PiecesAppearOneAtATimeAndStayForTheLastSlots) {
  const auto chinese = splitSampleSentence("教你把长视频做成爆款短视频");
  const std::size_t n = chinese.size();
  ASSERT_EQ(n, 13u);
  std::size_t previous = 0;
  for (int step = 0; step <= 1000; ++step) {
    const std::size_t shown = transcriptPiecesShown(n, step / 1000.0);
    // The difference is unsigned, so a count that fell would wrap to a huge number and fail here
    // too. The check therefore covers both skipping a piece and losing one.
    EXPECT_LE(shown - previous, 1u);
    previous = shown;
  }
  EXPECT_EQ(transcriptPiecesShown(n, 0), 0u);
  // The cycle has n + 3 slots, 16 here: the last piece is in by 13 / 16 = 0.8125 and the full
  // sentence stays for the remaining three.
  EXPECT_EQ(transcriptPiecesShown(n, double(n) / (n + 3)), n);
  EXPECT_EQ(transcriptPiecesShown(n, 0.999), n);
}

TEST(PrivacyGeometryTest, BadgesCircleAndGuardArcsTurn) {
  const StagePoint first = laptopBadgeCenter(0, 0);
  EXPECT_NEAR(first.x, 220 + 128, 1e-9);
  EXPECT_NEAR(first.y, 150, 1e-9);
  // A quarter turn puts the first badge straight below the centre. Its reach of 70.4 there against
  // 128 sideways makes the path an ellipse.
  EXPECT_NEAR(laptopBadgeCenter(0, 0.25).y, 150 + 70.4, 1e-9);
  const auto starts = guardArcStarts(0.5);
  // 34 steps of 0.18 make 6.12, just under a full turn of about 6.28, so 35 starts go round once.
  ASSERT_EQ(starts.size(), 35u);
  EXPECT_NEAR(starts.front(), 0.3, 1e-12);
  EXPECT_NEAR(starts.back(), 0.18 * 34 + 0.3, 1e-12);
  EXPECT_NEAR(shieldScale(0.25), 1.06, 1e-12);
}

TEST(AiGeometryTest, CardsFanInOneAfterAnother) {
  const AiCardPose first = aiCardPose(0, 0.1);
  EXPECT_NEAR(first.opacity, 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(first.turn, -0.12);
  EXPECT_DOUBLE_EQ(first.dx, -78);
  EXPECT_DOUBLE_EQ(aiCardPose(1, 0.1).opacity, 0);
  EXPECT_DOUBLE_EQ(aiCardPose(2, 0.1).opacity, 0);
  // Ease-out-back overshoots: the card rises past its rest before settling.
  double lowest = 100;
  for (int step = 0; step <= 100; ++step)
    lowest = std::min(lowest, aiCardPose(1, 0.15 + step * 0.002).dy);
  // A smaller dy is higher up, so a value below 10 is the overshoot.
  EXPECT_LT(lowest, 10);
  const AiCardPose settled = aiCardPose(2, 0.9);
  EXPECT_DOUBLE_EQ(settled.opacity, 1);
  EXPECT_DOUBLE_EQ(settled.dy, 10);
  EXPECT_DOUBLE_EQ(settled.dx, 78);
  EXPECT_DOUBLE_EQ(bestMomentOpacity(0.5), 0);
  EXPECT_NEAR(bestMomentOpacity(0.575), 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(aiTagRowOpacity(0.9), 1);
  EXPECT_NEAR(sparkleOpacity(0, 0), 0.35, 1e-12);
  EXPECT_NEAR(sparkleOpacity(3, 0), 1, 1e-12);
}

TEST(IllustrationPaintersTest, RepaintOnlyForTheInputsThatMove) {
  EXPECT_FALSE(BackdropPainter::shouldRepaint({0.3}, {0.3}));
  EXPECT_TRUE(BackdropPainter::shouldRepaint({0.3}, {0.31}));

  const OrbitBeamPainter beam{{220, 150}, StagePoint{10, 20}, 0.4, kAmber};
  struct BeamCase {
    OrbitBeamPainter next;
    bool repaint;
  };
  // Each case after the first changes one field of beam. A new centre or colour alone asks for no
  // repaint; a moved or missing dot, or a new third number, does.
  const std::vector<BeamCase> beamCases = {
      {beam, false},
      {{{220, 150}, StagePoint{10, 20}, 0.4, kBlue}, false},
      {{{0, 0}, StagePoint{10, 20}, 0.4, kAmber}, false},
      {{{220, 150}, StagePoint{10, 21}, 0.4, kAmber}, true},
      {{{220, 150}, std::nullopt, 0.4, kAmber}, true},
      {{{220, 150}, StagePoint{10, 20}, 0.5, kAmber}, true},
  };
  for (std::size_t i = 0; i < beamCases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(OrbitBeamPainter::shouldRepaint(beam, beamCases[i].next), beamCases[i].repaint);
  }

  FaceCropPainter face;
  face.faceX = 119.2;
  face.cropLeft = 40;
  FaceCropPainter faceMoved = face;
  faceMoved.faceX = 130;
  // A changed faceX alone is ignored. The painter repaints once value differs, so a caller that
  // moves the face has to pass the new value along with it.
  EXPECT_FALSE(FaceCropPainter::shouldRepaint(face, faceMoved));
  faceMoved.value = 0.1;
  EXPECT_TRUE(FaceCropPainter::shouldRepaint(face, faceMoved));

  EXPECT_FALSE(EditorMockPainter::shouldRepaint({0.2}, {0.2}));
  EXPECT_TRUE(EditorMockPainter::shouldRepaint({0.2}, {0.3}));
  // The ring stays full for the last quarter: no repaints there.
  EXPECT_FALSE(ExportRingPainter::shouldRepaint({exportProgress(0.8)}, {exportProgress(0.9)}));
  EXPECT_TRUE(ExportRingPainter::shouldRepaint({exportProgress(0.2)}, {exportProgress(0.3)}));
  EXPECT_TRUE(WaveformBarsPainter::shouldRepaint({0.2}, {0.3}));
  EXPECT_FALSE(WaveformBarsPainter::shouldRepaint({0.2}, {0.2}));
  EXPECT_TRUE(LaptopPainter::shouldRepaint({0.2}, {0.3}));
  EXPECT_FALSE(LaptopPainter::shouldRepaint({0.2}, {0.2}));
}

}  // namespace
}  // namespace tandrel::illustration
