/*
 * Evaluates keyframed transforms over time and converts keyframes to and from JSON.
 * interpolateKeyframes finds the span around a time, bends its linear progress with the earlier
 * key's Easing::transform and blends the five values by the result. bakeKeyframeEasing samples
 * that same function to replace curves with short linear spans. Both expect keys in time order
 * without checking it; readKeyframeList sorts what it loads.
 */
#include "timeline/keyframe.h"

#include <algorithm>
#include <cmath>

#include "core/json_read.h"
#include "timeline/time_math.h"

namespace tandrel {

// Keeping x1 and x2 within 0..1 means x never runs backwards along the curve, so each progress has
// one eased value. The y values may leave 0..1, which allows overshoot.
Easing Easing::custom(double x1, double y1, double x2, double y2) {
  return {EasePreset::custom, clampTo(x1, 0.0, 1.0), clampTo(y1, -0.5, 1.5), clampTo(x2, 0.0, 1.0),
          clampTo(y2, -0.5, 1.5)};
}

Easing Easing::forPreset(EasePreset preset) {
  switch (preset) {
    case EasePreset::linear:
      return {};
    case EasePreset::easeIn:
      return {preset, 0.42, 0, 1, 1};
    case EasePreset::easeOut:
      return {preset, 0, 0, 0.58, 1};
    case EasePreset::easeInOut:
      return {preset, 0.42, 0, 0.58, 1};
    case EasePreset::custom:
      return {preset, 0.25, 0.1, 0.25, 1};
  }
  return {};
}

bool Easing::isLinearEquivalent() const {
  // With x1 == y1 and x2 == y2, x and y are the same polynomial of t, so the output equals the
  // input, as for (0.3, 0.3, 0.6, 0.6).
  return preset == EasePreset::linear || (x1 == y1 && x2 == y2);
}

namespace {

// One coordinate of the curve at parameter t. The end points are fixed at 0 and 1, so the first
// Bezier term vanishes and the last has no factor.
double bezier(double t, double a, double b) {
  const double u = 1 - t;
  return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

// The derivative of bezier with respect to t, needed for the Newton steps in transform.
double bezierSlope(double t, double a, double b) {
  const double u = 1 - t;
  return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

}  // namespace

double Easing::transform(double p) const {
  // Written as a negation so that NaN also gives 0.
  if (!(p > 0)) return 0;
  if (p >= 1) return 1;
  if (isLinearEquivalent()) return p;
  // p is an x value, so the t with x(t) = p must be found before y can be read. Newton's method
  // starts at t = p and usually needs few steps.
  double t = p;
  for (int step = 0; step < 8; ++step) {
    const double error = bezier(t, x1, x2) - p;
    if (std::abs(error) < 1e-6) return bezier(t, y1, y2);
    const double slope = bezierSlope(t, x1, x2);
    // Dividing by a nearly flat slope would throw t far off, so the bisection below takes over.
    if (std::abs(slope) < 1e-6) break;
    t -= error / slope;
  }
  // Reached on a flat slope or after eight steps without a match. Halving works because x does not
  // decrease with t, and forty rounds narrow the bracket to about 1e-12.
  double low = 0;
  double high = 1;
  t = p;
  for (int round = 0; round < 40; ++round) {
    const double x = bezier(t, x1, x2);
    if (std::abs(x - p) < 1e-7) break;
    if (x < p) {
      low = t;
    } else {
      high = t;
    }
    t = (low + high) / 2;
  }
  return bezier(t, y1, y2);
}

// The two structs order their fields differently and are filled by position, and the sample's
// scale becomes the key's width. A reordered field would silently swap values here and in
// sample().
Keyframe Keyframe::linear(int64_t time, const TransformSample& sample) {
  return {time, sample.x, sample.y, sample.scale, sample.opacity, sample.rotation, {}};
}

TransformSample Keyframe::sample() const { return {opacity, rotation, width, x, y}; }

TransformSample interpolateKeyframes(const std::vector<Keyframe>& keyframes, int64_t time,
                                     const TransformSample& fallback) {
  if (keyframes.empty()) return fallback;
  // The path holds its first key's values before it starts and its last key's values after it
  // ends.
  if (time <= keyframes.front().time) return keyframes.front().sample();
  for (std::size_t i = 1; i < keyframes.size(); ++i) {
    const Keyframe& next = keyframes[i];
    // The first key at or after the time closes the span. With keys at 0, 100 and 100, time 100
    // gives the first key at 100, and later times start from the second, so the pair makes a jump.
    if (next.time < time) continue;
    const Keyframe& previous = keyframes[i - 1];
    // previous.time < time <= next.time, so the span is positive.
    const double progress = double(time - previous.time) / double(next.time - previous.time);
    // The curve of a span sits on its earlier key, so the last key's easing has no effect. For
    // keys at 0 and 200 with x 0.2 and 0.6, time 50 gives linear progress 0.25 and x 0.3.
    const double eased = previous.easing.transform(progress);
    const auto mix = [eased](double a, double b) { return a + (b - a) * eased; };
    return {mix(previous.opacity, next.opacity), mix(previous.rotation, next.rotation),
            mix(previous.width, next.width), mix(previous.x, next.x), mix(previous.y, next.y)};
  }
  return keyframes.back().sample();
}

KeyframeList bakeKeyframeEasing(const KeyframeList& keyframes) {
  const auto& keys = keyframes.items();
  if (std::all_of(keys.begin(), keys.end(),
                  [](const Keyframe& k) { return k.easing.isLinearEquivalent(); })) {
    return keyframes;
  }
  std::vector<Keyframe> baked;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Keyframe& key = keys[i];
    baked.push_back(key);
    // The curve is cleared because the keys added below now trace it.
    baked.back().easing = Easing{};
    if (i + 1 == keys.size() || key.easing.isLinearEquivalent()) continue;
    const int64_t gap = keys[i + 1].time - key.time;
    if (gap <= 1) continue;
    // The number of linear pieces: a gap of 1000 gives 1065 / 66 = 16, hence 15 inner keys, while
    // a gap of 100 gives 2, raised to 4.
    const int64_t n = clampTo<int64_t>((gap + 65) / 66, 4, 24);
    for (int64_t l = 1; l < n; ++l) {
      const int64_t time = key.time + std::llround(double(gap) * double(l) / double(n));
      // Rounding can make times collide in short gaps. For a gap of 2 the offsets are 1, 1 and 2;
      // the repeat and the one on the next key are skipped, leaving one inner key.
      if (time <= baked.back().time || time >= keys[i + 1].time) continue;
      baked.push_back(Keyframe::linear(time, interpolateKeyframes(keys, time, key.sample())));
    }
  }
  return baked;
}

Json toJson(const Easing& easing) {
  if (easing.preset == EasePreset::custom) {
    return Json::array({easing.x1, easing.y1, easing.x2, easing.y2});
  }
  return std::string(storedKey(easing.preset));
}

// Unreadable easing falls back to linear instead of throwing, so it does not cost the whole
// keyframe.
Easing easingFromJson(const Json& json) {
  if (json.is_array() && json.size() == 4 &&
      std::all_of(json.begin(), json.end(), [](const Json& v) { return v.is_number(); })) {
    return Easing::custom(json[0].get<double>(), json[1].get<double>(), json[2].get<double>(),
                          json[3].get<double>());
  }
  if (json.is_string()) {
    for (EasePreset preset :
         {EasePreset::linear, EasePreset::easeIn, EasePreset::easeOut, EasePreset::easeInOut}) {
      if (json.get_ref<const std::string&>() == storedKey(preset)) return Easing::forPreset(preset);
    }
  }
  return {};
}

Json toJson(const Keyframe& keyframe) {
  Json json = {{"t", keyframe.time},  {"x", keyframe.x},        {"y", keyframe.y},
               {"w", keyframe.width}, {"op", keyframe.opacity}, {"rot", keyframe.rotation}};
  // Linear easing is left out; keyframeFromJson then keeps the default, which is linear too.
  if (keyframe.easing.preset != EasePreset::linear) json["e"] = toJson(keyframe.easing);
  return json;
}

Keyframe keyframeFromJson(const Json& json) {
  requireObject(json, "keyframe");
  Keyframe key;
  // Time, position and width must be present, while opacity and rotation fall back to 1 and 0.
  key.time = requireTruncated(json, "t");
  key.x = requireKey<double>(json, "x");
  key.y = requireKey<double>(json, "y");
  key.width = requireKey<double>(json, "w");
  key.opacity = readOr<double>(json, "op", 1);
  key.rotation = readOr<double>(json, "rot", 0);
  if (auto it = json.find("e"); it != json.end()) key.easing = easingFromJson(*it);
  return key;
}

KeyframeList readKeyframeList(const Json* json) {
  if (!json || json->is_null()) return {};
  std::vector<Keyframe> keys;
  for (const Json& element : requireArray(*json, "kf")) keys.push_back(keyframeFromJson(element));
  // The stable sort keeps keys of equal time in stored order, which decides the direction of the
  // jump between them.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  return keys;
}

Json toJson(const KeyframeList& keyframes) {
  Json list = Json::array();
  for (const Keyframe& key : keyframes) list.push_back(toJson(key));
  return list;
}

}  // namespace tandrel
