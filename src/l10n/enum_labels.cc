/*
 * Turns an enumeration value, given as two strings, into display text by way of one constant
 * table. A row pairs the two names with a pointer to an AppLocalizations accessor, so the table
 * holds no label text itself and serves whatever language is current. A lookup walks the rows and,
 * on a match, calls the accessor on the object currentTexts() gives at that moment. No result is
 * kept between calls, so a lookup after a change of language asks the texts again. The code has no
 * mutable state of its own, and the table needs no set-up step.
 */
#include "l10n/enum_labels.h"

#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// One row of the table. The two names form the key together, because value names recur between
// enumerations: "fade" stands under OverlayAnimation, TextAnimation and TransitionType, with a
// different accessor for each. The struct is a plain aggregate filled by position, so its members
// must stay in the order used by the braced rows. The member types all allow constant
// initialisation, which is what lets kLabels be constexpr and spares it any initialisation order
// at start-up.
struct EnumLabel {
  // Views a string literal, which lives as long as the program, so the row owns nothing. The text
  // has no tie to a C++ type: renaming an enumeration leaves it as it was and the compiler reports
  // no mismatch, but a caller passing the new name would get no label.
  std::string_view enumName;
  // Holds an identifier such as "hBlur" or "r1440", not words meant for the screen. It has to be
  // unique only within one enumName. If the same pair were entered twice, the earlier row would
  // win and the later one would never be reached.
  std::string_view valueName;
  // Points to a const member function without parameters and is bound to no object, so one row
  // works for every language. Unlike the names, it is checked by the compiler: removing or
  // renaming an accessor breaks the build at its row. Whether the accessor belongs to the names
  // beside it is not checked, so pairing "blur" with effectTypeFlash would compile and show the
  // wrong text. The rows must hold a real accessor here, since the pointer is called without a
  // null test.
  const std::string& (AppLocalizations::*label)() const;
};

