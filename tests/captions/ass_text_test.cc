/*
 * Checks the text helpers for ASS subtitles and the timing of text animations. Colours, times and
 * user text are each put into the form ASS expects, and escaping also wraps runs of some scripts
 * in font override tags. The timing tests cover fade lengths and how long an entrance lasts.
 */
#include <gtest/gtest.h>

#include "captions/ass_text.h"
#include "captions/text_animation_timing.h"

namespace tandrel {
namespace {

TEST(AssText, ColoursAndTimes) {
  // The input is ARGB, while ASS wants the order alpha, blue, green, red with alpha inverted: 0x80
  // becomes 0x7F, and a fully transparent 0x00 becomes 0xFF.
  EXPECT_EQ(assColour(0xFFFFD60A), "&H000AD6FF");
  EXPECT_EQ(assColour(0x80000000), "&H7F000000");
  EXPECT_EQ(assColour(0x00123456), "&HFF563412");
  EXPECT_EQ(assOverrideColour(0xFFFFD60A), "&H0AD6FF&");
  struct Case {
    int64_t ms;
    const char* text;
  };
  // ASS times have hundredths, rounded half up: 12345 ms is 1234.5 hundredths and gives 12.35.
  const Case times[] = {{12345, "0:00:12.35"}, {5, "0:00:00.01"},       {4, "0:00:00.00"},
                        {65300, "0:01:05.30"}, {3600000, "1:00:00.00"}, {0, "0:00:00.00"}};
  for (const Case& c : times) EXPECT_EQ(formatAssTime(c.ms), c.text) << c.ms;
}

TEST(AssText, EscapingKeepsUserTextOutOfOverrideBlocks) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"a{b}\\c", "a\uFF5Bb\uFF5D\uFF3Cc"},
      {"one\ntwo", "one\\Ntwo"},
      {"one\r\ntwo", "one\\Ntwo"},
      {"one\rtwo", "one\\Ntwo"},
      {"a\tb", "a b"},
      {std::string("HELLO\0WORLD", 11), "HELLOWORLD"},
      {"bell\x07\x7F!", "bell!"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeAssText(c.in), c.out) << c.in;
}

TEST(AssText, FallbackFontsFollowTheScript) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A space or fullwidth comma after a run stays inside it, and an empty \fn goes back to the
  // style's own font.
  const Case cases[] = {
      {"日本語 ok", "{\\fnNoto Sans CJK SC}日本語 {\\fn}ok"},
      {"ok 한국", "ok {\\fnNoto Sans CJK KR}한국{\\fn}"},
      {"नमस्ते", "{\\fnNoto Sans Devanagari}नमस्ते{\\fn}"},
      {"中文，한국", "{\\fnNoto Sans CJK SC}中文，{\\fn}{\\fnNoto Sans CJK KR}한국{\\fn}"},
      {"plain, text!", "plain, text!"},
  };
  for (const Case& c : cases) EXPECT_EQ(applyFallbackFonts(c.in), c.out) << c.in;
  // The escape replacements belong to no family.
  EXPECT_EQ(escapeAssText("中{"), "{\\fnNoto Sans CJK SC}中{\\fn}\uFF5B");
}

TEST(AssText, FieldNamesAndWordKeys) {
  // A comma separates fields in ASS lines, so it turns into a space; the one already there makes
  // two.
  EXPECT_EQ(assFieldText("Serif, Bold\nX"), "Serif  Bold X");
  EXPECT_EQ(keywordWordKey("Promo!"), "promo");
  EXPECT_EQ(keywordWordKey("\"Ünïcode-42\""), "ünïcode42");
  EXPECT_EQ(upperCased("straße ok"), "STRASSE OK");
}

TEST(TextAnimationTiming, FadesAndEntrances) {
  EXPECT_EQ(animationFadeTimes(TextAnimation::fade), (std::pair<int64_t, int64_t>{250, 250}));
  EXPECT_EQ(animationFadeTimes(TextAnimation::pop), (std::pair<int64_t, int64_t>{80, 150}));
  EXPECT_EQ(animationFadeTimes(TextAnimation::wordPop), (std::pair<int64_t, int64_t>{0, 150}));
  EXPECT_EQ(animationEntranceDuration(TextAnimation::slideUp, 1000, 3), 300);
  EXPECT_EQ(animationEntranceDuration(TextAnimation::pop, 1000, 3), 180);
  // Step min(220, floor(1000 × 0.6 / 4)) = 150: 3 steps and the last reveal.
  EXPECT_EQ(animationEntranceDuration(TextAnimation::typewriter, 1000, 4), 600);
  // The step is capped at 220, so three words take 2 × 220 + 150 = 590.
  EXPECT_EQ(animationEntranceDuration(TextAnimation::wordPop, 10000, 3), 590);
  EXPECT_EQ(animationEntranceDuration(TextAnimation::wordPop, 10000, 1), 150);
}

}  // namespace
}  // namespace tandrel
