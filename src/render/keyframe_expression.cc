/*
 * Turns timed values into FFmpeg expression text in two steps. The builders collect boundary times
 * and value pieces, each ramp written relative to the time of its left point, and a recursive
 * writer then prints them as nested if(lt(...)) tests. Point times are milliseconds, while the
 * text counts in seconds, so slopes are per second.
 */
#include "render/keyframe_expression.h"

#include <algorithm>
#include <cmath>

#include "audio/filter_numbers.h"
#include "core/formatting.h"

namespace tandrel {
namespace {

// Pieces p[0..n] split by n boundaries: p[0] before b[0], p[k] from b[k-1]
// up to b[k], p[n] from b[n-1] on.
struct Piecewise {
  std::vector<std::string> boundaries;
  std::vector<std::string> pieces;
};

// Writes pieces lo to hi, both included. Rounding mid up keeps it above lo, so neither half is
// empty and mid - 1 cannot wrap at lo 0. Pieces 0 to 3 give mid 2: boundaries[1] is tested, with
// pieces 0 and 1 before it and 2 and 3 from it on.
void appendTree(const Piecewise& f, std::string_view variable, size_t lo, size_t hi,
                std::string& out) {
  if (lo == hi) {
    out += f.pieces[lo];
    return;
  }
  const size_t mid = (lo + hi + 1) / 2;
  out += "if(lt(";
  out += variable;
  out += ",";
  out += f.boundaries[mid - 1];
  out += "),";
  appendTree(f, variable, lo, mid - 1, out);
  out += ",";
  appendTree(f, variable, mid, hi, out);
  out += ")";
}

std::string balanced(const Piecewise& f, std::string_view variable) {
  std::string out;
  // Needs at least one piece, since the unsigned size minus one would wrap on an empty list.
  appendTree(f, variable, 0, f.pieces.size() - 1, out);
  return out;
}

}  // namespace

std::string piecewiseExpression(const std::vector<std::string>& boundaries,
                                const std::vector<std::string>& pieces, std::string_view variable) {
  return balanced({boundaries, pieces}, variable);
}

std::string keyframeExpression(const ExpressionPoints& points, std::string_view variable) {
  if (points.empty()) return "0";
  const double first = points.front().second;
  if (std::all_of(points.begin(), points.end(),
                  [first](const auto& p) { return std::fabs(p.second - first) < 1e-6; }))
    return formatFilterNumber(first);
  const std::string v(variable);
  Piecewise f;
  f.boundaries.push_back(formatSecondsArg(points.front().first));
  f.pieces.push_back(formatFilterNumber(first));
  for (size_t i = 1; i < points.size(); ++i) {
    const auto& [at, av] = points[i - 1];
    const auto& [bt, bv] = points[i];
    // Skipping both pushes keeps the lists in step and avoids a division by zero. Two points at
    // one time thus make a jump there.
    if (bt <= at) continue;
    // From 0 at 1000 ms to 1 at 3000 ms the slope is 0.5, so at 2 s the piece gives 0+0.5*(2-1) =
    // 0.5.
    const double slope = (bv - av) / (static_cast<double>(bt - at) / 1000.0);
    f.boundaries.push_back(formatSecondsArg(bt));
    f.pieces.push_back(formatFilterNumber(av) + "+(" + formatFixed(slope, 6) + ")*(" + v + "-" +
                       formatSecondsArg(at) + ")");
  }
  f.pieces.push_back(formatFilterNumber(points.back().second));
  return balanced(f, variable);
}

std::string panExpression(const ExpressionPoints& keys) {
  if (keys.empty()) return "0.5000";
  const auto value = [](double x) { return formatFixed(std::clamp(x, 0.0, 1.0), 4); };
  if (keys.size() == 1) return value(keys.front().second);
  Piecewise f;
  // A first key at 0 or earlier needs no holding piece; the first ramp is then the first piece.
  if (keys.front().first >= 1) {
    f.boundaries.push_back(formatSecondsArg(keys.front().first));
    f.pieces.push_back(value(keys.front().second));
  }
  for (size_t i = 1; i < keys.size(); ++i) {
    const auto& [at, av] = keys[i - 1];
    const auto& [bt, bv] = keys[i];
    if (bt <= at) continue;
    // Both ends are clamped before the slope is taken, so the ramp stays in range and meets the
    // next piece: -0.5 to 0.5 over one second becomes a slope of 0.5 from 0.
    const double a = std::clamp(av, 0.0, 1.0);
    const double slope = (std::clamp(bv, 0.0, 1.0) - a) / (static_cast<double>(bt - at) / 1000.0);
    f.boundaries.push_back(formatSecondsArg(bt));
    f.pieces.push_back(std::fabs(slope) < 0.000001 ? value(av)
                                                   : value(av) + "+(" + formatFixed(slope, 5) +
                                                         ")*(t-" + formatSecondsArg(at) + ")");
  }
  f.pieces.push_back(value(keys.back().second));
  return balanced(f, "t");
}

}  // namespace tandrel
