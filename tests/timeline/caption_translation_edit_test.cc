/*
 * Setting and removing a caption translation is checked for a track with explicit lines, which
 * receive the translated words themselves, and for one without lines, which just stores the
 * translation. Translated speech is keyed by asset id and carries source times, so a line needs a
 * matching asset and words with source times to receive any. With explicit lines, setting and
 * removing are one undo step each.
 */
#include "timeline/ops/caption_translation_edit.h"

#include <gtest/gtest.h>

#include "captions/caption_track.h"
#include "edit_fixtures.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

// One segment with one word, both filling the given source range, stored under the key "asset".
CaptionTranslation germanOf(int64_t from, int64_t to) {
  CaptionTranslation translation;
  translation.language = "German";
  translation.segments = std::map<std::string, SharedList<TranscriptSegment>>{
      {"asset", SharedList<TranscriptSegment>{TranscriptSegment{from, to, {{from, to, "hallo"}}}}}};
  return translation;
}

TEST(CaptionTranslationEdit, ExplicitLinesGetTheWordsAndRemovalTakesThemAway) {
  ReelComposition composition;
  CaptionLine line = testing::captionLineOf("l", 0, 1000, {CaptionWord{"halo", 0, 1000, 0, 1000}});
  // Must equal the key used in germanOf; words of another asset are not attached to a line.
  line.assetId = "asset";
  composition.captions.lines = SharedList<CaptionLine>{line};
  auto controller = testing::makeController({testing::seg("s", 0, 3000)}, composition);

  // The last argument switches captions on together with the translation. The test below leaves it
  // out, and its track stays disabled.
  setCaptionTranslation(*controller, germanOf(0, 1000), true);
  const CaptionTrack& on = controller->composition().captions;
  EXPECT_TRUE(on.enabled);
  ASSERT_TRUE(on.translation.has_value());
  EXPECT_EQ(on.translation->language, "German");
  ASSERT_EQ((*on.lines)[0].translatedWords.size(), 1u);
  EXPECT_EQ((*on.lines)[0].translatedWords[0].text, "hallo");
  EXPECT_EQ(controller->undoCount(), 1u);

  // Removal leaves captions on, and a switched-off track off.
  setCaptionTranslation(*controller, std::nullopt);
  EXPECT_TRUE(controller->composition().captions.enabled);
  EXPECT_FALSE(controller->composition().captions.translation.has_value());
  EXPECT_TRUE((*controller->composition().captions.lines)[0].translatedWords.empty());
  EXPECT_EQ(controller->undoCount(), 2u);

  controller->undo();
  EXPECT_EQ((*controller->composition().captions.lines)[0].translatedWords.size(), 1u);
}

TEST(CaptionTranslationEdit, ATrackWithoutLinesOnlyStoresTheTranslation) {
  auto controller = testing::makeController({testing::seg("s", 0, 3000)}, ReelComposition{});
  setCaptionTranslation(*controller, germanOf(0, 1000));
  const CaptionTrack& track = controller->composition().captions;
  EXPECT_FALSE(track.enabled);
  EXPECT_TRUE(track.translation.has_value());
  // The lines stay unset instead of becoming an empty list, so they can still be filled in later.
  EXPECT_FALSE(track.lines.has_value());
}

}  // namespace
}  // namespace tandrel
