/*
 * Converts masks, windows, qualifiers and keyframes to and from short-keyed JSON, and works out
 * the window in effect at a time. Writers leave out some values that equal the defaults, and
 * readers fill them in again from a default-constructed struct. nodeMaskFromJson builds on the
 * readers of the parts and sorts the keyframes, because windowAt takes the first and last elements
 * as the earliest and latest.
 */
#include "color/node_mask.h"

#include <algorithm>
#include <vector>

#include "color/detail/value_or_null.h"
#include "core/json_read.h"

namespace tandrel {

namespace {

// [low, high]: exactly two numbers; any other value gives the fallback.
std::pair<double, double> readRange(const Json& object, std::string_view key,
                                    std::pair<double, double> fallback) {
  const Json* value = findValue(object, key);
  // Only the array form is checked here; low and high are passed on in the order found, without a
  // test that low is the smaller.
  if (!value || !value->is_array() || value->size() != 2) return fallback;
  return {valueAs<double>((*value)[0], key), valueAs<double>((*value)[1], key)};
}

}  // namespace

Json toJson(const PowerWindow& window) {
  Json json = Json::object();
  json["s"] = nameOf(window.shape);
  json["x"] = window.x;
  json["y"] = window.y;
  json["w"] = window.w;
  json["h"] = window.h;
  // Left out at 0, which is what the reader falls back to. Changing the default angle in
  // PowerWindow would change the meaning of JSON already written without this key.
  if (window.angle != 0) json["a"] = window.angle;
  json["f"] = window.feather;
  if (window.inverted) json["inv"] = true;
  return json;
}

std::optional<PowerWindow> powerWindowFromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  PowerWindow w;
  w.shape = readEnumOr(json, "s", maskShapeNames(), MaskShape::rect);
  w.x = readOr<double>(json, "x", w.x);
  w.y = readOr<double>(json, "y", w.y);
  w.w = readOr<double>(json, "w", w.w);
  w.h = readOr<double>(json, "h", w.h);
  w.angle = readOr<double>(json, "a", w.angle);
  w.feather = readOr<double>(json, "f", w.feather);
  w.inverted = readOr<bool>(json, "inv", false);
  return w;
}

Json toJson(const ColorQualifier& q) {
  Json json = Json::object();
  json["h"] = q.hue;
  json["hw"] = q.hueWidth;
  json["s"] = Json::array({q.satLow, q.satHigh});
  json["l"] = Json::array({q.lumLow, q.lumHigh});
  json["soft"] = q.softness;
  // Like the window's angle, a blur of 0 is implied by the missing key and depends on the struct's
  // default staying 0.
  if (q.blur != 0) json["blur"] = q.blur;
  if (q.inverted) json["inv"] = true;
  return json;
}

std::optional<ColorQualifier> colorQualifierFromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  ColorQualifier q;
  q.hue = readOr<double>(json, "h", q.hue);
  q.hueWidth = readOr<double>(json, "hw", q.hueWidth);
  std::tie(q.satLow, q.satHigh) = readRange(json, "s", {q.satLow, q.satHigh});
  std::tie(q.lumLow, q.lumHigh) = readRange(json, "l", {q.lumLow, q.lumHigh});
  q.softness = readOr<double>(json, "soft", q.softness);
  q.blur = readOr<double>(json, "blur", q.blur);
  q.inverted = readOr<bool>(json, "inv", false);
  return q;
}

Json toJson(const WindowKeyframe& k) { return Json::array({k.t, k.x, k.y, k.w, k.h}); }

std::optional<WindowKeyframe> windowKeyframeFromJson(const Json& json) {
  // Longer arrays are accepted and the elements after the fifth ignored.
  if (!json.is_array() || json.size() < 5) return std::nullopt;
  for (std::size_t i = 0; i < 5; ++i) {
    // Checked before the conversions below, so that a malformed keyframe gives nothing and the
    // caller can skip it.
    if (!json[i].is_number()) return std::nullopt;
  }
  return WindowKeyframe{truncatedAs(json[0], "keyframe time"), json[1].get<double>(),
                        json[2].get<double>(), json[3].get<double>(), json[4].get<double>()};
}

Json toJson(const NodeMask& mask) {
  Json json = Json::object();
  if (mask.window) json["win"] = toJson(*mask.window);
  if (mask.qualifier) json["q"] = toJson(*mask.qualifier);
  // Keyframes are written even without a window. With a qualifier they survive a round trip; on
  // their own they read back as no mask.
  if (!mask.keyframes.empty()) {
    Json keyframes = Json::array();
    for (const auto& k : mask.keyframes) keyframes.push_back(toJson(k));
    json["wk"] = std::move(keyframes);
  }
  return json;
}

std::optional<NodeMask> nodeMaskFromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  NodeMask mask;
  mask.window = powerWindowFromJson(detail::valueOrNull(json, "win"));
  mask.qualifier = colorQualifierFromJson(detail::valueOrNull(json, "q"));
  std::vector<WindowKeyframe> keyframes;
  for (const auto& element : arrayOrEmpty(json, "wk")) {
    // An unusable element is skipped and the other keyframes are kept.
    if (auto k = windowKeyframeFromJson(element)) keyframes.push_back(*k);
  }
  // The order in the JSON is not relied on. Keyframes of equal time keep their order there, which
  // matters because windowAt uses the first of such a pair up to that time and the second after
  // it.
  std::stable_sort(keyframes.begin(), keyframes.end(),
                   [](const WindowKeyframe& a, const WindowKeyframe& b) { return a.t < b.t; });
  mask.keyframes = std::move(keyframes);
  if (!mask.isEffective()) return std::nullopt;
  return mask;
}

std::optional<PowerWindow> windowAt(const NodeMask& mask, int64_t localMs) {
  if (!mask.window) return std::nullopt;
  PowerWindow window = *mask.window;
  const auto& keys = mask.keyframes;
  if (keys.empty()) return window;
  const auto place = [&window](double x, double y, double w, double h) {
    window.x = x;
    window.y = y;
    window.w = w;
    window.h = h;
  };
  // A single keyframe is fully handled by this test and the next, so the code after them has at
  // least two keyframes and keys[1] exists.
  if (localMs <= keys.front().t) {
    place(keys.front().x, keys.front().y, keys.front().w, keys.front().h);
    return window;
  }
  if (localMs >= keys.back().t) {
    place(keys.back().x, keys.back().y, keys.back().w, keys.back().h);
    return window;
  }
  // Finds the first keyframe at or after the time. With keyframes at 0, 1000 and 3000 and a time
  // of 1500, i stops at 2, so p is at 1000, q at 3000 and u is 0.25; x going from 0.2 to 0.6 gives
  // 0.3.
  size_t i = 1;
  while (i + 1 < keys.size() && keys[i].t < localMs) ++i;
  const WindowKeyframe& p = keys[i - 1];
  const WindowKeyframe& q = keys[i];
  // Guards the division: two equal times would otherwise divide by zero.
  const double u =
      q.t == p.t ? 1.0 : static_cast<double>(localMs - p.t) / static_cast<double>(q.t - p.t);
  const auto mix = [u](double a, double b) { return a + (b - a) * u; };
  place(mix(p.x, q.x), mix(p.y, q.y), mix(p.w, q.w), mix(p.h, q.h));
  return window;
}

}  // namespace tandrel
