#include "color/color_adjustments.h"

#include <algorithm>

#include "color/detail/value_or_null.h"
#include "core/json_read.h"

namespace tandrel {

bool ColorAdjustments::hasNeutralCorrections() const {
  return lift.isZero() && gamma.isZero() && gain.isZero() &&
         std::all_of(curves.begin(), curves.end(),
                     [](const auto& entry) { return isIdentityCurve(entry.second); }) &&
         std::all_of(hsl.begin(), hsl.end(),
                     [](const auto& entry) { return entry.second.isZero(); });
}

bool ColorAdjustments::isNeutral() const {
  return (!match || match->strength <= 0) && hasNeutralCorrections();
}

Json toJson(const ColorAdjustments& adjustments) {
  Json json = Json::object();
  if (adjustments.match) json["match"] = toJson(*adjustments.match);
  if (!adjustments.lift.isZero()) json["lift"] = toJson(adjustments.lift);
  if (!adjustments.gamma.isZero()) json["gamma"] = toJson(adjustments.gamma);
  if (!adjustments.gain.isZero()) json["gain"] = toJson(adjustments.gain);
  if (!adjustments.curves.empty()) json["curves"] = toJson(adjustments.curves);
  if (!adjustments.hsl.empty()) json["hsl"] = toJson(adjustments.hsl);
  return json;
}

ColorAdjustments colorAdjustmentsFromJson(const Json& json) {
  if (json.is_null()) return {};
  requireObject(json, "grade");
  ColorAdjustments adjustments;
  adjustments.match = photoMatchFromJson(detail::valueOrNull(json, "match"));
  adjustments.lift = colorTripleFromJson(detail::valueOrNull(json, "lift"));
  adjustments.gamma = colorTripleFromJson(detail::valueOrNull(json, "gamma"));
  adjustments.gain = colorTripleFromJson(detail::valueOrNull(json, "gain"));
  adjustments.curves = toneCurvesFromJson(detail::valueOrNull(json, "curves"));
  adjustments.hsl = hslShiftsFromJson(detail::valueOrNull(json, "hsl"));
  return adjustments;
}

}  // namespace tandrel
