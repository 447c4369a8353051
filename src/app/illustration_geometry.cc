/*
 * Turns a cycle value into positions, sizes, colours and opacities without keeping state, so
 * frames can be computed in any order. cycleValue derives v from elapsed time, and the other
 * functions build on it. pulseWave gets whole multiples of v, so its values end a cycle where they
 * began. Parts that belong together, such as the orbit's chips, dot and logo, match only when
 * asked with the same v.
 */
#include "app/illustration_geometry.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "controls/easing.h"

namespace tandrel::illustration {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

Rgba lerp(const Rgba& a, const Rgba& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// Where the face stands for a cycle value, before any limit.
double faceTrackX(double v) { return kFrameLeft + 360 * (0.22 + 0.56 * pulseWave(v)); }

struct ClipSpan {
  double from;
  double to;
};

}  // namespace

double pulseWave(double x, double phase) { return 0.5 - 0.5 * std::cos(kTwoPi * (x + phase)); }

double cycleValue(long long elapsedUs, long long periodUs) {
  if (periodUs <= 0) return 0;
  // The second % brings negative times into range: -1 in a period of 4 gives 3, so 0.75. The
  // result stays below 1.
  const long long within = ((elapsedUs % periodUs) + periodUs) % periodUs;
  return double(within) / double(periodUs);
}

StagePoint orbitChipPoint(int index, double v) {
  const double turn = kTwoPi * v / kOrbitChipCount;
  // The quarter turn back puts chip 0 at the top, as y grows downwards. At v = 1 each chip stands
  // where its successor began.
  const double angle = turn + kTwoPi * index / kOrbitChipCount - std::numbers::pi / 2;
  return {kCenterX + kOrbitRadiusX * std::cos(angle), kCenterY + kOrbitRadiusY * std::sin(angle)};
}

int orbitActiveChip(double v) {
  // v = 0.5 gives floor(3.5) = 3, with slot progress 0.5; v = 1 wraps to chip 0.
  const int slot = static_cast<int>(std::floor(kOrbitChipCount * v));
  return ((slot % kOrbitChipCount) + kOrbitChipCount) % kOrbitChipCount;
}

double orbitSlotProgress(double v) {
  const double slots = kOrbitChipCount * v;
  return slots - std::floor(slots);
}

std::optional<StagePoint> orbitDotPosition(double v) {
  const double t = orbitSlotProgress(v);
  if (t >= 0.92) return std::nullopt;
  const StagePoint chip = orbitChipPoint(orbitActiveChip(v), v);
  const double k = kEaseIn.transform(t);
  return StagePoint{chip.x + (kCenterX - chip.x) * k, chip.y + (kCenterY - chip.y) * k};
}

double orbitLogoScale(double v) {
  const double t = orbitSlotProgress(v);
  // The pulse jumps to full just after 0.85 and then fades: at t = 0.94 it is 0.4, a scale of
  // 1.032.
  const double pulse = t > 0.85 ? (1 - t) / 0.15 : 0;
  return 1 + 0.08 * pulse;
}

double orbitGlowOpacity(double v) { return 0.25 + 0.2 * pulseWave(3 * v); }

double faceX(double v) { return faceTrackX(v); }

double cropLeft(double v) {
  // The face runs from 119.2 to 320.8, so the edge runs from about 62.1 to 263.7. The limits, 40
  // and about 285.8, take hold only if the constants change.
  return std::clamp(faceTrackX(v - 0.04) - kCropWidth / 2, kFrameLeft, kFrameRight - kCropWidth);
}

double faceBoxSide(double v) { return 72 + 6 * pulseWave(4 * v); }

double trackRowTop(int row) { return 164 + 30.0 * row; }

std::vector<ClipRect> editorClips(int row, double v) {
  std::vector<ClipSpan> spans;
  switch (row) {
    case 0:
      spans = {{0.05, 0.30}, {0.55, 0.85}};
      break;
    case 1: {
      const double slide = 0.08 * std::sin(kTwoPi * v);
      spans = {{0.02, 0.40}, {0.42 + slide, 0.70 + slide}, {0.72, 0.98}};
      break;
    }
    case 2:
      spans = {{0.02, 0.98}};
      break;
    case 3:
      spans = {{0.30, 0.60}};
      break;
    default:
      break;
  }
  std::vector<ClipRect> clips;
  const double top = trackRowTop(row);
  for (const auto& span : spans) {
    // The right edge stops 3 pixels short to keep neighbours apart: row 2 runs from 52.96 to
    // 384.04.
    clips.push_back({kTrackLeft + kTrackWidth * span.from, top,
                     kTrackLeft + kTrackWidth * span.to - 3, top + 22});
  }
  return clips;
}

StagePoint diamondCenter(int index) {
  // The height is the middle of row 0, 164 + 11. An index outside the three fractions makes at()
  // throw.
  return {kTrackLeft + kTrackWidth * kDiamondFractions.at(index), 175};
}

double diamondHalfDiagonal(int index, double v) {
  return 5 + 1.5 * pulseWave(2 * v, kDiamondFractions.at(index));
}

double playheadX(double v) { return kTrackLeft + kTrackWidth * v; }

double captionBarWidth(double v) { return 50 * (0.6 + 0.4 * pulseWave(2 * v)); }

double editorWaveReach(double x, double v) {
  return 3 + 7 * (0.5 + 0.5 * std::sin(0.13 * x + 12 * v));
}

double exportProgress(double v) { return kEaseInOutCubic.transform(std::min(v / 0.75, 1.0)); }

// Rounding lets 100 appear just before the ring is full: 0.996 already gives 100.
int exportPercent(double progress) { return static_cast<int>(std::lround(100 * progress)); }

bool exportDone(double v) { return v > 0.75; }

double waveformBarX(int j) { return (j + 0.5) * kWaveformWidth / kWaveformBars; }

double waveformBarReach(int j, double v) {
  const double swing = 0.5 + 0.5 * std::sin(0.7 * j + 6 * std::numbers::pi * v);
  const double envelope = 0.4 + 0.6 * std::sin(std::numbers::pi * j / kWaveformBars);
  // The reach lies between 8.25 and 49.5, so a bar stays within half the waveform's height of 55.
  return (0.15 + 0.75 * swing * envelope) * 55;
}

Rgba waveformBarColor(int j, double v) {
  const double at = double(j) / kWaveformBars;
  // The colour depends on the bar's place, not on v, so a bar keeps it once passed. At v = 0.5
  // bars 0 to 21 are coloured.
  if (at < v) return lerp(kBrandAccent, kAmber, at);
  return kWhite.withOpacity(0.15);
}

std::vector<std::string> splitSampleSentence(const std::string& sentence) {
  // The catalogue's texts are valid UTF-8; anything else is mended first so
  // that no piece ever ends inside a sequence.
  gchar* valid = g_utf8_make_valid(sentence.data(), static_cast<gssize>(sentence.size()));
  const std::string text(valid);
  g_free(valid);

  std::vector<std::string> words;
  std::string word;
  for (const char* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    const char* next = g_utf8_next_char(p);
    if (g_unichar_isspace(g_utf8_get_char(p))) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.append(p, next);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  // A blank sentence returns here with no pieces, so front() below has a word. A single word is
  // split too: "Hello" gives five pieces.
  if (words.size() != 1) return words;

  std::vector<std::string> characters;
  for (const char* p = words.front().c_str(); *p != '\0';) {
    const char* next = g_utf8_next_char(p);
    characters.emplace_back(p, next);
    p = next;
  }
  return characters;
}

std::size_t transcriptPiecesShown(std::size_t pieces, double v) {
  // The extra 3 leaves a pause with everything shown: 9 pieces are complete at v = 0.75. Negative
  // v is raised to 0 before the unsigned conversion.
  const double shown = std::floor(double(pieces + 3) * std::max(v, 0.0));
  return std::min(pieces, static_cast<std::size_t>(shown));
}

StagePoint laptopBadgeCenter(int j, double v) {
  // Dividing by 3.0 avoids integer division, which would put badges 0 to 2 on one spot.
  const double angle = kTwoPi * (j / 3.0 + v);
  return {kCenterX + kGuardRadius * std::cos(angle), kCenterY + 70.4 * std::sin(angle)};
}

std::vector<double> guardArcStarts(double v) {
  std::vector<double> starts;
  for (int k = 0; 0.18 * k < kTwoPi; ++k) starts.push_back(0.18 * k + 0.6 * v);
  return starts;
}

double shieldScale(double v) { return 1 + 0.06 * pulseWave(2 * v); }

AiCardPose aiCardPose(int i, double v) {
  // Card i starts at 0.15 i and takes 0.2, so card 2 is finished at 0.5, when bestMomentOpacity
  // starts to rise.
  const double q = clamp01((v - 0.15 * i) / 0.2);
  const double e = kEaseOutBack.transform(q);
  // Opacity uses q because the eased e overshoots 1; in dy the overshoot lifts the card briefly
  // past its resting offset of 10.
  return {q, 0.12 * (i - 1), 78.0 * (i - 1), 10 + 16 * (1 - e)};
}

double sparkleOpacity(int k, double v) {
  static constexpr std::array<double, 4> kPhases{0, 0.33, 0.66, 0.5};
  return 0.35 + 0.65 * pulseWave(2 * v, kPhases.at(k));
}

double sparkleTurn(double v) { return 0.5 * std::numbers::pi * v; }

double bestMomentOpacity(double v) { return clamp01((v - 0.5) / 0.15); }

double aiTagRowOpacity(double v) { return clamp01((v - 0.62) / 0.15); }

}  // namespace tandrel::illustration
