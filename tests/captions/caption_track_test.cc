/*
 * Checks the pure functions around a caption track: deriving the second track for a bilingual
 * translation, turning a style into fill and outline text styles, looking up presets, and making
 * keyword keys. Each test builds plain values and compares the results, with no shared state.
 */
#include <gtest/gtest.h>

#include "captions/caption_text_style.h"
#include "captions/caption_track.h"

namespace tandrel {
namespace {

TEST(CaptionTrack, SecondaryTrackOnlyForShownBilingualTranslations) {
  CaptionTrack track;
  track.enabled = true;
  track.wordsPerLine = 3;
  track.x = 0.4;
  track.lineAnimation = TextAnimation::fade;
  track.keywords = {"promo"};
  CaptionLine line;
  line.id = "cap1";
  track.lines = SharedList<CaptionLine>{line};
  track.synced = true;
  track.edited = true;
  EXPECT_FALSE(secondaryTrack(track));  // no translation

  CaptionTranslation translation;
  translation.y = 0.9;
  translation.highlight = CaptionHighlight::popWord;
  track.translation = translation;
  const auto second = secondaryTrack(track);
  ASSERT_TRUE(second);
  // Keywords, lines, synced and edited were set on the source but stay at their defaults here, so
  // copying the whole track would fail.
  CaptionTrack expected;
  expected.enabled = true;
  expected.style = translationCaptionStyle();
  expected.highlight = CaptionHighlight::popWord;
  expected.y = 0.9;
  expected.wordsPerLine = 3;
  expected.x = 0.4;
  expected.lineAnimation = TextAnimation::fade;
  EXPECT_EQ(*second, expected);

  track.translation->mode = CaptionTranslationMode::replace;
  EXPECT_FALSE(secondaryTrack(track));
  // Back to bilingual first, so that only the disabled track can cause the empty result.
  track.translation->mode = CaptionTranslationMode::bilingual;
  track.enabled = false;
  EXPECT_FALSE(secondaryTrack(track));
}

TEST(CaptionTextStyle, OutlineAndShadowFollowTheBoxAndWidths) {
  // At scale 0.5 the default size 72 becomes 36 and the shadow distance 2 becomes 1.
  const auto [fill, outline] = toTextStyle(CaptionStyle{}, 0.5, 0xFF00FF00);
  EXPECT_EQ(fill.family, "Arial");
  EXPECT_DOUBLE_EQ(fill.fontSize, 36);
  EXPECT_EQ(fill.weight, 800);
  EXPECT_EQ(fill.color, 0xFF00FF00);
  EXPECT_EQ(fill.shadow, (CaptionTextStyle::Shadow{0x80000000, 1, 1}));
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->color, 0xFFFFFFFF);  // not the replacement colour
  EXPECT_FALSE(outline->shadow);
  EXPECT_EQ(outline->stroke, (CaptionTextStyle::Stroke{0xFF000000, 6}));

  CaptionStyle boxed;
  // The style still has its default outline and shadow; the box alone suppresses both.
  boxed.boxColor = 0xCC000000;
  const auto [boxFill, boxOutline] = toTextStyle(boxed, 1);
  EXPECT_EQ(boxFill.background, 0xCC000000);
  EXPECT_FALSE(boxFill.shadow);
  EXPECT_FALSE(boxOutline);

  CaptionStyle plain;
  // A width or distance of zero yields no outline or shadow at all, not one of size zero.
  plain.outlineWidth = 0;
  plain.shadowDistance = 0;
  plain.bold = false;
  const auto [plainFill, plainOutline] = toTextStyle(plain, 1);
  EXPECT_EQ(plainFill.weight, 400);
  EXPECT_FALSE(plainFill.shadow);
  EXPECT_FALSE(plainOutline);
}

TEST(CaptionStyle, CleanPresetIsTheDefaultStyle) {
  EXPECT_EQ(captionPresetStyle(CaptionPreset::clean), CaptionStyle{});
  EXPECT_NE(captionPresetStyle(CaptionPreset::yellowBox), CaptionStyle{});
}

TEST(CaptionKeywords, KeysAreLowerCaseIncludingNonAscii) {
  EXPECT_EQ(keywordKey("PROMO"), "promo");
  // É takes two bytes in UTF-8, so lowering byte by byte as ASCII would leave it unchanged.
  EXPECT_EQ(keywordKey("ÉCOLE Ünd"), "école ünd");
}

}  // namespace
}  // namespace tandrel
