/*
 * Applies the whole-reel colour settings to a pixel, tests whether they do anything, and converts
 * them to and from JSON. apply() runs the stages in a fixed order, each fed by the previous
 * result, so swapping two of them changes the picture. The neutrality tests look at the settings
 * alone and never at a pixel. Writing leaves out unset parts, and reading gives such parts their
 * defaults.
 */
#include "color/color_adjustments.h"

#include <algorithm>
#include <cmath>

#include "color/color_math.h"
#include "color/curve_eval.h"
#include "color/detail/grade_steps.h"
#include "color/detail/value_or_null.h"
#include "core/json_read.h"

namespace tandrel {

namespace {

// A wheel's chroma direction entering one channel: 0.3 times the Cb/Cr to
// RGB factors (1.402, 0.344, 0.714, 1.772).
double chromaWeight(const ColorTriple& t, int channel) {
  // x acts as Cb and y as Cr, so red depends on y alone and blue on x alone. The products are
  // folded in: 0.3 × 1.402 = 0.4206 and 0.3 × 1.772 = 0.5316.
  switch (channel) {
    case 0:
      return 0.4206 * t.y;
    case 1:
      return 0.3 * (-0.344 * t.x - 0.714 * t.y);
    default:
      return 0.5316 * t.x;
  }
}

double wheelChannel(const ColorTriple& lift, const ColorTriple& gamma, const ColorTriple& gain,
                    int channel, double v) {
  // The clamp must come before the power, since a negative base with a fractional exponent gives
  // NaN.
  const double u = clamp01(v * (1 + gain.z + chromaWeight(gain, channel)) +
                           (lift.z + chromaWeight(lift, channel)) * (1 - v));
  const double power = gamma.z + chromaWeight(gamma, channel);
  return power == 0 ? u : std::pow(u, std::exp2(-power));
}

// Hue distance within which a range's shift applies, degrees.
constexpr double kHslWindow = 45;

}  // namespace

namespace detail {

Rgb applyWheels(const ColorTriple& lift, const ColorTriple& gamma, const ColorTriple& gain,
                const Rgb& c) {
  return {wheelChannel(lift, gamma, gain, 0, c.r), wheelChannel(lift, gamma, gain, 1, c.g),
          wheelChannel(lift, gamma, gain, 2, c.b)};
}

// The master curve shapes all three channels first, and each channel's own curve then works on
// that result. A missing or empty curve leaves its values as they are.
Rgb applyToneCurves(const ToneCurves& curves, const Rgb& c) {
  Rgb out = c;
  const auto* master = curves.find(CurveChannel::master);
  if (master && !master->empty()) {
    out = {evalToneCurve(*master, out.r), evalToneCurve(*master, out.g),
           evalToneCurve(*master, out.b)};
  }
  if (const auto* red = curves.find(CurveChannel::red); red && !red->empty()) {
    out.r = evalToneCurve(*red, out.r);
  }
  if (const auto* green = curves.find(CurveChannel::green); green && !green->empty()) {
    out.g = evalToneCurve(*green, out.g);
  }
  if (const auto* blue = curves.find(CurveChannel::blue); blue && !blue->empty()) {
    out.b = evalToneCurve(*blue, out.b);
  }
  return out;
}

// Entries with a zero shift count as absent, so a table full of them still lets apply() skip the
// HSL step.
bool anyHslShift(const HslShifts& shifts) {
  return std::any_of(shifts.begin(), shifts.end(),
                     [](const auto& entry) { return !entry.second.isZero(); });
}

}  // namespace detail

Rgb applyHslRanges(const HslShifts& shifts, const Rgb& c) {
  const Hsl hsl = rgbToHsl(c);
  // Smoothstep over saturation 0 to 0.1: grey gets 0, a saturation of 0.05 gets 0.5, and 0.1 or
  // more gets 1. Hue means little near grey, so shifts fade in instead of switching on.
  const double w = clamp01(hsl.s / 0.1);
  const double gate = w * w * (3 - 2 * w);
  double dh = 0, ds = 0, dl = 0;
  for (const auto& [range, shift] : shifts) {
    // Distance the short way round the circle: hue 350 against a centre of 0 gives 350, then 10.
    double d = positiveMod(std::abs(hsl.h - centreHueOf(range)), 360);
    if (d > 180) d = 360 - d;
    if (d >= kHslWindow) continue;
    // A raised cosine, before the gate 1 at the centre, 0.5 at 22.5 degrees and 0 at 45, so the
    // cut-off above leaves no step. Weights of overlapping ranges add up without being normalised:
    // hue 45 gets 0.75 from orange and 0.75 from yellow.
    const double weight = (std::cos(d * M_PI / kHslWindow) + 1) / 2 * gate;
    dh += weight * shift.hue;
    ds += weight * shift.saturation;
    dl += weight * shift.lightness;
  }
  // Hue moves in degrees, saturation is scaled by 1 + ds, and lightness moves by a quarter of dl.
  return hslToRgb(
      {positiveMod(hsl.h + dh, 360), clamp01(hsl.s * (1 + ds)), clamp01(hsl.l + 0.25 * dl)});
}

Rgb ColorAdjustments::apply(const Rgb& c) const {
  Rgb out = match ? match->apply(c) : c;
  out = detail::applyWheels(lift, gamma, gain, out);
  out = detail::applyToneCurves(curves, out);
  // Skipping the step spares each pixel the conversion to HSL and back.
  if (detail::anyHslShift(hsl)) out = applyHslRanges(hsl, out);
  return out;
}

// Absent curves and shifts pass, since all_of is true for an empty table.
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

// Curves and HSL are left out only when their tables are empty, so a table of zero shifts still
// gets its key. A default object becomes {}.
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

// Null is answered before the object check, so it yields the defaults.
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
