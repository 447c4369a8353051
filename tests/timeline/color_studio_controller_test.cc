/*
 * The colour studio controller sits on top of the timeline controller and reads and writes grades
 * for either one clip or the whole timeline. For the clip target, a selected segment that still
 * exists decides, then the clip under the playhead; a gap yields none. Grades are stored in the
 * composition and counted as undo steps there, while the chosen node, stills, bypass and similar
 * view state live in the studio. Each test builds a fresh fixture and compares the composition,
 * the undo count or the number of notices.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/grade_fixtures.h"

#include "timeline/color_studio_controller.h"
#include "timeline/ops/split_segment.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_grade.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::bentCurves;
using testing::brighterPrimary;
using testing::gradeNode;
using testing::seg;

// Two different graphs, so that a second write in a test is a real change and not a repeat.
const GradeGraph kPrimary{{gradeNode("n1", brighterPrimary())}};
const GradeGraph kCurves{{gradeNode("n1", bentCurves())}};

// Three clips of 1 s each; s2 starts after a 500 ms gap (s1 0..1000, gap
// 1000..1500, s2 1500..2500, s3 2500..3500).
struct StudioFixture {
  // Members are destroyed in reverse order, and that matters here: the subscription goes first,
  // then the studio, and last the timeline that the studio was built on.
  std::unique_ptr<TimelineController> timeline;
  std::unique_ptr<ColorStudioController> studio;
  int notified = 0;
  Subscription subscription;

  explicit StudioFixture(ReelComposition composition = {}) {
    // Replaces any gaps in the composition passed in, so the clip times above hold for every test.
    composition.gaps = std::map<std::string, int64_t>{{"s2", 500}};
    timeline = testing::makeController({seg("s1", 0, 1000), seg("s2", 0, 1000), seg("s3", 0, 1000)},
                                       composition);
    studio = std::make_unique<ColorStudioController>(*timeline);
    subscription = studio->listen([this] { ++notified; });
  }
  std::optional<GradeGraph> clipGraph(const std::string& id) const {
    return timeline->composition().segmentSettings(id).gradeGraph;
  }
};

TEST(ColorStudioController, TheClipTargetFollowsSelectionThenPlayhead) {
  StudioFixture f;
  struct Case {
    int64_t t;
    std::optional<std::string> clip;
  };
  // A clip's end is exclusive: 999 is still s1, while 1000 belongs to the gap and 2500 to s3. Past
  // the end of the timeline the last clip is used.
  for (const Case& c :
       {Case{0, "s1"}, Case{999, "s1"}, Case{1000, std::nullopt}, Case{1499, std::nullopt},
        Case{1500, "s2"}, Case{2500, "s3"}, Case{9000, "s3"}}) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(f.studio->clipAt(c.t), c.clip);
  }
  // A selected segment wins wherever the playhead stands.
  f.timeline->select(SelectedItem{SelectionKind::segment, "s3"});
  EXPECT_EQ(f.studio->clipAt(0), "s3");
  EXPECT_EQ(f.studio->clipAt(1200), "s3");
  // A selected text is no clip, so the playhead decides again.
  f.timeline->select(SelectedItem{SelectionKind::text, "t1"});
  EXPECT_EQ(f.studio->clipAt(0), "s1");
}

TEST(ColorStudioController, AGapHasNoGradeAndTakesNone) {
  StudioFixture f;
  EXPECT_EQ(f.studio->gradeFor(1200), GradeGraph{});
  const auto before = f.timeline->undoCount();
  f.studio->setGrade(1200, kPrimary);
  EXPECT_EQ(f.timeline->undoCount(), before);
  EXPECT_TRUE(f.timeline->composition().settingsBySegment.empty());

  f.studio->setGrade(1600, kPrimary);
  EXPECT_EQ(f.clipGraph("s2"), kPrimary);
  EXPECT_EQ(f.studio->gradeFor(1600), kPrimary);
  // An empty graph removes the clip's graph.
  f.studio->setGrade(1600, GradeGraph{});
  EXPECT_EQ(f.clipGraph("s2"), std::nullopt);
}

TEST(ColorStudioController, AStaleSelectionFallsBackToThePlayhead) {
  StudioFixture f;
  // The cut at 2000 falls inside s2 and leaves a piece with a new id selected. Undoing removes
  // that piece but not the selection, which then names a segment that no longer exists.
  ASSERT_TRUE(splitSegmentAt(*f.timeline, 2000));
  const auto cut = f.timeline->primarySelection();
  ASSERT_TRUE(cut && cut->id);
  EXPECT_EQ(f.studio->clipAt(0), *cut->id);
  f.timeline->undo();
  ASSERT_EQ(f.timeline->primarySelection(), cut) << "undo keeps the selection";
  EXPECT_EQ(f.studio->clipAt(0), "s1");
  f.studio->setGrade(0, kPrimary);
  EXPECT_EQ(f.clipGraph("s1"), kPrimary);
  // Nothing may be stored under the vanished id, or the settings would hold an entry without a
  // segment.
  EXPECT_EQ(f.timeline->composition().settingsBySegment.find(*cut->id), nullptr);
}

TEST(ColorStudioController, TheTimelineTargetStoresEvenAnEmptyGraph) {
  ReelComposition legacy;
  legacy.colorAdjustments.lift = {0.1, 0, 0};
  StudioFixture f(legacy);
  f.studio->setTarget(ColorTarget::timeline);
  // With no stored timeline graph, the older colour adjustments are shown converted into one.
  // Storing even an empty graph ends that, so here empty is a value of its own, unlike for a clip,
  // where it removes the graph.
  EXPECT_EQ(f.studio->gradeFor(0), effectiveTimelineGrade(legacy));
  ASSERT_FALSE(f.studio->gradeFor(0).nodes.empty());
  f.studio->setGrade(0, GradeGraph{});
  EXPECT_EQ(f.timeline->composition().gradeGraph, GradeGraph{});
  EXPECT_TRUE(f.studio->gradeFor(0).nodes.empty()) << "no legacy conversion comes back";
  EXPECT_TRUE(f.timeline->composition().settingsBySegment.empty());
}

TEST(ColorStudioController, KeysCoalescePerTarget) {
  struct Case {
    const char* name;
    std::optional<std::string> first, second;
    ColorTarget secondTarget;
    size_t steps;
  };
  // Two writes share an undo step only if both carry the same key and go to the same target;
  // writes without a key never join.
  for (const Case& c : {Case{"same key", "lift", "lift", ColorTarget::clip, 1},
                        Case{"other key", "lift", "gain", ColorTarget::clip, 2},
                        Case{"no key", std::nullopt, std::nullopt, ColorTarget::clip, 2},
                        Case{"other target", "lift", "lift", ColorTarget::timeline, 2}}) {
    SCOPED_TRACE(c.name);
    StudioFixture f;
    const auto before = f.timeline->undoCount();
    f.studio->setGrade(0, kPrimary, c.first);
    f.studio->setTarget(c.secondTarget);
    f.studio->setGrade(0, kCurves, c.second);
    EXPECT_EQ(f.timeline->undoCount() - before, c.steps);
  }
}

TEST(ColorStudioController, ApplyToAllClipsIsOneStep) {
  // Clip s2 already has settings of its own, which shows that the graph is added to an existing
  // entry instead of replacing it.
  StudioFixture f(testing::withSettings({}, "s2", [](SegmentSettings& s) { s.speed = 2; }));
  const auto before = f.timeline->undoCount();
  EXPECT_EQ(f.studio->applyToAllClips(kPrimary), 3);
  EXPECT_EQ(f.timeline->undoCount(), before + 1);
  EXPECT_EQ(f.timeline->composition().settingsBySegment.size(), 3u);
  for (const char* id : {"s1", "s2", "s3"}) EXPECT_EQ(f.clipGraph(id), kPrimary) << id;
  EXPECT_EQ(f.timeline->composition().segmentSettings("s2").speed, 2) << "other settings kept";
  EXPECT_EQ(f.studio->applyToAllClips(GradeGraph{}), 3);
  for (const char* id : {"s1", "s2", "s3"}) EXPECT_EQ(f.clipGraph(id), std::nullopt) << id;
}

TEST(ColorStudioController, SettersNotifyOnceAndSwitchingTargetClearsTheNode) {
  StudioFixture f;
  f.studio->selectNode("n2");
  f.studio->setTarget(ColorTarget::timeline);
  EXPECT_EQ(f.studio->selectedNodeId(), std::nullopt);
  f.studio->setBypass(true);
  f.studio->setPickingColor(true);
  f.studio->setShowMatte(true);
  f.studio->setCopiedGrade(kPrimary);
  // Six setter calls, six notices: clearing the node while switching the target does not send a
  // second one.
  EXPECT_EQ(f.notified, 6);
  EXPECT_TRUE(f.studio->bypassGrades() && f.studio->pickingColor() && f.studio->showMatte());
  // Split positions are limited to 0..1, so 1.7 is stored as 1 and -0.2 as 0.
  for (const auto& [value, stored] :
       std::vector<std::pair<double, double>>{{1.7, 1}, {-0.2, 0}, {0.25, 0.25}}) {
    f.studio->setSplitPosition(value);
    EXPECT_EQ(f.studio->splitPosition(), stored) << value;
  }
}

TEST(ColorStudioController, StillsAreReleasedOnceAndDisposeEndsNotices) {
  StudioFixture f;
  std::vector<CompareStillPtr> stills;
  std::vector<std::weak_ptr<const RgbaImage>> images;
  for (int i = 0; i < 4; ++i) {
    auto image = std::make_shared<const RgbaImage>(RgbaImage{1, 1, {1, 2, 3, 255}});
    images.push_back(image);
    // Moving the image leaves the still as its sole owner, so the weak pointers show exactly when
    // the image is let go.
    stills.push_back(std::make_shared<CompareStill>(CompareStill{std::move(image)}));
    f.studio->addStill(stills.back());
  }
  f.studio->selectStill(stills[1]);
  f.studio->removeStill(stills[1]);
  EXPECT_EQ(f.studio->selectedStill(), nullptr) << "removing the selected still deselects";
  // The test still holds this still, so the image can only be gone because removal dropped it from
  // within the still.
  EXPECT_TRUE(images[1].expired());
  EXPECT_EQ(f.studio->stills().size(), 3u);
  f.studio->removeStill(stills[1]);  // not in the list any more: nothing
  const int before = f.notified;
  stills = {stills[1]};  // the three left are held by the studio alone
  EXPECT_FALSE(images[0].expired());
  f.studio->dispose();
  // Disposing frees the images although the list keeps its three entries.
  for (const auto& image : images) EXPECT_TRUE(image.expired());
  EXPECT_EQ(f.studio->stills().size(), 3u) << "the list itself stays";
  f.studio->setBypass(true);
  f.studio->addStill(std::make_shared<CompareStill>());
  EXPECT_EQ(f.notified, before);
  // After disposal the setter changes nothing, besides sending no notice.
  EXPECT_FALSE(f.studio->bypassGrades());
}

}  // namespace
}  // namespace tandrel
