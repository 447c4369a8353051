#pragma once

#include <string_view>

#include "core/json_read.h"

namespace tandrel {

// What a track holds: video clips and images (video), images (sticker), text
// overlays (text), audio clips (audio), effect clips (effect).
enum class TrackKind { video, sticker, text, audio, effect };

// How a main-sequence segment joins the one before it; cut is no transition.
enum class TransitionType {
  cut,
  fade,
  dissolve,
  fadeBlack,
  fadeWhite,
  slideLeft,
  slideRight,
  slideUp,
  slideDown,
  smoothLeft,
  smoothUp,
  wipeLeft,
  wipeUp,
  circleOpen,
  circleClose,
  radial,
  pixelize,
  hBlur,
  squeeze,
  zoomIn
};

// How the preview draws a transition; not stored.
enum class TransitionShape {
  mix,
  throughColor,
  horizontal,
  vertical,
  circle,
  sweep,
  slide,
  squeeze,
  zoom
};

enum class EasePreset { linear, easeIn, easeOut, easeInOut, custom };

enum class OverlayBlend {
  normal,
  screen,
  multiply,
  overlay,
  darken,
  lighten,
  add,
  softLight,
  hardLight,
  difference,
  colorDodge,
  colorBurn
};

enum class SegmentType { hook, clip };

enum class EffectType {
  shake,
  zoomPulse,
  flash,
  blur,
  glitch,
  rgbSplit,
  vignette,
  filmGrain,
  blackWhite,
  mirror,
  sepia,
  invert,
  posterize,
  pixelate,
  vhs,
  strobe,
  zoomIn,
  fisheye,
  sketch,
  letterbox
};

enum class AudioRole { music, sfx, voiceOver };

// Entry and exit animation of overlay videos and images.
enum class OverlayAnimation { none, fade, pop, slide };
// Repeating motion of a text overlay.
enum class TextLoop { none, pulse, wiggle };

// How the 9:16 canvas around the picture is filled.
enum class CanvasFill { color, blur, image };

// How a clip is fitted to the vertical canvas.
enum class ReframeMode { center, manual, fitBlur, fitBlack, autoFace, autoFaceMulti };

// Speed-ramp presets of a segment.
enum class SpeedCurve { none, montage, hero, bullet, flashIn, flashOut };

// Stored value names, in declaration order (for the readers of core/json_read.h).
EnumNames<TrackKind> enumNames(TrackKind);
EnumNames<TransitionType> enumNames(TransitionType);
EnumNames<EasePreset> enumNames(EasePreset);
EnumNames<OverlayBlend> enumNames(OverlayBlend);
EnumNames<SegmentType> enumNames(SegmentType);
EnumNames<EffectType> enumNames(EffectType);
EnumNames<AudioRole> enumNames(AudioRole);
EnumNames<OverlayAnimation> enumNames(OverlayAnimation);
EnumNames<TextLoop> enumNames(TextLoop);
EnumNames<CanvasFill> enumNames(CanvasFill);
EnumNames<ReframeMode> enumNames(ReframeMode);
EnumNames<SpeedCurve> enumNames(SpeedCurve);

// The stored name of a value of any enumeration above.
template <class E>
std::string_view nameOf(E value) requires requires {
  enumNames(value);
}
{ return enumName(enumNames(value), value); }

// Built-in labels, shown when the interface language has no label.
std::string_view builtInLabel(TrackKind kind);
std::string_view builtInLabel(TransitionType type);
std::string_view builtInLabel(OverlayBlend blend);
std::string_view builtInLabel(AudioRole role);
std::string_view builtInLabel(EffectType type);
std::string_view builtInLabel(SpeedCurve curve);

// FFmpeg's "xfade" transition of a type; empty for cut.
std::string_view xfadeName(TransitionType type);
// FFmpeg's "blend" mode of a blend; empty for normal.
std::string_view ffmpegBlendMode(OverlayBlend blend);
// The short key an easing preset is stored under ("lin", "in", "out", "io", "cb").
std::string_view storedKey(EasePreset preset);

}  // namespace tandrel
