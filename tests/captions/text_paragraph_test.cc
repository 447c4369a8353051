/*
 * Checks paragraph layout by comparing sizes with each other, with a tolerance of 2 for rounding,
 * so no exact pixel counts of a font are needed, and checks upper-casing beyond ASCII.
 */
#include "captions/text_paragraph.h"
#include "captions/ass_text.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

namespace tandrel {
namespace {

CaptionTextStyle styleOf(double size) {
  CaptionTextStyle style;
  style.family = "DejaVu Sans";
  style.fontSize = size;
  return style;
}

TEST(TextParagraph, LaysSpansOutCentredOnOneLinePerBreak) {
  const TextExtent one = measureTextParagraph({"Hello world", styleOf(20)});
  const TextExtent two = measureTextParagraph({"Hello\nworld", styleOf(20)});
  EXPECT_GT(one.width, two.width);
  EXPECT_NEAR(two.height, 2 * one.height, 2);
  EXPECT_NEAR(measureTextParagraph({"Hello world", styleOf(40)}).width, 2 * one.width, 2);

  const PangoLayoutPtr layout =
      layoutTextParagraph(nullptr, {{"small ", styleOf(10)}, {"LARGE", styleOf(30)}});
  EXPECT_EQ(pango_layout_get_alignment(layout.get()), PANGO_ALIGN_CENTER);
  EXPECT_EQ(pango_layout_get_line_count(layout.get()), 1);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  // The tallest span sets the line height. Size 30 against size 10 gives about three times, so
  // asking for more than twice leaves a margin.
  EXPECT_GT(logical.height, measureTextParagraph({"small ", styleOf(10)}).height * 2);
}

// ß turns into two letters, so the result can have more letters than the input.
TEST(TextParagraph, UpperCasesByUnicodeRules) { EXPECT_EQ(upperCased("straße ça"), "STRASSE ÇA"); }

}  // namespace
}  // namespace tandrel
