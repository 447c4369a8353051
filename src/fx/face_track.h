#pragma once

#include <cstdint>
#include <vector>

namespace tandrel {

// One tracked face as an ellipse; centre and radii are fractions of the
// frame. Radii of 0 while the face is absent.
struct FaceEllipse {
  double cx = 0.5;
  double cy = 0.5;
  double rx = 0;
  double ry = 0;

  bool operator==(const FaceEllipse&) const = default;
};

// A face at a time, in ms from the start of the segment's source range.
struct FaceEllipseKeyframe {
  int64_t t = 0;
  FaceEllipse ellipse{};

  bool operator==(const FaceEllipseKeyframe&) const = default;
};

// One tracked person, keys sorted by time.
struct FaceEllipseTrack {
  std::vector<FaceEllipseKeyframe> keys;

  bool operator==(const FaceEllipseTrack&) const = default;
};

// The faces of one segment and the frame size the tracks refer to (even, at
// least 2).
struct FaceTrackSet {
  std::vector<FaceEllipseTrack> tracks;
  int frameWidth = 2;
  int frameHeight = 2;
  double medianFaceHeight = 0;  // fraction of the frame height

  bool operator==(const FaceTrackSet&) const = default;
};

}  // namespace tandrel
