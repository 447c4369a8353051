#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tandrel {

// (time ms, value) points in the evaluating filter's time base, sorted by
// time.
using ExpressionPoints = std::vector<std::pair<int64_t, double>>;

// pieces[0] before boundaries[0], pieces[k] from boundaries[k-1] up to
// boundaries[k], the last piece from the last boundary on: one expression of
// the variable whose conditionals nest as a balanced tree, so the depth grows
// with the logarithm of the piece count (FFmpeg's parser refuses deep
// chains). Needs one more piece than boundaries.
std::string piecewiseExpression(const std::vector<std::string>& boundaries,
                                const std::vector<std::string>& pieces, std::string_view variable);

// One FFmpeg expression of the time variable that is the first value before
// the first time, linear between consecutive points (pairs whose time does
// not grow are skipped) and the last value from the last time on. The
// conditionals nest as a balanced tree, so the depth grows with the
// logarithm of the point count: FFmpeg's parser refuses deep chains.
std::string keyframeExpression(const ExpressionPoints& points, std::string_view variable = "t");

// A crop position path as an expression of t: values clamped to 0..1 with
// four decimals, slopes with five; "0.5000" without keys, the value alone
// for one key. Balanced like keyframeExpression.
std::string panExpression(const ExpressionPoints& keys);

}  // namespace tandrel