// By enumeration in alphabetical order, then by value.
constexpr EnumLabel kLabels[] = {
    // AudioRole
    {"AudioRole", "music", &AppLocalizations::audioRoleMusic},
    {"AudioRole", "sfx", &AppLocalizations::audioRoleSfx},
    {"AudioRole", "voiceOver", &AppLocalizations::audioRoleVoiceOver},
    // CaptionHighlight
    {"CaptionHighlight", "activeWord", &AppLocalizations::captionHighlightActiveWord},
    {"CaptionHighlight", "karaoke", &AppLocalizations::captionHighlightKaraoke},
    {"CaptionHighlight", "none", &AppLocalizations::captionHighlightNone},
    {"CaptionHighlight", "popWord", &AppLocalizations::captionHighlightPopWord},
    // CaptionPreset
    {"CaptionPreset", "boxed", &AppLocalizations::captionPresetBoxed},
    {"CaptionPreset", "clean", &AppLocalizations::captionPresetClean},
    {"CaptionPreset", "greenPop", &AppLocalizations::captionPresetGreenPop},
    {"CaptionPreset", "impact", &AppLocalizations::captionPresetImpact},
    {"CaptionPreset", "kervosh", &AppLocalizations::captionPresetKervosh},
    {"CaptionPreset", "minimal", &AppLocalizations::captionPresetMinimal},
    {"CaptionPreset", "neon", &AppLocalizations::captionPresetNeon},
    {"CaptionPreset", "pastel", &AppLocalizations::captionPresetPastel},
    {"CaptionPreset", "purple", &AppLocalizations::captionPresetPurple},
    {"CaptionPreset", "yellowBox", &AppLocalizations::captionPresetYellowBox},
    // ClipStyle
    {"ClipStyle", "cerita", &AppLocalizations::clipStyleCerita},
    {"ClipStyle", "edukasi", &AppLocalizations::clipStyleEdukasi},
    {"ClipStyle", "kontroversial", &AppLocalizations::clipStyleKontroversial},
    {"ClipStyle", "lucu", &AppLocalizations::clipStyleLucu},
    {"ClipStyle", "motivasi", &AppLocalizations::clipStyleMotivasi},
    // DownloadQuality
    {"DownloadQuality", "audioOnly", &AppLocalizations::downloadQualityAudioOnly},
    {"DownloadQuality", "best", &AppLocalizations::downloadQualityBest},
    // EffectType
    {"EffectType", "blackWhite", &AppLocalizations::effectTypeBlackWhite},
    {"EffectType", "blur", &AppLocalizations::effectTypeBlur},
    {"EffectType", "filmGrain", &AppLocalizations::effectTypeFilmGrain},
    {"EffectType", "fisheye", &AppLocalizations::effectTypeFisheye},
    {"EffectType", "flash", &AppLocalizations::effectTypeFlash},
    {"EffectType", "glitch", &AppLocalizations::effectTypeGlitch},
    {"EffectType", "invert", &AppLocalizations::effectTypeInvert},
    {"EffectType", "letterbox", &AppLocalizations::effectTypeLetterbox},
    {"EffectType", "mirror", &AppLocalizations::effectTypeMirror},
    {"EffectType", "pixelate", &AppLocalizations::effectTypePixelate},
    {"EffectType", "posterize", &AppLocalizations::effectTypePosterize},
    {"EffectType", "rgbSplit", &AppLocalizations::effectTypeRgbSplit},
    {"EffectType", "sepia", &AppLocalizations::effectTypeSepia},
    {"EffectType", "shake", &AppLocalizations::effectTypeShake},
    {"EffectType", "sketch", &AppLocalizations::effectTypeSketch},
    {"EffectType", "strobe", &AppLocalizations::effectTypeStrobe},
    {"EffectType", "vhs", &AppLocalizations::effectTypeVhs},
    {"EffectType", "vignette", &AppLocalizations::effectTypeVignette},
    {"EffectType", "zoomIn", &AppLocalizations::effectTypeZoomIn},
    {"EffectType", "zoomPulse", &AppLocalizations::effectTypeZoomPulse},
    // FilterPreset
    {"FilterPreset", "cinematic", &AppLocalizations::filterPresetCinematic},
    {"FilterPreset", "cool", &AppLocalizations::filterPresetCool},
    {"FilterPreset", "dramatic", &AppLocalizations::filterPresetDramatic},
    {"FilterPreset", "faded", &AppLocalizations::filterPresetFaded},
    {"FilterPreset", "mono", &AppLocalizations::filterPresetMono},
    {"FilterPreset", "none", &AppLocalizations::filterPresetNone},
    {"FilterPreset", "tealOrange", &AppLocalizations::filterPresetTealOrange},
    {"FilterPreset", "vintage", &AppLocalizations::filterPresetVintage},
    {"FilterPreset", "vivid", &AppLocalizations::filterPresetVivid},
    {"FilterPreset", "warm", &AppLocalizations::filterPresetWarm},
    // HueRange
    {"HueRange", "blue", &AppLocalizations::hueRangeBlue},
    {"HueRange", "cyan", &AppLocalizations::hueRangeCyan},
    {"HueRange", "green", &AppLocalizations::hueRangeGreen},
    {"HueRange", "magenta", &AppLocalizations::hueRangeMagenta},
    {"HueRange", "orange", &AppLocalizations::hueRangeOrange},
    {"HueRange", "purple", &AppLocalizations::hueRangePurple},
    {"HueRange", "red", &AppLocalizations::hueRangeRed},
    {"HueRange", "yellow", &AppLocalizations::hueRangeYellow},
    // JobKind
    {"JobKind", "analyze", &AppLocalizations::jobKindAnalyze},
    {"JobKind", "download", &AppLocalizations::jobKindDownload},
    {"JobKind", "render", &AppLocalizations::jobKindRender},
    {"JobKind", "transcribe", &AppLocalizations::jobKindTranscribe},
    // MaskShape
    {"MaskShape", "ellipse", &AppLocalizations::maskShapeEllipse},
    {"MaskShape", "line", &AppLocalizations::maskShapeLine},
    {"MaskShape", "rect", &AppLocalizations::maskShapeRect},
    // OutputResolution
    {"OutputResolution", "r1440", &AppLocalizations::outputResolutionR1440},
    // OverlayAnimation
    {"OverlayAnimation", "none", &AppLocalizations::overlayAnimationNone},
    {"OverlayAnimation", "fade", &AppLocalizations::overlayAnimationFade},
    {"OverlayAnimation", "pop", &AppLocalizations::overlayAnimationPop},
    {"OverlayAnimation", "slide", &AppLocalizations::overlayAnimationSlide},
    // OverlayBlend
    {"OverlayBlend", "add", &AppLocalizations::overlayBlendAdd},
    {"OverlayBlend", "colorBurn", &AppLocalizations::overlayBlendColorBurn},
    {"OverlayBlend", "colorDodge", &AppLocalizations::overlayBlendColorDodge},
    {"OverlayBlend", "darken", &AppLocalizations::overlayBlendDarken},
    {"OverlayBlend", "difference", &AppLocalizations::overlayBlendDifference},
    {"OverlayBlend", "hardLight", &AppLocalizations::overlayBlendHardLight},
    {"OverlayBlend", "lighten", &AppLocalizations::overlayBlendLighten},
    {"OverlayBlend", "multiply", &AppLocalizations::overlayBlendMultiply},
    {"OverlayBlend", "normal", &AppLocalizations::overlayBlendNormal},
    {"OverlayBlend", "overlay", &AppLocalizations::overlayBlendOverlay},
    {"OverlayBlend", "screen", &AppLocalizations::overlayBlendScreen},
    {"OverlayBlend", "softLight", &AppLocalizations::overlayBlendSoftLight},
    // PlatformLimit
    {"PlatformLimit", "classic60", &AppLocalizations::platformLimitClassic60},
    {"PlatformLimit", "classic90", &AppLocalizations::platformLimitClassic90},
    {"PlatformLimit", "unlimited", &AppLocalizations::platformLimitUnlimited},
    // ReframeMode
    {"ReframeMode", "autoFace", &AppLocalizations::reframeModeAutoFace},
    {"ReframeMode", "autoFaceMulti", &AppLocalizations::reframeModeAutoFaceMulti},
    {"ReframeMode", "center", &AppLocalizations::reframeModeCenter},
    {"ReframeMode", "fitBlack", &AppLocalizations::reframeModeFitBlack},
    {"ReframeMode", "fitBlur", &AppLocalizations::reframeModeFitBlur},
    {"ReframeMode", "manual", &AppLocalizations::reframeModeManual},
    // SegmentEngine
    {"SegmentEngine", "auto", &AppLocalizations::segmentEngineAuto},
    {"SegmentEngine", "vision", &AppLocalizations::segmentEngineVision},
    // SpeedCurve
    {"SpeedCurve", "bullet", &AppLocalizations::speedCurveBullet},
    {"SpeedCurve", "flashIn", &AppLocalizations::speedCurveFlashIn},
    {"SpeedCurve", "flashOut", &AppLocalizations::speedCurveFlashOut},
    {"SpeedCurve", "hero", &AppLocalizations::speedCurveHero},
    {"SpeedCurve", "montage", &AppLocalizations::speedCurveMontage},
    {"SpeedCurve", "none", &AppLocalizations::speedCurveNone},
    // TextAnimation
    {"TextAnimation", "none", &AppLocalizations::textAnimationNone},
    {"TextAnimation", "fade", &AppLocalizations::textAnimationFade},
    {"TextAnimation", "pop", &AppLocalizations::textAnimationPop},
    {"TextAnimation", "slideUp", &AppLocalizations::textAnimationSlideUp},
    {"TextAnimation", "typewriter", &AppLocalizations::textAnimationTypewriter},
    {"TextAnimation", "wordPop", &AppLocalizations::textAnimationWordPop},
    // TextLoop
    {"TextLoop", "none", &AppLocalizations::textLoopNone},
    {"TextLoop", "pulse", &AppLocalizations::textLoopPulse},
    {"TextLoop", "wiggle", &AppLocalizations::textLoopWiggle},
    // TrackKind
    {"TrackKind", "audio", &AppLocalizations::trackKindAudio},
    {"TrackKind", "effect", &AppLocalizations::trackKindEffect},
    {"TrackKind", "sticker", &AppLocalizations::trackKindSticker},
    {"TrackKind", "text", &AppLocalizations::trackKindText},
    {"TrackKind", "video", &AppLocalizations::trackKindVideo},
    // TransitionType
    {"TransitionType", "circleClose", &AppLocalizations::transitionTypeCircleClose},
    {"TransitionType", "circleOpen", &AppLocalizations::transitionTypeCircleOpen},
    {"TransitionType", "cut", &AppLocalizations::transitionTypeCut},
    {"TransitionType", "dissolve", &AppLocalizations::transitionTypeDissolve},
    {"TransitionType", "fade", &AppLocalizations::transitionTypeFade},
    {"TransitionType", "fadeBlack", &AppLocalizations::transitionTypeFadeBlack},
    {"TransitionType", "fadeWhite", &AppLocalizations::transitionTypeFadeWhite},
    {"TransitionType", "hBlur", &AppLocalizations::transitionTypeHBlur},
    {"TransitionType", "pixelize", &AppLocalizations::transitionTypePixelize},
    {"TransitionType", "radial", &AppLocalizations::transitionTypeRadial},
    {"TransitionType", "slideDown", &AppLocalizations::transitionTypeSlideDown},
    {"TransitionType", "slideLeft", &AppLocalizations::transitionTypeSlideLeft},
    {"TransitionType", "slideRight", &AppLocalizations::transitionTypeSlideRight},
    {"TransitionType", "slideUp", &AppLocalizations::transitionTypeSlideUp},
    {"TransitionType", "smoothLeft", &AppLocalizations::transitionTypeSmoothLeft},
    {"TransitionType", "smoothUp", &AppLocalizations::transitionTypeSmoothUp},
    {"TransitionType", "squeeze", &AppLocalizations::transitionTypeSqueeze},
    {"TransitionType", "wipeLeft", &AppLocalizations::transitionTypeWipeLeft},
    {"TransitionType", "wipeUp", &AppLocalizations::transitionTypeWipeUp},
    {"TransitionType", "zoomIn", &AppLocalizations::transitionTypeZoomIn},
    // TrimTool
    {"TrimTool", "blade", &AppLocalizations::trimToolBlade},
    {"TrimTool", "ripple", &AppLocalizations::trimToolRipple},
    {"TrimTool", "roll", &AppLocalizations::trimToolRoll},
    {"TrimTool", "select", &AppLocalizations::trimToolSelect},
    {"TrimTool", "slide", &AppLocalizations::trimToolSlide},
    {"TrimTool", "slip", &AppLocalizations::trimToolSlip},
};

}  // namespace

