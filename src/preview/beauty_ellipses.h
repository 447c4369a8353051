#pragma once

#include <cstdint>
#include <vector>

#include "color/crop_rect.h"
#include "fx/face_track.h"

namespace tandrel {

// Which part of the source lands where on the canvas, both as fractions.
struct SourceMapping {
  SourceRect source;
  SourceRect canvas;
};

// The track's ellipse at st ms: held before the first key and after the
// last, linear between the two keys around st; the zero ellipse without keys.
FaceEllipse ellipseAt(const FaceEllipseTrack& track, int64_t st);
// Every track's ellipse at st, without those with a radius of 0.002 or less.
std::vector<FaceEllipse> ellipsesAt(const FaceTrackSet& faces, int64_t st);
// The ellipses on the canvas: one per mapping whose source holds the centre.
std::vector<FaceEllipse> mapEllipses(const std::vector<FaceEllipse>& ellipses,
                                     const std::vector<SourceMapping>& mappings);
// The smoothing blur in canvas pixels for a canvas height; 0 below level 1.
double beautyBlurRadius(const FaceTrackSet& faces, double smoothing, const SourceMapping& first,
                        double canvasHeight);

}  // namespace tandrel
