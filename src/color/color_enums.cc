/*
 * Holds the fixed texts and numbers belonging to the colour enums and the functions that look them
 * up. Names travel in one direction: a table of value and text pairs feeds nameOf(), and textOf()
 * builds on nameOf(). Labels, hue centres and preset numbers work differently, being picked by the
 * enumerator's integer value, so their arrays must follow the declaration order in the header. The
 * tables are compile-time constants, so nothing has to be set up before the first call.
 */
#include "color/color_enums.h"

#include <array>
#include <cstddef>

#include "core/enum_text.h"
#include "core/json_read.h"

namespace tandrel {

namespace {

// The texts in this and the following name tables are the stored form of the values, so rewording
// one changes what is written and what can be read back.
constexpr std::pair<ColorTarget, std::string_view> kColorTargetNames[] = {
    {ColorTarget::clip, "clip"}, {ColorTarget::timeline, "timeline"}};
constexpr std::pair<GradeNodeKind, std::string_view> kGradeNodeKindNames[] = {
    {GradeNodeKind::primary, "primary"},   {GradeNodeKind::curves, "curves"},
    {GradeNodeKind::hsl, "hsl"},           {GradeNodeKind::cst, "cst"},
    {GradeNodeKind::lut, "lut"},           {GradeNodeKind::match, "match"},
    {GradeNodeKind::film, "film"},         {GradeNodeKind::glow, "glow"},
    {GradeNodeKind::halation, "halation"}, {GradeNodeKind::grain, "grain"},
    {GradeNodeKind::blur, "blur"},         {GradeNodeKind::sharpen, "sharpen"},
    {GradeNodeKind::denoise, "denoise"}};
constexpr std::pair<CurveChannel, std::string_view> kCurveChannelNames[] = {
    {CurveChannel::master, "master"},
    {CurveChannel::red, "red"},
    {CurveChannel::green, "green"},
    {CurveChannel::blue, "blue"}};
// A further hue range needs an entry here and in both kHueRangeLabels and kHueRangeCentres.
constexpr std::pair<HueRange, std::string_view> kHueRangeNames[] = {
    {HueRange::red, "red"},       {HueRange::orange, "orange"},  {HueRange::yellow, "yellow"},
    {HueRange::green, "green"},   {HueRange::cyan, "cyan"},      {HueRange::blue, "blue"},
    {HueRange::purple, "purple"}, {HueRange::magenta, "magenta"}};
constexpr std::pair<CameraLog, std::string_view> kCameraLogNames[] = {
    {CameraLog::slog3, "slog3"},
    {CameraLog::vlog, "vlog"},
    {CameraLog::clog, "clog"},
    {CameraLog::appleLog, "appleLog"},
    {CameraLog::logc3, "logc3"}};
constexpr std::pair<FilmStock, std::string_view> kFilmStockNames[] = {
    {FilmStock::print2383, "print2383"},
    {FilmStock::eterna, "eterna"},
    {FilmStock::bleachBypass, "bleachBypass"},
    {FilmStock::tealOrange, "tealOrange"},
    {FilmStock::mono, "mono"}};
// Some texts recur in other tables: "tealOrange" is also a film stock and a filter preset, and
// "warm" and "cool" are also presets. A name therefore identifies a value only together with its
// enum type.
constexpr std::pair<BuiltInLook, std::string_view> kBuiltInLookNames[] = {
    {BuiltInLook::warm, "warm"},           {BuiltInLook::cool, "cool"},
    {BuiltInLook::punchy, "punchy"},       {BuiltInLook::tealOrange, "tealOrange"},
    {BuiltInLook::kodak, "kodak"},         {BuiltInLook::moody, "moody"},
    {BuiltInLook::cleanSkin, "cleanSkin"}, {BuiltInLook::bwFilm, "bwFilm"}};
constexpr std::pair<FilterPreset, std::string_view> kFilterPresetNames[] = {
    {FilterPreset::none, "none"},
    {FilterPreset::cinematic, "cinematic"},
    {FilterPreset::warm, "warm"},
    {FilterPreset::cool, "cool"},
    {FilterPreset::vintage, "vintage"},
    {FilterPreset::vivid, "vivid"},
    {FilterPreset::faded, "faded"},
    {FilterPreset::mono, "mono"},
    {FilterPreset::tealOrange, "tealOrange"},
    {FilterPreset::dramatic, "dramatic"}};
constexpr std::pair<MaskShape, std::string_view> kMaskShapeNames[] = {
    {MaskShape::rect, "rect"}, {MaskShape::ellipse, "ellipse"}, {MaskShape::line, "line"}};

// Found by position: HueRange::green has the value 3 and gets "Hijau". An entry missing at the end
// would still compile and leave an empty label.
constexpr std::array<std::string_view, 8> kHueRangeLabels = {
    "Merah", "Oranye", "Kuning", "Hijau", "Cyan", "Biru", "Ungu", "Magenta"};
// Degrees, unevenly spaced. The widest gap between neighbours is 60, so every hue lies within 30
// degrees of some centre and thus inside the 45 degree window of applyHslRanges().
constexpr std::array<double, 8> kHueRangeCentres = {0, 30, 60, 120, 180, 240, 275, 315};
constexpr std::array<std::string_view, 5> kCameraLogLabels = {
    "Sony S-Log3", "Panasonic V-Log", "Canon Log", "Apple Log", "ARRI LogC3"};

// Label and numbers share a row, so one index serves both lookups and they cannot drift apart.
struct FilterPresetRow {
  std::string_view label;
  FilterPresetNumbers numbers;
};
// Rows follow FilterPreset, and the numbers follow the fields of FilterPresetNumbers: contrast,
// brightness, saturation, then red, green and blue gain. The second row, cinematic, thus has
// contrast 1.15, brightness -0.03, saturation 0.85 and gains 1, 0.98 and 1.06. The first row
// equals the struct's defaults, and mono removes colour through its saturation of 0.
constexpr std::array<FilterPresetRow, 10> kFilterPresets = {{
    {"Asli", {1, 0, 1, 1, 1, 1}},
    {"Sinematik", {1.15, -0.03, 0.85, 1, 0.98, 1.06}},
    {"Hangat", {1.05, 0.02, 1.1, 1.1, 1, 0.88}},
    {"Dingin", {1.05, 0, 0.95, 0.9, 1, 1.12}},
    {"Vintage", {0.9, 0.04, 0.75, 1.08, 1, 0.85}},
    {"Cerah", {1.12, 0.02, 1.35, 1, 1, 1}},
    {"Pudar", {0.8, 0.06, 0.8, 1, 1, 1}},
    {"Hitam putih", {1.1, 0, 0, 1, 1, 1}},
    {"Teal & oranye", {1.1, 0, 1.1, 1.08, 0.98, 0.95}},
    {"Dramatis", {1.35, -0.05, 0.9, 1, 1, 1}},
}};

}  // namespace

// These return views of the static tables, not copies, so the results stay valid for the whole run
// of the program.
EnumNames<ColorTarget> colorTargetNames() { return kColorTargetNames; }
EnumNames<GradeNodeKind> gradeNodeKindNames() { return kGradeNodeKindNames; }
EnumNames<CurveChannel> curveChannelNames() { return kCurveChannelNames; }
EnumNames<HueRange> hueRangeNames() { return kHueRangeNames; }
EnumNames<CameraLog> cameraLogNames() { return kCameraLogNames; }
EnumNames<FilmStock> filmStockNames() { return kFilmStockNames; }
EnumNames<BuiltInLook> builtInLookNames() { return kBuiltInLookNames; }
EnumNames<FilterPreset> filterPresetNames() { return kFilterPresetNames; }
EnumNames<MaskShape> maskShapeNames() { return kMaskShapeNames; }

// The lookup goes through the pair table, not by position, so the table is the one place that ties
// a value to its name.
std::string_view nameOf(ColorTarget value) { return enumName(colorTargetNames(), value); }
std::string_view nameOf(GradeNodeKind value) { return enumName(gradeNodeKindNames(), value); }
std::string_view nameOf(CurveChannel value) { return enumName(curveChannelNames(), value); }
std::string_view nameOf(HueRange value) { return enumName(hueRangeNames(), value); }
std::string_view nameOf(CameraLog value) { return enumName(cameraLogNames(), value); }
std::string_view nameOf(FilmStock value) { return enumName(filmStockNames(), value); }
std::string_view nameOf(BuiltInLook value) { return enumName(builtInLookNames(), value); }
std::string_view nameOf(FilterPreset value) { return enumName(filterPresetNames(), value); }
std::string_view nameOf(MaskShape value) { return enumName(maskShapeNames(), value); }

// The type name is spelled out by hand and is part of the label key, as in "HueRange.red".
// Renaming an enum in the code does not change it, and altering the literal would miss the
// existing localized labels.
std::string textOf(ColorTarget value) { return enumText("ColorTarget", nameOf(value)); }
std::string textOf(GradeNodeKind value) { return enumText("GradeNodeKind", nameOf(value)); }
std::string textOf(CurveChannel value) { return enumText("CurveChannel", nameOf(value)); }
std::string textOf(HueRange value) { return enumText("HueRange", nameOf(value)); }
std::string textOf(CameraLog value) { return enumText("CameraLog", nameOf(value)); }
std::string textOf(FilmStock value) { return enumText("FilmStock", nameOf(value)); }
std::string textOf(BuiltInLook value) { return enumText("BuiltInLook", nameOf(value)); }
std::string textOf(FilterPreset value) { return enumText("FilterPreset", nameOf(value)); }
std::string textOf(MaskShape value) { return enumText("MaskShape", nameOf(value)); }

// The value indexes the array directly with no range check, so it must be a declared enumerator
// and not an arbitrary integer cast to the type. The same holds for the lookups below.
std::string_view defaultLabelOf(HueRange value) { return kHueRangeLabels[std::size_t(value)]; }
std::string_view defaultLabelOf(CameraLog value) { return kCameraLogLabels[std::size_t(value)]; }
std::string_view defaultLabelOf(FilterPreset value) {
  return kFilterPresets[std::size_t(value)].label;
}

// Purple, for example, has the value 6 and gives 275.
double centreHueOf(HueRange value) { return kHueRangeCentres[std::size_t(value)]; }

// Returns a copy, so a caller can alter the numbers without touching the preset table.
FilterPresetNumbers numbersOf(FilterPreset value) {
  return kFilterPresets[std::size_t(value)].numbers;
}

}  // namespace tandrel
