/*
 * Checks the lookup that turns an enumeration name and a value name, both plain strings, into a
 * label in the current language. The language is shared state: setCurrentTexts replaces it, and
 * later lookups follow. The tests cover known labels in English, pairs that must yield nothing, a
 * change of language, and two entries that must agree in ten languages.
 */
#include "l10n/enum_labels.h"

#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

TEST(EnumLabels, OneValueOfEveryLabelledEnumeration) {
  setCurrentTexts(AppLocalizations::forLocale("en"));
  // The enumeration name is part of the key, because value names repeat: "none" reads "Original"
  // for FilterPreset, "None" for OverlayAnimation and "Constant" for SpeedCurve.
  const struct {
    const char* enumName;
    const char* value;
    const char* label;
  } cases[] = {
      {"AudioRole", "voiceOver", "Voice-over"},
      {"CaptionHighlight", "karaoke", "Karaoke (gradual fill)"},
      {"CaptionPreset", "kervosh", "Bold yellow"},
      {"ClipStyle", "edukasi", "Educational / tips"},
      {"DownloadQuality", "audioOnly", "Audio only"},
      {"EffectType", "zoomIn", "Slow zoom"},
      {"EffectType", "rgbSplit", "RGB split"},
      {"FilterPreset", "none", "Original"},
      {"HueRange", "magenta", "Magenta"},
      {"JobKind", "transcribe", "Transcription"},
      {"MaskShape", "ellipse", "Circle"},
      {"OutputResolution", "r1440", "2K (1440p)"},
      {"OverlayAnimation", "none", "None"},
      {"OverlayBlend", "add", "Addition"},
      {"PlatformLimit", "unlimited", "No limit"},
      {"ReframeMode", "autoFaceMulti", "Auto crop (multiple faces)"},
      {"SegmentEngine", "vision", "Apple Vision (built into macOS)"},
      {"SpeedCurve", "none", "Constant"},
      {"TextAnimation", "slideUp", "Rise"},
      {"TextLoop", "wiggle", "Wiggle"},
      {"TrackKind", "video", "Video"},
      {"TransitionType", "pixelize", "Pixelate"},
      {"TrimTool", "select", "Select"},
      {"TrimTool", "slide", "Slide"},
  };
  for (const auto& c : cases) {
    // An empty result never equals a label, so a missing entry fails here too, and the streamed
    // names tell which one.
    EXPECT_EQ(localizedEnumLabel(c.enumName, c.value), c.label) << c.enumName << "." << c.value;
  }
}

// Matching is exact, including case: "trackKind" and "Video" find nothing. The last three pairs
// all join to "TrackKind.video", so a lookup that merely concatenated its arguments would wrongly
// accept them.
TEST(EnumLabels, NothingForValuesWithoutALabel) {
  const std::pair<const char*, const char*> cases[] = {
      {"CaptionPreset", "shiny"}, {"trackKind", "video"},     {"TrackKind", ""},
      {"TrackKind", "Video"},     {"OverlayBlend", "Normal"}, {"TrimTool", "Ripple"},
      {"TrackKind.video", ""},    {"", "TrackKind.video"},    {"Track", "Kind.video"},
  };
  for (const auto& [enumName, value] : cases) {
    EXPECT_EQ(localizedEnumLabel(enumName, value), std::nullopt) << enumName << "|" << value;
  }
}

// The Indonesian checks must run before any setCurrentTexts call in the process, so this test
// can't share one with an earlier test that sets the texts.
TEST(EnumLabels, FollowTheCurrentTexts) {
  // Nothing has set the texts in this process: Indonesian.
  EXPECT_EQ(localizedEnumLabel("HueRange", "red"), "Merah");
  EXPECT_EQ(localizedEnumLabel("SpeedCurve", "none"), "Konstan");
  setCurrentTexts(AppLocalizations::forLocale("zh"));
  // The expected label comes from the Chinese texts themselves, so rewording that translation
  // doesn't break the test.
  EXPECT_EQ(localizedEnumLabel("HueRange", "red"), AppLocalizations::forLocale("zh").hueRangeRed());
}

TEST(EnumLabels, BlackAndWhiteReadsAlikeFromTwoMessages) {
  for (const char* code : {"ar", "en", "es", "fr", "hi", "id", "ms", "nl", "pt", "zh"}) {
    setCurrentTexts(AppLocalizations::forLocale(code));
    // Comparing the two lookups with each other keeps the translations out of the test; changing
    // one message alone in any listed language fails it.
    EXPECT_EQ(localizedEnumLabel("EffectType", "blackWhite"),
              localizedEnumLabel("FilterPreset", "mono"))
        << code;
  }
}

}  // namespace
}  // namespace tandrel
