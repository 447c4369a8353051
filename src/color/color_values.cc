/*
 * Translates wheels, curves and hue range shifts to and from JSON, and tells whether a curve is
 * neutral. On reading, null gives the empty value, while a container of the wrong kind is refused
 * by requireArray or requireObject. Maps are gathered in a plain std::map and become the shared
 * type on return. Both kinds of curve pass through sortedByX, whatever order the JSON had.
 */
#include "color/color_values.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/json_read.h"

namespace tandrel {

namespace {

// Absorbs the rounding of computed coordinates: 0.1 + 0.2 still counts as equal to 0.3.
constexpr double kCurveTolerance = 1e-9;

// Evaluation interpolates between neighbours, so points are kept in x order;
// equal x keep their stored order.
CurvePoints sortedByX(std::vector<CurvePoint> points) {
  // Two points at one x form a vertical step, and their order decides which way it goes; an
  // unstable sort could flip it.
  std::stable_sort(points.begin(), points.end(),
                   [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
  return points;
}

bool isPointArray(const Json& element) {
  return element.is_array() && element.size() >= 2 && element[0].is_number() &&
         element[1].is_number();
}

// The first bad point throws, so a curve is read whole or not at all. Numbers after the first two
// of a point are ignored.
CurvePoints strictPointList(const Json& json, std::string_view what) {
  std::vector<CurvePoint> points;
  for (const auto& element : requireArray(json, what)) {
    if (requireArray(element, what).size() < 2) {
      throw JsonReadError("a point of \"" + std::string(what) + "\" needs two numbers");
    }
    points.push_back({valueAs<double>(element[0], what), valueAs<double>(element[1], what)});
  }
  return sortedByX(std::move(points));
}

}  // namespace

// Testing the stored points is enough: the ends (0, 0) and (1, 1) that evalToneCurve may add lie
// on the diagonal too.
bool isIdentityCurve(const CurvePoints& points) {
  return std::all_of(points.begin(), points.end(),
                     [](const CurvePoint& p) { return std::abs(p.x - p.y) < kCurveTolerance; });
}

// An empty list is neutral for the evaluators as well, since evalHueCurve and evalLinearCurve
// return 0.5 for it.
bool isFlatHueCurve(const CurvePoints& points) {
  return std::all_of(points.begin(), points.end(),
                     [](const CurvePoint& p) { return std::abs(p.y - 0.5) < kCurveTolerance; });
}

Json toJson(const ColorTriple& triple) { return Json::array({triple.x, triple.y, triple.z}); }

ColorTriple colorTripleFromJson(const Json& json) {
  if (json.is_null()) return {};
  if (requireArray(json, "wheel").size() < 3) return {};
  return {valueAs<double>(json[0], "wheel"), valueAs<double>(json[1], "wheel"),
          valueAs<double>(json[2], "wheel")};
}

Json pointListToJson(const CurvePoints& points) {
  Json list = Json::array();
  for (const auto& p : points) list.push_back(Json::array({p.x, p.y}));
  return list;
}

CurvePoints readPointList(const Json& json) {
  if (json.is_null()) return {};
  std::vector<CurvePoint> points;
  for (const auto& element : requireArray(json, "hue curve")) {
    // The check covers both the length and the two types, so the reads below run on numbers alone.
    if (isPointArray(element))
      points.push_back({element[0].get<double>(), element[1].get<double>()});
  }
  return sortedByX(std::move(points));
}

Json toJson(const ToneCurves& curves) {
  Json json = Json::object();
  for (const auto& [channel, points] : curves) json[nameOf(channel)] = pointListToJson(points);
  return json;
}

ToneCurves toneCurvesFromJson(const Json& json) {
  if (json.is_null()) return {};
  std::map<CurveChannel, CurvePoints> curves;
  for (const auto& [name, value] : requireObject(json, "curves").items()) {
    const auto channel = enumFromName(curveChannelNames(), name);
    // The points are parsed after the name is recognised, so a malformed value under an unknown
    // channel doesn't throw.
    if (channel) curves[*channel] = strictPointList(value, "curves");
  }
  return curves;
}

Json toJson(const HslShifts& shifts) {
  Json json = Json::object();
  for (const auto& [range, shift] : shifts) {
    json[nameOf(range)] = Json::array({shift.hue, shift.saturation, shift.lightness});
  }
  return json;
}

HslShifts hslShiftsFromJson(const Json& json) {
  if (json.is_null()) return {};
  std::map<HueRange, HslShift> shifts;
  for (const auto& [name, value] : requireObject(json, "hsl").items()) {
    // This comes before the name lookup: a value that is not an array is refused even under an
    // unknown range name, unlike in toneCurvesFromJson.
    requireArray(value, "hsl");
    const auto range = enumFromName(hueRangeNames(), name);
    // A list that is too short leaves its range out of the map, with no error.
    if (!range || value.size() < 3) continue;
    shifts[*range] = {valueAs<double>(value[0], "hsl"), valueAs<double>(value[1], "hsl"),
                      valueAs<double>(value[2], "hsl")};
  }
  return shifts;
}

}  // namespace tandrel
