#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "color/color_enums.h"
#include "color/color_values.h"
#include "color/photo_match.h"
#include "color/rgb.h"
#include "core/json_fwd.h"

namespace tandrel {

struct Lut3D;

// The seven per-pixel kinds (bakeable into a 3D LUT).
struct PrimaryGrade {
  ColorTriple lift;
  ColorTriple gamma;
  ColorTriple gain;
  double exposure = 0;
  double contrast = 1;
  double pivot = 0.435;
  double saturation = 1;
  double temperature = 0;
  double tint = 0;

  Rgb apply(const Rgb& c) const;
  bool operator==(const PrimaryGrade&) const = default;
};

struct CurvesGrade {
  ToneCurves curves;
  CurvePoints hueVsHue;  // neutral at y 0.5
  CurvePoints hueVsSat;
  CurvePoints lumVsSat;

  Rgb apply(const Rgb& c) const;
  bool operator==(const CurvesGrade&) const = default;
};

struct HslGrade {
  HslShifts hsl;

  Rgb apply(const Rgb& c) const;
  bool operator==(const HslGrade&) const = default;
};

struct ColorSpaceTransform {
  CameraLog from = CameraLog::slog3;
  double exposure = 0;
  double rollOff = 0.8;  // highlight roll-off

  Rgb apply(const Rgb& c) const;
  bool operator==(const ColorSpaceTransform&) const = default;
};

struct LutGrade {
  std::optional<std::string> path;
  double strength = 1;
  // The loaded table; run-time only, never stored.
  std::shared_ptr<const Lut3D> lut;

  Rgb apply(const Rgb& c) const;
  bool operator==(const LutGrade&) const = default;
};

struct PhotoMatchGrade {
  std::optional<PhotoMatch> match;

  Rgb apply(const Rgb& c) const;
  bool operator==(const PhotoMatchGrade&) const = default;
};

struct FilmLook {
  FilmStock stock = FilmStock::print2383;
  double strength = 1;
  double fade = 0;
  double shadowHue = 200;  // degrees
  double shadowSat = 0;
  double highlightHue = 35;  // degrees
  double highlightSat = 0;

  Rgb apply(const Rgb& c) const;
  bool operator==(const FilmLook&) const = default;
};

// The six effect kinds look at neighbouring pixels or time: never baked.
struct GlowEffect {
  double threshold = 0.7;
  double radius = 0.02;
  double strength = 0.5;
  bool operator==(const GlowEffect&) const = default;
};

struct HalationEffect {
  double threshold = 0.75;
  double radius = 0.012;
  double strength = 0.5;
  double hue = 12;  // degrees
  bool operator==(const HalationEffect&) const = default;
};

struct GrainEffect {
  double strength = 0.25;
  double size = 1;
  bool operator==(const GrainEffect&) const = default;
};

struct BlurEffect {
  double radius = 0.004;
  bool operator==(const BlurEffect&) const = default;
};

struct SharpenEffect {
  double strength = 0.5;
  bool operator==(const SharpenEffect&) const = default;
};

struct DenoiseEffect {
  double strength = 0.4;
  bool temporal = true;
  bool operator==(const DenoiseEffect&) const = default;
};

// What a grade node does. The alternatives are in GradeNodeKind order, so the
// index is the kind.
using GradeOperation = std::variant<PrimaryGrade, CurvesGrade, HslGrade, ColorSpaceTransform,
                                    LutGrade, PhotoMatchGrade, FilmLook, GlowEffect, HalationEffect,
                                    GrainEffect, BlurEffect, SharpenEffect, DenoiseEffect>;

GradeNodeKind kindOf(const GradeOperation& op);
std::string_view kindKey(const GradeOperation& op);
// A new operation of the kind with its default fields.
GradeOperation defaultOperation(GradeNodeKind kind);
bool isPerPixel(GradeNodeKind kind);
bool isPerPixel(const GradeOperation& op);
// True when the operation cannot change a picture; a NaN never counts as neutral.
bool isNeutral(const GradeOperation& op);

// {"t": kind key, then the kind's parameters, defaults left out}.
Json toJson(const GradeOperation& op);
// The colour through a per-pixel operation; an effect kind leaves it as it is.
Rgb applyGradeOperation(const GradeOperation& op, const Rgb& c);

// Nothing for a value that is not an object or an unknown "t"; a parameter of
// another type throws JsonReadError.
std::optional<GradeOperation> gradeOperationFromJson(const Json& json);

}  // namespace tandrel
