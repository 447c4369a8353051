#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tandrel {

struct BeautySettings;
struct FaceEllipseTrack;
struct FaceTrackSet;

// The blend opacity of the smoothed frame for a smooth level (above 100
// counts as 100).
double smoothingOpacity(int smooth);
// The size smoothing runs at: the longer side at most 960, even numbers.
std::pair<int, int> smoothingWorkSize(int frameWidth, int frameHeight);
// Brightens by a gamma lift (b) and pulls highlights above 0.72 down (h).
std::string beautyToneFilter(int brighten, int shine);

// A time expression (t in seconds) of (time ms, value) samples: the first
// value before the first sample, linear between samples, the last after.
std::string timedValueExpr(const std::vector<std::pair<int64_t, double>>& samples);

struct FaceDisc {
  std::string width, height, x, y;  // on the mask canvas, per frame
};
// The disc of one face on a 320-wide mask canvas of height `canvasHeight`;
// a reversed segment mirrors the keys in time over `spanMs`.
FaceDisc faceEllipseExprs(const FaceEllipseTrack& track, int64_t spanMs, int canvasHeight,
                          bool reversed);

// Smoothing and tone applied inside the tracked faces only, from `in` to
// `out`; nothing when no level is above 0 or no face was tracked.
std::optional<std::string> beautyFilter(const BeautySettings& levels, int64_t spanMs,
                                        const FaceTrackSet& faces, int fps, const std::string& in,
                                        const std::string& out, bool reversed,
                                        const std::string& suffix);

}  // namespace tandrel
