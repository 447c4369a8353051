#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tandrel {

// What the colour studio grades.
enum class ColorTarget { clip, timeline };
// The kinds of grade operations; the stored kind key is the value name.
enum class GradeNodeKind {
  primary,
  curves,
  hsl,
  cst,
  lut,
  match,
  film,
  glow,
  halation,
  grain,
  blur,
  sharpen,
  denoise
};
enum class CurveChannel { master, red, green, blue };
enum class HueRange { red, orange, yellow, green, cyan, blue, purple, magenta };
enum class CameraLog { slog3, vlog, clog, appleLog, logc3 };
enum class FilmStock { print2383, eterna, bleachBypass, tealOrange, mono };
enum class BuiltInLook { warm, cool, punchy, tealOrange, kodak, moody, cleanSkin, bwFilm };
// The quick look of a segment's basic adjustments.
enum class FilterPreset {
  none,
  cinematic,
  warm,
  cool,
  vintage,
  vivid,
  faded,
  mono,
  tealOrange,
  dramatic
};
// Shape of a power window or of an overlay's shape mask.
enum class MaskShape { rect, ellipse, line };

// The tables of stored value names, in value order (see EnumNames in
// core/json_read.h).
std::span<const std::pair<ColorTarget, std::string_view>> colorTargetNames();
std::span<const std::pair<GradeNodeKind, std::string_view>> gradeNodeKindNames();
std::span<const std::pair<CurveChannel, std::string_view>> curveChannelNames();
std::span<const std::pair<HueRange, std::string_view>> hueRangeNames();
std::span<const std::pair<CameraLog, std::string_view>> cameraLogNames();
std::span<const std::pair<FilmStock, std::string_view>> filmStockNames();
std::span<const std::pair<BuiltInLook, std::string_view>> builtInLookNames();
std::span<const std::pair<FilterPreset, std::string_view>> filterPresetNames();
std::span<const std::pair<MaskShape, std::string_view>> maskShapeNames();

std::string_view nameOf(ColorTarget value);
std::string_view nameOf(GradeNodeKind value);
std::string_view nameOf(CurveChannel value);
std::string_view nameOf(HueRange value);
std::string_view nameOf(CameraLog value);
std::string_view nameOf(FilmStock value);
std::string_view nameOf(BuiltInLook value);
std::string_view nameOf(FilterPreset value);
std::string_view nameOf(MaskShape value);

// The text form "Type.value", also the key of the localized label.
std::string textOf(ColorTarget value);
std::string textOf(GradeNodeKind value);
std::string textOf(CurveChannel value);
std::string textOf(HueRange value);
std::string textOf(CameraLog value);
std::string textOf(FilmStock value);
std::string textOf(BuiltInLook value);
std::string textOf(FilterPreset value);
std::string textOf(MaskShape value);

// Display texts used when the localized label table has no entry.
std::string_view defaultLabelOf(HueRange value);
std::string_view defaultLabelOf(CameraLog value);
std::string_view defaultLabelOf(FilterPreset value);

// Centre hue of a range, degrees.
double centreHueOf(HueRange value);

// The numbers a filter preset applies to a segment's picture.
struct FilterPresetNumbers {
  double contrast = 1;
  double brightness = 0;
  double saturation = 1;
  double redGain = 1;
  double greenGain = 1;
  double blueGain = 1;
};
FilterPresetNumbers numbersOf(FilterPreset value);

}  // namespace tandrel
