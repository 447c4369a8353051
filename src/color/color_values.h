#pragma once

#include "color/color_enums.h"
#include "core/json_fwd.h"
#include "core/shared_list.h"
#include "core/shared_map.h"

namespace tandrel {

// A colour wheel: horizontal position (positive right), vertical position
// (positive up) and master offset. (0, 0, 0) changes nothing.
struct ColorTriple {
  double x = 0;
  double y = 0;
  double z = 0;

  bool isZero() const { return x == 0 && y == 0 && z == 0; }
  bool operator==(const ColorTriple&) const = default;
};

// Hue, saturation and lightness shift of one hue range.
struct HslShift {
  double hue = 0;
  double saturation = 0;
  double lightness = 0;

  bool isZero() const { return hue == 0 && saturation == 0 && lightness == 0; }
  bool operator==(const HslShift&) const = default;
};

// A point of a tone or hue curve, both coordinates in 0..1.
struct CurvePoint {
  double x = 0;
  double y = 0;

  bool operator==(const CurvePoint&) const = default;
};

using CurvePoints = SharedList<CurvePoint>;
using ToneCurves = SharedMap<CurveChannel, CurvePoints>;
using HslShifts = SharedMap<HueRange, HslShift>;

// Every point on the diagonal (an empty list passes).
bool isIdentityCurve(const CurvePoints& points);
// Every point at y 0.5, the neutral line of hue curves (an empty list passes).
bool isFlatHueCurve(const CurvePoints& points);

// [x, y, master].
Json toJson(const ColorTriple& triple);
// Missing, null or fewer than three elements: (0, 0, 0); a value that is not
// an array, or a non-number among the first three, throws JsonReadError.
ColorTriple colorTripleFromJson(const Json& json);

// [[x, y], ...].
Json pointListToJson(const CurvePoints& points);
// Hue curves: missing or null gives none; not an array throws; elements that
// are not [number, number, ...] are skipped. Points are sorted by x.
CurvePoints readPointList(const Json& json);

// Object of channel name to point array. Unknown channels are skipped; a known
// channel's points must all be [number, number, ...] (else JsonReadError).
// Points are sorted by x.
Json toJson(const ToneCurves& curves);
ToneCurves toneCurvesFromJson(const Json& json);

// Object of hue range name to [hue, saturation, lightness].
Json toJson(const HslShifts& shifts);
HslShifts hslShiftsFromJson(const Json& json);

}  // namespace tandrel
