/*
 * Maps the timeline enumerations to strings: the names they are stored under, labels for the
 * interface, and the names FFmpeg filters take. The stored names are tables of value and name
 * pairs handed out by the enumNames overloads, on which nameOf in the header builds. The other
 * lookups use plain string arrays, indexed by the number of the value through byValue. All the
 * data is constant, so calls may come in any order and share no changing state. Reordering or
 * extending an enumeration means changing every table for it in step.
 */
#include "timeline/timeline_enums.h"

#include <array>
#include <utility>

namespace tandrel {

namespace {

// Each row pairs a value with its stored name, and N is written out by hand. Too many rows fail to
// compile, but too few leave the remaining rows as the first enumerator with an empty name, so N
// and the rows have to grow together with the enumeration.
template <class E, std::size_t N>
using NameTable = std::array<std::pair<E, std::string_view>, N>;

// Looks a value up in a table indexed by declaration order.
template <class T, std::size_t N, class E>
T byValue(const std::array<T, N>& table, E value) {
  // The enumerators carry no explicit numbers and so count from 0: AudioRole::sfx is 1 and picks
  // the second entry. operator[] does not check the range, so the value must be a declared
  // enumerator and the table must have an entry for each one.
  return table[static_cast<std::size_t>(value)];
}

// Rows follow the declaration order, as the header promises for enumNames. These strings are the
// stored form, so changing one would keep values saved under the old name from matching.
constexpr NameTable<TrackKind, 5> kTrackKindNames{{{TrackKind::video, "video"},
                                                   {TrackKind::sticker, "sticker"},
                                                   {TrackKind::text, "text"},
                                                   {TrackKind::audio, "audio"},
                                                   {TrackKind::effect, "effect"}}};

// The names keep the camel case of the enumerators and are not the ones FFmpeg takes: fadeBlack is
// stored as "fadeBlack", while xfadeName gives "fadeblack".
constexpr NameTable<TransitionType, 20> kTransitionTypeNames{
    {{TransitionType::cut, "cut"},
     {TransitionType::fade, "fade"},
     {TransitionType::dissolve, "dissolve"},
     {TransitionType::fadeBlack, "fadeBlack"},
     {TransitionType::fadeWhite, "fadeWhite"},
     {TransitionType::slideLeft, "slideLeft"},
     {TransitionType::slideRight, "slideRight"},
     {TransitionType::slideUp, "slideUp"},
     {TransitionType::slideDown, "slideDown"},
     {TransitionType::smoothLeft, "smoothLeft"},
     {TransitionType::smoothUp, "smoothUp"},
     {TransitionType::wipeLeft, "wipeLeft"},
     {TransitionType::wipeUp, "wipeUp"},
     {TransitionType::circleOpen, "circleOpen"},
     {TransitionType::circleClose, "circleClose"},
     {TransitionType::radial, "radial"},
     {TransitionType::pixelize, "pixelize"},
     {TransitionType::hBlur, "hBlur"},
     {TransitionType::squeeze, "squeeze"},
     {TransitionType::zoomIn, "zoomIn"}}};

// These are the long names. storedKey holds a second, shorter set for the same presets, so
// easeInOut is "easeInOut" here and "io" there; a reader has to know which of the two it was
// given.
constexpr NameTable<EasePreset, 5> kEasePresetNames{{{EasePreset::linear, "linear"},
                                                     {EasePreset::easeIn, "easeIn"},
                                                     {EasePreset::easeOut, "easeOut"},
                                                     {EasePreset::easeInOut, "easeInOut"},
                                                     {EasePreset::custom, "custom"}}};

// Stored names and FFmpeg modes part ways for some blends: add is "add" here but "addition" in
// ffmpegBlendMode, and colorDodge becomes "dodge".
constexpr NameTable<OverlayBlend, 12> kOverlayBlendNames{{{OverlayBlend::normal, "normal"},
                                                          {OverlayBlend::screen, "screen"},
                                                          {OverlayBlend::multiply, "multiply"},
                                                          {OverlayBlend::overlay, "overlay"},
                                                          {OverlayBlend::darken, "darken"},
                                                          {OverlayBlend::lighten, "lighten"},
                                                          {OverlayBlend::add, "add"},
                                                          {OverlayBlend::softLight, "softLight"},
                                                          {OverlayBlend::hardLight, "hardLight"},
                                                          {OverlayBlend::difference, "difference"},
                                                          {OverlayBlend::colorDodge, "colorDodge"},
                                                          {OverlayBlend::colorBurn, "colorBurn"}}};

constexpr NameTable<SegmentType, 2> kSegmentTypeNames{
    {{SegmentType::hook, "hook"}, {SegmentType::clip, "clip"}}};

// Names are unique only within one enumeration. "zoomIn" is also a transition and "blur" also a
// canvas fill, so a stored string can be resolved only when the enumeration is known.
constexpr NameTable<EffectType, 20> kEffectTypeNames{{{EffectType::shake, "shake"},
                                                      {EffectType::zoomPulse, "zoomPulse"},
                                                      {EffectType::flash, "flash"},
                                                      {EffectType::blur, "blur"},
                                                      {EffectType::glitch, "glitch"},
                                                      {EffectType::rgbSplit, "rgbSplit"},
                                                      {EffectType::vignette, "vignette"},
                                                      {EffectType::filmGrain, "filmGrain"},
                                                      {EffectType::blackWhite, "blackWhite"},
                                                      {EffectType::mirror, "mirror"},
                                                      {EffectType::sepia, "sepia"},
                                                      {EffectType::invert, "invert"},
                                                      {EffectType::posterize, "posterize"},
                                                      {EffectType::pixelate, "pixelate"},
                                                      {EffectType::vhs, "vhs"},
                                                      {EffectType::strobe, "strobe"},
                                                      {EffectType::zoomIn, "zoomIn"},
                                                      {EffectType::fisheye, "fisheye"},
                                                      {EffectType::sketch, "sketch"},
                                                      {EffectType::letterbox, "letterbox"}}};

constexpr NameTable<AudioRole, 3> kAudioRoleNames{
    {{AudioRole::music, "music"}, {AudioRole::sfx, "sfx"}, {AudioRole::voiceOver, "voiceOver"}}};

constexpr NameTable<OverlayAnimation, 4> kOverlayAnimationNames{
    {{OverlayAnimation::none, "none"},
     {OverlayAnimation::fade, "fade"},
     {OverlayAnimation::pop, "pop"},
     {OverlayAnimation::slide, "slide"}}};

constexpr NameTable<TextLoop, 3> kTextLoopNames{
    {{TextLoop::none, "none"}, {TextLoop::pulse, "pulse"}, {TextLoop::wiggle, "wiggle"}}};

constexpr NameTable<CanvasFill, 3> kCanvasFillNames{
    {{CanvasFill::color, "color"}, {CanvasFill::blur, "blur"}, {CanvasFill::image, "image"}}};

constexpr NameTable<ReframeMode, 6> kReframeModeNames{
    {{ReframeMode::center, "center"},
     {ReframeMode::manual, "manual"},
     {ReframeMode::fitBlur, "fitBlur"},
     {ReframeMode::fitBlack, "fitBlack"},
     {ReframeMode::autoFace, "autoFace"},
     {ReframeMode::autoFaceMulti, "autoFaceMulti"}}};

// "none" is a real stored value here, as it is for OverlayAnimation and TextLoop, and not the same
// as an empty name.
constexpr NameTable<SpeedCurve, 6> kSpeedCurveNames{{{SpeedCurve::none, "none"},
                                                     {SpeedCurve::montage, "montage"},
                                                     {SpeedCurve::hero, "hero"},
                                                     {SpeedCurve::bullet, "bullet"},
                                                     {SpeedCurve::flashIn, "flashIn"},
                                                     {SpeedCurve::flashOut, "flashOut"}}};

}  // namespace

// In this and the following overloads the argument is unnamed because only its type matters: it
// selects the table, and any value of the enumeration gives the same result. The tables have
// static storage, so they outlive every caller.
EnumNames<TrackKind> enumNames(TrackKind) { return kTrackKindNames; }
EnumNames<TransitionType> enumNames(TransitionType) { return kTransitionTypeNames; }
EnumNames<EasePreset> enumNames(EasePreset) { return kEasePresetNames; }
EnumNames<OverlayBlend> enumNames(OverlayBlend) { return kOverlayBlendNames; }
EnumNames<SegmentType> enumNames(SegmentType) { return kSegmentTypeNames; }
EnumNames<EffectType> enumNames(EffectType) { return kEffectTypeNames; }
EnumNames<AudioRole> enumNames(AudioRole) { return kAudioRoleNames; }
EnumNames<OverlayAnimation> enumNames(OverlayAnimation) { return kOverlayAnimationNames; }
EnumNames<TextLoop> enumNames(TextLoop) { return kTextLoopNames; }
EnumNames<CanvasFill> enumNames(CanvasFill) { return kCanvasFillNames; }
EnumNames<ReframeMode> enumNames(ReframeMode) { return kReframeModeNames; }
EnumNames<SpeedCurve> enumNames(SpeedCurve) { return kSpeedCurveNames; }

std::string_view builtInLabel(TrackKind kind) {
  // The array is built at compile time and its views point at string literals, so the returned
  // view stays valid for the whole run. The same holds for the lookups below.
  static constexpr std::array<std::string_view, 5> labels{"Video", "Stiker", "Teks", "Audio",
                                                          "Efek"};
  return byValue(labels, kind);
}

std::string_view builtInLabel(TransitionType type) {
  // The position alone ties a label to its type, without a name beside it to check against.
  // Counting from 0, wipeUp is 12 and gives "Wipe atas"; a label inserted in the middle would
  // shift all later ones.
  static constexpr std::array<std::string_view, 20> labels{
      "Cut",        "Fade",        "Dissolve",   "Fade hitam",  "Fade putih",
      "Slide kiri", "Slide kanan", "Slide atas", "Slide bawah", "Halus kiri",
      "Halus atas", "Wipe",        "Wipe atas",  "Lingkaran",   "Lingkaran tutup",
      "Radial",     "Piksel",      "Blur",       "Remas",       "Zoom"};
  return byValue(labels, type);
}

std::string_view builtInLabel(EffectType type) {
  // Laid out in rows of seven, so an entry is found by counting: letterbox is 19, the last one,
  // and gives "Bar sinema".
  static constexpr std::array<std::string_view, 20> labels{
      "Goncang",    "Zoom denyut", "Kilat",      "Blur",      "Glitch",  "RGB split",   "Vignette",
      "Film grain", "Hitam putih", "Cermin",     "Sepia",     "Negatif", "Posterisasi", "Piksel",
      "VHS",        "Strobo",      "Zoom masuk", "Mata ikan", "Sketsa",  "Bar sinema"};
  return byValue(labels, type);
}

std::string_view builtInLabel(OverlayBlend blend) {
  static constexpr std::array<std::string_view, 12> labels{
      "Normal", "Layar",         "Perkalian",    "Overlay", "Gelapkan",    "Terangkan",
      "Tambah", "Cahaya lembut", "Cahaya keras", "Selisih", "Dodge warna", "Burn warna"};
  return byValue(labels, blend);
}

std::string_view builtInLabel(SpeedCurve curve) {
  // none still gets a visible label, "Konstan", unlike the empty string that the FFmpeg lookups
  // give for cut and normal.
  static constexpr std::array<std::string_view, 6> labels{
      "Konstan", "Montase", "Hero", "Bullet time", "Kilat masuk", "Kilat keluar"};
  return byValue(labels, curve);
}

std::string_view builtInLabel(AudioRole role) {
  static constexpr std::array<std::string_view, 3> labels{"Musik", "SFX", "Voice-over"};
  return byValue(labels, role);
}

std::string_view xfadeName(TransitionType type) {
  // Entry 0 is empty because cut has no xfade transition, so callers must test for an empty result
  // before building a filter from it. Most entries are the stored name in lower case, but squeeze
  // (18) becomes "squeezeh".
  static constexpr std::array<std::string_view, 20> names{
      "",          "fade",       "dissolve", "fadeblack",  "fadewhite",
      "slideleft", "slideright", "slideup",  "slidedown",  "smoothleft",
      "smoothup",  "wipeleft",   "wipeup",   "circleopen", "circleclose",
      "radial",    "pixelize",   "hblur",    "squeezeh",   "zoomin"};
  return byValue(names, type);
}

std::string_view ffmpegBlendMode(OverlayBlend blend) {
  // Entry 0 is empty for normal, which callers have to handle without a mode name. The others must
  // match FFmpeg's spelling exactly, for example colorBurn (11) as "burn".
  static constexpr std::array<std::string_view, 12> modes{
      "",         "screen",    "multiply",  "overlay",    "darken", "lighten",
      "addition", "softlight", "hardlight", "difference", "dodge",  "burn"};
  return byValue(modes, blend);
}

std::string_view storedKey(EasePreset preset) {
  // In declaration order, so custom (4) is stored as "cb". The keys are part of the saved format
  // and must stay as they are for existing data.
  static constexpr std::array<std::string_view, 5> keys{"lin", "in", "out", "io", "cb"};
  return byValue(keys, preset);
}

}  // namespace tandrel