// Finds the label by a linear scan for the first row where both names agree. For ("TrimTool",
// "slide") the scan passes the "slide" row of OverlayAnimation, since the enumeration differs, and
// stops at the one that leads to trimToolSlide. For ("trackKind", "video") it runs through the
// whole table and finds nothing. The arguments are read only during the call, so they may view
// temporary strings of the caller.
std::optional<std::string> localizedEnumLabel(std::string_view enumName,
                                              std::string_view valueName) {
  // The scan does not rely on sorted rows: OverlayAnimation lists "none" ahead of "fade", and both
  // are found. A binary search in its place would need strict ordering by both names. Rows are
  // taken by reference and nothing is allocated while searching.
  for (const auto& row : kLabels) {
    // The comparisons cover the whole text, so a shared beginning is not a match: "fade" does not
    // select "fadeBlack", nor "autoFace" the row of "autoFaceMulti". With the enumeration tested
    // first, the value names of other enumerations are not compared at all.
    if (row.enumName == enumName && row.valueName == valueName) {
      // The parentheses around the .* expression are required, because a call binds tighter than
      // .* does. The accessor's reference is copied into the optional within this statement, so
      // the caller owns the string and does not depend on the texts object staying alive. That
      // copy keeps the language it was read in; a view that stays open across a language change
      // has to ask again.
      return (currentTexts().*row.label)();
    }
  }
  // Reached both for an unknown enumeration and for a value without a row in a known one, and the
  // caller cannot tell the two apart. OutputResolution has a row for "r1440" alone, so any other
  // value name of it ends here, as does a newly added value until it gets its row.
  return std::nullopt;
}

}  // namespace tandrel
