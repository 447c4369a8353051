#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "controls/brand_colors.h"

// The moving quantities of the start-up illustrations as pure functions of
// their animation value v (0..1, one cycle). Stage coordinates are logical
// pixels of the 440 × 300 stage, origin top left; angles are radians.
namespace tandrel::illustration {

inline constexpr double kStageWidth = 440;
inline constexpr double kStageHeight = 300;
inline constexpr double kCenterX = kStageWidth / 2;
inline constexpr double kCenterY = kStageHeight / 2;

inline constexpr Rgba kAmber = rgbHex(0xFFB020);
inline constexpr Rgba kGreen = rgbHex(0x34C759);
inline constexpr Rgba kBlue = rgbHex(0x3DA5F4);
inline constexpr Rgba kPurple = rgbHex(0xB57CFF);
inline constexpr Rgba kChipFill = rgbHex(0x1C1C22);

struct StagePoint {
  double x = 0;
  double y = 0;
  bool operator==(const StagePoint&) const = default;
};

// 0.5 - 0.5 cos(2π (x + phase)): 0 at whole numbers, 1 halfway between.
double pulseWave(double x, double phase = 0);

// The animation value of a repeating cycle of periodUs after elapsedUs.
double cycleValue(long long elapsedUs, long long periodUs);

// --- Platform orbit --------------------------------------------------------
inline constexpr int kOrbitChipCount = 7;
inline constexpr double kOrbitRadiusX = 165;
inline constexpr double kOrbitRadiusY = 112;

// Centre of chip `index` on the orbit ellipse; the ring turns one place per
// cycle and chip 0 starts at the top.
StagePoint orbitChipPoint(int index, double v);
int orbitActiveChip(double v);
// How far the current slot has run, 0..1.
double orbitSlotProgress(double v);
// The dot travelling from the active chip to the centre; none once the slot
// progress reaches 0.92.
std::optional<StagePoint> orbitDotPosition(double v);
// The logo disc's scale: a pulse of up to 8 % while the dot arrives.
double orbitLogoScale(double v);
double orbitGlowOpacity(double v);

// --- Face crop ---------------------------------------------------------------
inline constexpr double kFrameLeft = 40;
inline constexpr double kFrameTop = 50;
inline constexpr double kFrameRight = 400;
inline constexpr double kFrameBottom = 253;
// The 9:16 width of the 203-pixel-high frame.
inline constexpr double kCropWidth = 114.1875;

double faceX(double v);
// The crop window's left edge, following the face 0.04 of a cycle late and
// kept inside the frame.
double cropLeft(double v);
double faceBoxSide(double v);

// --- Editor mock ---------------------------------------------------------------
inline constexpr double kTrackLeft = 46;
inline constexpr double kTrackWidth = 348;
inline constexpr int kTrackCount = 4;

struct ClipRect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const ClipRect&) const = default;
};

double trackRowTop(int row);
std::vector<ClipRect> editorClips(int row, double v);
inline constexpr std::array<double, 3> kDiamondFractions{0.10, 0.22, 0.62};
StagePoint diamondCenter(int index);
double diamondHalfDiagonal(int index, double v);
double playheadX(double v);
double captionBarWidth(double v);
// Half the height of the waveform stroke at x over the green clip.
double editorWaveReach(double x, double v);

// --- Export ring -----------------------------------------------------------------
// Eased ring progress: full after three quarters of the cycle.
double exportProgress(double v);
int exportPercent(double progress);
// After three quarters of the cycle the check replaces the percentage.
bool exportDone(double v);

// --- Transcript -------------------------------------------------------------------
inline constexpr int kWaveformBars = 44;
inline constexpr double kWaveformWidth = 380;
inline constexpr double kWaveformHeight = 110;

double waveformBarX(int j);
// How far bar j reaches above and below the middle line.
double waveformBarReach(int j, double v);
Rgba waveformBarColor(int j, double v);
// The sentence's pieces: split at blanks; a sentence without blanks is split
// into its characters (whole UTF-8 sequences).
std::vector<std::string> splitSampleSentence(const std::string& sentence);
std::size_t transcriptPiecesShown(std::size_t pieces, double v);

// --- Privacy laptop -----------------------------------------------------------------
inline constexpr double kGuardRadius = 128;
inline constexpr double kGuardArcLength = 0.09;
StagePoint laptopBadgeCenter(int j, double v);
// The start angles of the guard ring's dotted arcs.
std::vector<double> guardArcStarts(double v);
double shieldScale(double v);

// --- AI cards ------------------------------------------------------------------------
struct AiCardPose {
  double opacity = 0;
  double turn = 0;
  // Offset of the card's centre from the stage centre.
  double dx = 0;
  double dy = 0;
};
AiCardPose aiCardPose(int i, double v);
double sparkleOpacity(int k, double v);
double sparkleTurn(double v);
double bestMomentOpacity(double v);
double aiTagRowOpacity(double v);

}  // namespace tandrel::illustration
