#pragma once

namespace tandrel {

// A point of a colour wheel pad: x to the right, y upwards, within the unit
// circle.
struct WheelPadPoint {
  double x = 0;
  double y = 0;
};

// The wheel position under a pointer at (px, py) of a square pad of side
// size: the centre is (0, 0), the rim distance 1; points beyond the rim are
// moved onto it in the same direction.
WheelPadPoint wheelPadPoint(double px, double py, double size);

}  // namespace tandrel
