/*
 * Treats the grade operations as one variant: tells their kind, whether they have an effect, and
 * how they are written to and read from JSON. The object's "t" key names the kind, and that choice
 * decides how the remaining short keys are read. Default values are mostly left out on writing and
 * filled in from default-built structs on reading, so changing a struct's default also changes
 * what older saved graphs mean. The order of the kinds matters too, because kindOf works by
 * position in the variant.
 */
#include "color/grade_operation.h"

#include <algorithm>

#include "color/detail/value_or_null.h"
#include "color/lut3d.h"
#include "core/json_read.h"

namespace tandrel {

namespace {

// Joins several lambdas into one object by inheriting their call operators, so std::visit picks
// the lambda that matches the held type.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Spelled out for clang 14, which does not deduce aggregate templates.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// True for an empty set of curves as well.
bool allIdentity(const ToneCurves& curves) {
  return std::all_of(curves.begin(), curves.end(),
                     [](const auto& entry) { return isIdentityCurve(entry.second); });
}

// The pivot is left out because it has no effect while contrast is 1.
bool neutral(const PrimaryGrade& g) {
  return g.lift.isZero() && g.gamma.isZero() && g.gain.isZero() && g.exposure == 0 &&
         g.contrast == 1 && g.saturation == 1 && g.temperature == 0 && g.tint == 0;
}
bool neutral(const CurvesGrade& g) {
  return allIdentity(g.curves) && isFlatHueCurve(g.hueVsHue) && isFlatHueCurve(g.hueVsSat) &&
         isFlatHueCurve(g.lumVsSat);
}
bool neutral(const HslGrade& g) {
  return std::all_of(g.hsl.begin(), g.hsl.end(),
                     [](const auto& entry) { return entry.second.isZero(); });
}
// The conversion alters colours even at its default settings, so the node counts as active
// whenever it is enabled with opacity above 0.
bool neutral(const ColorSpaceTransform&) { return false; }
// Goes by the path, not by the loaded LUT: a node whose file is not attached still counts as
// having an effect, although its apply returns the colour unchanged.
bool neutral(const LutGrade& g) { return !g.path || g.strength <= 0; }
bool neutral(const PhotoMatchGrade& g) { return !g.match || g.match->strength <= 0; }
// The tint hues do not count, since without a saturation they change nothing. The four amounts are
// those that FilmLook::apply tests.
bool neutral(const FilmLook& g) {
  return g.strength <= 0 && g.fade <= 0 && g.shadowSat <= 0 && g.highlightSat <= 0;
}
bool neutral(const GlowEffect& g) { return g.strength <= 0; }
bool neutral(const HalationEffect& g) { return g.strength <= 0; }
bool neutral(const GrainEffect& g) { return g.strength <= 0; }
bool neutral(const BlurEffect& g) { return g.radius <= 0; }
bool neutral(const SharpenEffect& g) { return g.strength <= 0; }
bool neutral(const DenoiseEffect& g) { return g.strength <= 0; }

// Writes `value` under `key` unless it equals the kind's default.
void putUnless(Json& json, const char* key, double value, double fallback) {
  // An exact comparison is enough to recognise an untouched default; a value that differs even
  // slightly is written.
  if (value != fallback) json[key] = value;
}

void putTriple(Json& json, const char* key, const ColorTriple& triple) {
  if (!triple.isZero()) json[key] = toJson(triple);
}

// Keys are unique within a kind but not between kinds: "hh" is a point list for curves and a hue
// for film, and "temp" is a number for primary and a flag for denoise. An operation type without a
// lambda here does not compile.
void writeParameters(Json& json, const GradeOperation& op) {
  std::visit(Overloaded{
                 [&](const PrimaryGrade& g) {
                   // Default-built for comparison, so that the defaults stay in the struct and
                   // need no second copy here.
                   const PrimaryGrade d;
                   putTriple(json, "lift", g.lift);
                   putTriple(json, "gamma", g.gamma);
                   putTriple(json, "gain", g.gain);
                   putUnless(json, "ev", g.exposure, d.exposure);
                   putUnless(json, "ct", g.contrast, d.contrast);
                   putUnless(json, "pv", g.pivot, d.pivot);
                   putUnless(json, "sat", g.saturation, d.saturation);
                   putUnless(json, "temp", g.temperature, d.temperature);
                   putUnless(json, "tint", g.tint, d.tint);
                 },
                 [&](const CurvesGrade& g) {
                   if (!g.curves.empty()) json["curves"] = toJson(g.curves);
                   if (!g.hueVsHue.empty()) json["hh"] = pointListToJson(g.hueVsHue);
                   if (!g.hueVsSat.empty()) json["hs"] = pointListToJson(g.hueVsSat);
                   if (!g.lumVsSat.empty()) json["ls"] = pointListToJson(g.lumVsSat);
                 },
                 [&](const HslGrade& g) {
                   if (!g.hsl.empty()) json["hsl"] = toJson(g.hsl);
                 },
                 [&](const ColorSpaceTransform& g) {
                   const ColorSpaceTransform d;
                   // Written even at its default, so the stored node names its camera log
                   // outright.
                   json["from"] = nameOf(g.from);
                   putUnless(json, "ev", g.exposure, d.exposure);
                   putUnless(json, "roll", g.rollOff, d.rollOff);
                 },
                 [&](const LutGrade& g) {
                   // The path alone is stored, not the parsed LUT, so a graph that was read back
                   // needs its LUTs attached again.
                   if (g.path) json["path"] = *g.path;
                   // The 1 must match the fallback used for "k" when a LUT node is read.
                   putUnless(json, "k", g.strength, 1);
                 },
                 [&](const PhotoMatchGrade& g) {
                   if (g.match) json["m"] = toJson(*g.match);
                 },
                 [&](const FilmLook& g) {
                   const FilmLook d;
                   json["stock"] = nameOf(g.stock);
                   putUnless(json, "k", g.strength, d.strength);
                   putUnless(json, "fade", g.fade, d.fade);
                   // A tint's hue is kept even while its saturation is 0, so a hue
                   // chosen before the amount survives a save.
                   if (g.shadowSat != 0 || g.shadowHue != d.shadowHue) {
                     // Hue and saturation go out as a pair, even if just one of them differs from
                     // its default.
                     json["sh"] = g.shadowHue;
                     json["ss"] = g.shadowSat;
                   }
                   if (g.highlightSat != 0 || g.highlightHue != d.highlightHue) {
                     json["hh"] = g.highlightHue;
                     json["hs"] = g.highlightSat;
                   }
                 },
                 [&](const GlowEffect& g) {
                   // The effects write their numbers without comparing them to the defaults, so
                   // later default changes do not alter these stored nodes.
                   json["th"] = g.threshold;
                   json["r"] = g.radius;
                   json["k"] = g.strength;
                 },
                 [&](const HalationEffect& g) {
                   json["th"] = g.threshold;
                   json["r"] = g.radius;
                   json["k"] = g.strength;
                   json["hue"] = g.hue;
                 },
                 [&](const GrainEffect& g) {
                   json["k"] = g.strength;
                   json["size"] = g.size;
                 },
                 [&](const BlurEffect& g) { json["r"] = g.radius; },
                 [&](const SharpenEffect& g) { json["k"] = g.strength; },
                 [&](const DenoiseEffect& g) {
                   json["k"] = g.strength;
                   // Just the false is written; a missing key reads as the struct's default.
                   if (!g.temporal) json["temp"] = false;
                 },
             },
             op);
}

double num(const Json& json, const char* key, double fallback) {
  return readOr<double>(json, key, fallback);
}

// Mirror of writeParameters, with the same keys and fallbacks. The structs are filled by position,
// so the values must stay in field order: swapping two numbers would still compile and silently
// mix up parameters. Keys the kind does not know are ignored.
GradeOperation readParameters(GradeNodeKind kind, const Json& j) {
  using K = GradeNodeKind;
  switch (kind) {
    case K::primary: {
      const PrimaryGrade d;
      return PrimaryGrade{colorTripleFromJson(detail::valueOrNull(j, "lift")),
                          colorTripleFromJson(detail::valueOrNull(j, "gamma")),
                          colorTripleFromJson(detail::valueOrNull(j, "gain")),
                          num(j, "ev", d.exposure),
                          num(j, "ct", d.contrast),
                          num(j, "pv", d.pivot),
                          num(j, "sat", d.saturation),
                          num(j, "temp", d.temperature),
                          num(j, "tint", d.tint)};
    }
    case K::curves:
      return CurvesGrade{toneCurvesFromJson(detail::valueOrNull(j, "curves")),
                         readPointList(detail::valueOrNull(j, "hh")),
                         readPointList(detail::valueOrNull(j, "hs")),
                         readPointList(detail::valueOrNull(j, "ls"))};
    case K::hsl:
      return HslGrade{hslShiftsFromJson(detail::valueOrNull(j, "hsl"))};
    case K::cst: {
      const ColorSpaceTransform d;
      return ColorSpaceTransform{readEnumOr(j, "from", cameraLogNames(), d.from),
                                 num(j, "ev", d.exposure), num(j, "roll", d.rollOff)};
    }
    case K::lut:
      // The LUT pointer starts null; withLoadedLuts supplies it from the path.
      return LutGrade{readOptional<std::string>(j, "path"), num(j, "k", 1), nullptr};
    case K::match:
      return PhotoMatchGrade{photoMatchFromJson(detail::valueOrNull(j, "m"))};
    case K::film: {
      const FilmLook d;
      // The stock is stored by name, so reordering the enum does not change saved graphs.
      return FilmLook{readEnumOr(j, "stock", filmStockNames(), d.stock),
                      num(j, "k", d.strength),
                      num(j, "fade", d.fade),
                      num(j, "sh", d.shadowHue),
                      num(j, "ss", d.shadowSat),
                      num(j, "hh", d.highlightHue),
                      num(j, "hs", d.highlightSat)};
    }
    case K::glow: {
      const GlowEffect d;
      return GlowEffect{num(j, "th", d.threshold), num(j, "r", d.radius), num(j, "k", d.strength)};
    }
    case K::halation: {
      const HalationEffect d;
      return HalationEffect{num(j, "th", d.threshold), num(j, "r", d.radius),
                            num(j, "k", d.strength), num(j, "hue", d.hue)};
    }
    case K::grain: {
      const GrainEffect d;
      return GrainEffect{num(j, "k", d.strength), num(j, "size", d.size)};
    }
    case K::blur:
      return BlurEffect{num(j, "r", BlurEffect{}.radius)};
    case K::sharpen:
      return SharpenEffect{num(j, "k", SharpenEffect{}.strength)};
    case K::denoise: {
      const DenoiseEffect d;
      return DenoiseEffect{num(j, "k", d.strength), readOr<bool>(j, "temp", d.temporal)};
    }
  }
  // Reached only by a kind outside the enum, as the cases above return.
  return PrimaryGrade{};
}

}  // namespace

// Casts the variant's position, so GradeNodeKind must list the kinds in the order of the
// GradeOperation alternatives. A type added in the middle of one and not the other would shift the
// kinds after it.
GradeNodeKind kindOf(const GradeOperation& op) { return static_cast<GradeNodeKind>(op.index()); }

std::string_view kindKey(const GradeOperation& op) { return nameOf(kindOf(op)); }

// With an empty object each parameter falls back to its default, so reset nodes and nodes read
// without parameters start from the same values.
GradeOperation defaultOperation(GradeNodeKind kind) { return readParameters(kind, Json::object()); }

// Relies on enum order: kinds that work on one pixel alone stand before glow, and the effects from
// glow onwards. A new kind must be put on the right side.
bool isPerPixel(GradeNodeKind kind) { return kind < GradeNodeKind::glow; }

bool isPerPixel(const GradeOperation& op) { return isPerPixel(kindOf(op)); }

bool isNeutral(const GradeOperation& op) {
  // Overload resolution picks the neutral function for the held type, so a new operation needs one
  // of its own.
  return std::visit([](const auto& g) { return neutral(g); }, op);
}

Json toJson(const GradeOperation& op) {
  Json json = Json::object();
  json["t"] = kindKey(op);
  // Adds to the same object as the kind, so no parameter may use the key "t".
  writeParameters(json, op);
  return json;
}

std::optional<GradeOperation> gradeOperationFromJson(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto kindName = json.find("t");
  if (kindName == json.end() || !kindName->is_string()) return std::nullopt;
  const auto kind = enumFromName(gradeNodeKindNames(), kindName->get_ref<const std::string&>());
  // An unknown kind gives nothing instead of a default, and gradeNodeFromJson then drops the node.
  if (!kind) return std::nullopt;
  return readParameters(*kind, json);
}

}  // namespace tandrel
