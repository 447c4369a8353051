/*
 * Writes the time-dependent expressions and the frame sizes that segments need in FFmpeg filters.
 * A speed curve and a stabilisation path are both turned into straight pieces, each multiplied by
 * a test that makes it zero outside its own stretch of time, and balancedSum adds them into one
 * expression. stabilizeFilter puts two such sums, one for each axis, into a crop.
 */
#include "render/segment_timing.h"

#include <algorithm>
#include <cmath>

#include "audio/filter_numbers.h"
#include "timeline/placed_segment.h"

namespace tandrel {
namespace {

// Needs at least one piece: an empty range would call itself without end, which is why balancedSum
// answers "0" first. Three pieces give "(a)+((b)+(c))".
void appendSum(const std::vector<std::string>& pieces, size_t lo, size_t hi, std::string& out) {
  if (hi - lo == 1) {
    out += pieces[lo];
    return;
  }
  const size_t mid = (lo + hi) / 2;
  out += "(";
  appendSum(pieces, lo, mid, out);
  out += ")+(";
  appendSum(pieces, mid, hi, out);
  out += ")";
}

std::string seconds3(int64_t ms) { return formatFixed(static_cast<double>(ms) / 1000, 3); }

}  // namespace

std::string balancedSum(const std::vector<std::string>& pieces) {
  if (pieces.empty()) return "0";
  std::string out;
  appendSum(pieces, 0, pieces.size(), out);
  return out;
}

// The table holds output times in milliseconds at 49 evenly spaced source times, joined by 48
// lines. For a span of 48000 ms the step is 1 s; entries 1 and 2 of 2000 and 4000 give 2+2*(T-1)
// between 1 and 2. The span must be above zero, as the slope is divided by the step.
std::string speedCurvePtsExpr(const PlacedSegment& placement) {
  const SpeedCurveTable* table = placement.speedCurveTable();
  if (table == nullptr) return "T";
  const double step = static_cast<double>(placement.sourceSpanMs()) / 48 / 1000;
  std::vector<std::string> pieces;
  pieces.reserve(48);
  for (int d = 0; d < 48; ++d) {
    const std::string a = formatFixed(d * step, 5);
    // The last piece has no upper limit, so a frame at or just past the end still gets a time
    // instead of 0.
    const std::string b = d == 47 ? "1" : "lt(T," + formatFixed(d * step + step, 5) + ")";
    const std::string c = formatFixed((*table)[d] / 1000, 5);
    const std::string e = formatFixed(((*table)[d + 1] - (*table)[d]) / 1000 / step, 5);
    pieces.push_back("gte(T," + a + ")*" + b + "*(" + c + "+" + e + "*(T-" + a + "))");
  }
  return balancedSum(pieces);
}

// The offset is 0 before the first point and stays at the last point's value after the path ends.
// Times must rise from point to point, since the slope divides by their difference.
std::string stabilizeOffsetExpr(const StabilizationData& data, bool vertical) {
  const auto& path = data.path;
  if (path.empty()) return "0";
  const auto value = [vertical](const StabilizationPoint& p) { return vertical ? p.dy : p.dx; };
  std::vector<std::string> pieces;
  for (size_t i = 1; i < path.size(); ++i) {
    const StabilizationPoint& a = path[i - 1];
    const StabilizationPoint& b = path[i];
    const double slope = (value(b) - value(a)) / (static_cast<double>(b.time - a.time) / 1000);
    pieces.push_back("gte(t," + seconds3(a.time) + ")*lt(t," + seconds3(b.time) + ")*(" +
                     formatFixed(value(a), 5) + "+" + formatFixed(slope, 5) + "*(t-" +
                     seconds3(a.time) + "))");
  }
  pieces.push_back("gte(t," + seconds3(path.back().time) + ")*" +
                   formatFixed(value(path.back()), 5));
  // A frame without a timestamp has t as NaN, and zero times NaN is still NaN, so the tests in the
  // pieces could not cancel it.
  return "if(isnan(t),0," + balancedSum(pieces) + ")";
}

// The zoom makes the margin that the window moves in. At 1.25 a 1920x1080 picture is cut to
// 1536x864, leaving 192 pixels left and right; an offset is a share of the full input side, so
// 0.05 moves it 96. A zoom of 1 leaves no room.
std::string stabilizeFilter(const StabilizationData& data) {
  const std::string z = formatFixed(data.zoom, 4);
  return "crop=w='trunc(iw/" + z + "/2)*2':h='trunc(ih/" + z + "/2)*2':x='(iw-ow)/2+(" +
         stabilizeOffsetExpr(data, false) + ")*iw':y='(ih-oh)/2+(" +
         stabilizeOffsetExpr(data, true) + ")*ih',scale=w='trunc(iw*" + z + "/2)*2':h='trunc(ih*" +
         z + "/2)*2'";
}

// Halving before rounding and doubling after gives the nearest even size. A short side of 1080 at
// 9 by 16 gives k = 120 and 1080x1920.
std::pair<int, int> outputFrameSize(int shortSide, ReelAspect aspect) {
  const int aw = reelAspectWidth(aspect);
  const int ah = reelAspectHeight(aspect);
  const double k = static_cast<double>(shortSide) / std::min(aw, ah);
  return {2 * static_cast<int>(std::lround(aw * k / 2)),
          2 * static_cast<int>(std::lround(ah * k / 2))};
}

}  // namespace tandrel
