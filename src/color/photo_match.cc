#include "color/photo_match.h"

#include <algorithm>

#include "color/detail/value_or_null.h"
#include "core/json_read.h"

namespace tandrel {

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
  if (photo == json.end() || !photo->is_string() || !source || !target) return std::nullopt;
  return PhotoMatch{photo->get<std::string>(), *source, *target, strength};
}

}  // namespace tandrel
