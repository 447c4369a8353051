/*
 * Tests folding several segments into one compound clip and unfolding it again, through a real
 * controller. Folding takes the members out of the reel, stores them with their settings under the
 * compound's id and puts one segment in their place; expanding reverses this. Both are commits
 * that undo can take back, and a refused request leaves the current snapshot in place.
 */
#include <gtest/gtest.h>

#include "l10n/current_texts.h"
#include "timeline/ops/compound_clips.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::makeController;
using testing::seg;
using testing::segmentIds;
using testing::withSettings;

// a, b, c, d with settings on b (a fade in) and c (brightness).
std::unique_ptr<TimelineController> fourSegments() {
  auto composition = withSettings({}, "b", [](SegmentSettings& s) {
    s.transition = TransitionType::fade;
    s.transitionMs = 300;
    s.volume = 0.4;
  });
  composition = withSettings(composition, "c", [](SegmentSettings& s) { s.brightness = 0.2; });
  return makeController(
      {seg("a", 0, 1000), seg("b", 0, 1000), seg("c", 0, 1000), seg("d", 0, 1000)}, composition);
}

TEST(CompoundClips, MakingFoldsTheMembersWhereTheFirstListedStood) {
  using Ids = std::vector<std::string>;
  // The compound takes the place of the id listed first, not of the earliest in play order: with d
  // listed before b it stands where d was. The last row repeats c, which must not count as another
  // member.
  const std::vector<std::tuple<Ids, Ids>> cases = {
      {{"b", "c"}, {"a", "K", "d"}},
      {{"d", "b"}, {"a", "c", "K"}},  // listed out of play order
      {{"c", "a", "c"}, {"b", "K", "d"}},
  };
  for (const auto& [ids, order] : cases) {
    // Each row needs a fresh controller, since folding changes the reel.
    auto controller = fourSegments();
    ASSERT_TRUE(makeCompoundClip(*controller, ids, "rendered", 4321, "K"));
    EXPECT_EQ(segmentIds(*controller), order);
    EXPECT_EQ(controller->primarySelection(), (SelectedItem{SelectionKind::segment, "K"}));
    const PlacedSegment* placed = controller->layout().placementOf("K");
    ASSERT_NE(placed, nullptr);
    const ReelSegment& compound = placed->segment;
    // The range covers the rendered asset from 0 to the given 4321, not the 2000 that the two
    // members add up to.
    EXPECT_EQ(std::tuple(compound.assetId, compound.startMs, compound.endMs),
              std::tuple("rendered", 0, 4321));
    EXPECT_EQ(compound.type, SegmentType::clip);
  }
}

TEST(CompoundClips, SettingsMoveIntoTheCompoundAndBack) {
  const AppLocalizations previous = currentTexts();
  // The label checked below depends on the current language, which is shared state, so the test
  // sets it and puts the previous one back at the end.
  setCurrentTexts(AppLocalizations::forLocale("en"));
  auto controller = fourSegments();
  const SnapshotPtr opened = controller->currentSnapshot();
  ASSERT_TRUE(makeCompoundClip(*controller, {"b", "c"}, "rendered", 2000, "K"));
  const ReelComposition& folded = controller->composition();
  EXPECT_EQ(controller->reel().segments[1].label, "Compound (2 clips)");
  EXPECT_EQ(folded.settingsBySegment.find("b"), nullptr);
  EXPECT_EQ(folded.settingsBySegment.find("c"), nullptr);
  // The compound takes over the fade that led into b, its first member. The volume of b and the
  // brightness of c stay with the stored members and must not appear here.
  SegmentSettings expected = defaultSegmentSettings();
  expected.transition = TransitionType::fade;
  expected.transitionMs = 300;
  EXPECT_EQ(folded.segmentSettings("K"), expected);
  const CompoundClip* compound = folded.compoundClips.find("K");
  ASSERT_NE(compound, nullptr);
  EXPECT_EQ(compound->segments.size(), 2u);
  // Both entries removed above are found here, which is what lets an expansion restore them.
  EXPECT_EQ(compound->settingsBySegment.size(), 2u);

  ASSERT_TRUE(expandCompoundClip(*controller, "K"));
  // Compares contents, since the expansion is a new snapshot that has to equal the opening one.
  EXPECT_EQ(*controller->currentSnapshot(), *opened);
  EXPECT_EQ(controller->primarySelection(), (SelectedItem{SelectionKind::segment, "b"}));
  // Folding and expanding are separate steps: the first undo returns to the folded reel, the
  // second to the start.
  controller->undo();
  controller->undo();
  EXPECT_EQ(*controller->currentSnapshot(), *opened);
  setCurrentTexts(previous);
}

TEST(CompoundClips, RefusalsCommitNothing) {
  auto controller = fourSegments();
  ASSERT_TRUE(makeCompoundClip(*controller, {"a", "b"}, "rendered", 2000, "K"));
  const SnapshotPtr before = controller->currentSnapshot();
  // One unknown id is enough to refuse the whole request, even though c exists.
  EXPECT_FALSE(makeCompoundClip(*controller, {"c", "x"}, "r", 1000, "K2"));
  EXPECT_FALSE(makeCompoundClip(*controller, {}, "r", 1000, "K2"));
  // An ordinary segment cannot be expanded, and neither can an unknown id.
  EXPECT_FALSE(expandCompoundClip(*controller, "c"));
  EXPECT_FALSE(expandCompoundClip(*controller, "missing"));
  // Compares the snapshot pointers, so even a commit of equal contents would be noticed.
  EXPECT_EQ(controller->currentSnapshot(), before);
}

}  // namespace
}  // namespace tandrel
