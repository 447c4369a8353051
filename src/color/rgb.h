#pragma once

namespace tandrel {

// A colour of the grade maths: three doubles, nominally 0..1.
struct Rgb {
  double r = 0;
  double g = 0;
  double b = 0;

  bool operator==(const Rgb&) const = default;
};

}  // namespace tandrel
