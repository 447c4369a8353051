/*
 * Builds suggestion cards in both modes and checks the score colour, the quote, the range chips
 * and what the buttons report. The callbacks write their names into one shared list, so the order
 * of the clicks is checked together with their meaning. The same two buttons stand for replace and
 * add on the clipping screen, but for open and save on a standalone card.
 */
#include "clipper/ui/suggestion_card.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "controls/brand_colors.h"
#include "controls/ui/pill_view.h"
#include "l10n/app_localizations.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// Times are in milliseconds: one hook and two clips, so the chips must number the clips but not
// the hook.
ReelSuggestion cardSuggestion(int score, std::string hookText) {
  ReelSuggestion s;
  s.title = "Judul";
  s.hook = {5'000, 9'000};
  s.clips = {{20'000, 30'000}, {60'000, 75'000}};
  s.viralScore = score;
  s.hookText = std::move(hookText);
  return s;
}

TEST(SuggestionCardView, ChipsQuoteAndButtonsByMode) {
  testing::ensureThemedGtk();
  const auto& texts = AppLocalizations::forLocale("en");
  // 75 is the lowest score with the first colour, as 74 already gets the second; 49 gets the
  // third.
  for (const auto& [score, color] : std::vector<std::pair<int, Rgba>>{
           {75, rgbHex(0x34C759)}, {74, rgbHex(0xFF9F0A)}, {49, kSecondaryColor}}) {
    SuggestionCard card(texts, AiClippingMode::standalone, cardSuggestion(score, ""), {}, {});
    EXPECT_EQ(card.scoreChip().color(), color) << score;
    EXPECT_EQ(card.scoreChip().text(), texts.candidateScore(score));
    // An empty hook text makes no quote at all, not an empty pair of quotation marks.
    EXPECT_EQ(card.quote(), nullptr);
  }

  std::vector<std::string> calls;
  SuggestionCardActions actions{
      .preview = [&] { calls.push_back("preview"); },
      .dismiss = [&] { calls.push_back("dismiss"); },
      .use = [&](bool replace) { calls.push_back(replace ? "replace" : "add"); },
      .open = [&] { calls.push_back("open"); },
      .save = [&] { calls.push_back("save"); }};
  SuggestionCard clipping(texts, AiClippingMode::clippingScreen, cardSuggestion(80, "Lihat"),
                          "[1] Video", actions);
  ASSERT_NE(clipping.quote(), nullptr);
  EXPECT_EQ(clipping.quote()->get_text(), "\u201cLihat\u201d");
  std::vector<std::string> chips;
  for (const PillView* chip : clipping.rangeChips()) chips.push_back(chip->text());
  // The hook comes first, then the clips numbered from 1. 75'000 ms is shown as 01:15.
  EXPECT_EQ(chips, (std::vector<std::string>{"HOOK 00:05\u201300:09", "CLIP 1 00:20\u201300:30",
                                             "CLIP 2 01:00\u201301:15"}));
  clipping.previewButton().clicked();
  clipping.outlinedButton().clicked();
  clipping.filledButton().clicked();
  clipping.dismissButton().clicked();
  SuggestionCard standalone(texts, AiClippingMode::standalone, cardSuggestion(80, ""), {}, actions);
  standalone.outlinedButton().clicked();
  standalone.filledButton().clicked();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"preview", "replace", "add", "dismiss", "open", "save"}));

  // While busy, the two main buttons are locked, but the card can still be dismissed.
  standalone.setBusy(true);
  EXPECT_FALSE(standalone.filledButton().get_sensitive());
  EXPECT_FALSE(standalone.outlinedButton().get_sensitive());
  EXPECT_TRUE(standalone.dismissButton().get_sensitive());
}

}  // namespace
}  // namespace tandrel
