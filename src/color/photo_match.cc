/*
 * Recolours footage towards a reference photo from the statistics of both, and reads and writes
 * such a match as JSON. apply works in CIELAB: lightness follows the quantile map of mapLightness,
 * while a and b are shifted and scaled by mean and spread. The result is then blended with the
 * input by the strength. On reading, incomplete statistics make the whole match absent.
 */
#include "color/photo_match.h"

#include <algorithm>

#include "color/color_math.h"
#include "color/detail/value_or_null.h"
#include "core/json_read.h"

namespace tandrel {

Rgb PhotoMatch::apply(const Rgb& c) const {
  // Returns the input itself, without the rounding of a trip through Lab and back.
  if (strength <= 0) return c;
  const Lab lab = srgbToLab(c);
  const double t = clamp01(strength);
  const auto moved = [&](double value, int index) {
    // A nearly flat source channel would give a huge or undefined ratio, so below 0.001 it is only
    // shifted. The limits 0.4 and 2.5 keep other ratios from flattening or exaggerating the
    // colour.
    const double ratio = source.spreads[index] >= 0.001
                             ? std::clamp(target.spreads[index] / source.spreads[index], 0.4, 2.5)
                             : 1.0;
    // With value 10, source mean 4, target mean 6 and ratio 1.5 the full match is 6 × 1.5 + 6 =
    // 15; at t = 0.5 the result is 12.5.
    return value + ((value - source.means[index]) * ratio + target.means[index] - value) * t;
  };
  return labToSrgb({lab.l + (mapLightness(lab.l) - lab.l) * t, moved(lab.a, 1), moved(lab.b, 2)});
}

double PhotoMatch::mapLightness(double l) const {
  const auto& from = source.quantiles;
  const auto& to = target.quantiles;
  const size_t last = from.size() - 1;
  double mapped = 0;
  // Beyond the outer quantiles the map goes on as a plain shift: with from[0] = 10 and to[0] = 15,
  // lightness 4 becomes 9. Both ends meet the inner segments without a jump.
  if (l <= from[0]) {
    mapped = l + to[0] - from[0];
  } else if (l >= from[last]) {
    mapped = l + to[last] - from[last];
  } else {
    // j stops at last - 1 at the latest, so from[j + 1] stays inside the array.
    size_t j = 0;
    while (j + 1 < last && !(l <= from[j + 1])) ++j;
    const double lo = from[j];
    const double hi = from[j + 1];
    // A segment of almost no width has no usable slope, so its middle is taken. Otherwise 45 in a
    // segment 40..50 mapped to 50..70 gives u = 0.5 and 60.
    const double u = hi - lo >= 1e-6 ? (l - lo) / (hi - lo) : 0.5;
    mapped = to[j] + (to[j + 1] - to[j]) * u;
  }
  return std::clamp(mapped, 0.0, 100.0);
}

namespace {

template <std::size_t N>
Json numbersToJson(const std::array<double, N>& numbers) {
  Json list = Json::array();
  for (double n : numbers) list.push_back(n);
  return list;
}

// False when the key is missing or the array has another length.
template <std::size_t N>
bool readNumbers(const Json& object, std::string_view key, std::array<double, N>& out) {
  const Json* value = findValue(object, key);
  if (!value) return false;
  const Json& list = requireArray(*value, key);
  // Checks every element before the length, so a wrong type is reported even in an array of the
  // wrong length. `out` is written only after both checks.
  for (const auto& element : list) valueAs<double>(element, key);
  if (list.size() != N) return false;
  for (std::size_t i = 0; i < N; ++i) out[i] = list[i].get<double>();
  return true;
}

}  // namespace

Json toJson(const ColorStats& stats) {
  Json json = Json::object();
  json["m"] = numbersToJson(stats.means);
  json["s"] = numbersToJson(stats.spreads);
  json["q"] = numbersToJson(stats.quantiles);
  return json;
}

std::optional<ColorStats> colorStatsFromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  ColorStats stats;
  // All three are read before the decision; joining the calls with && would skip the type checks
  // of the later keys.
  const bool means = readNumbers(json, "m", stats.means);
  const bool spreads = readNumbers(json, "s", stats.spreads);
  const bool quantiles = readNumbers(json, "q", stats.quantiles);
  if (!means || !spreads || !quantiles) return std::nullopt;
  return stats;
}

Json toJson(const PhotoMatch& match) {
  Json json = Json::object();
  json["photo"] = match.photo;
  json["src"] = toJson(match.source);
  json["dst"] = toJson(match.target);
  json["k"] = match.strength;
  return json;
}

std::optional<PhotoMatch> photoMatchFromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  // Both statistics are read before deciding, so that a wrong type in either
  // fails the read even when the match is incomplete.
  auto source = colorStatsFromJson(detail::valueOrNull(json, "src"));
  auto target = colorStatsFromJson(detail::valueOrNull(json, "dst"));
  const double strength = std::clamp(readOr<double>(json, "k", 1.0), 0.0, 1.0);
  const auto photo = json.find("photo");
  // A photo of another type counts as missing and does not throw.
  if (photo == json.end() || !photo->is_string() || !source || !target) return std::nullopt;
  return PhotoMatch{photo->get<std::string>(), *source, *target, strength};
}

}  // namespace tandrel
