/*
 * Covers switching the main sequence between the recordings of a multicam group, by hand and from
 * detected speakers. For the automatic route, samples become window levels, the levels are aligned
 * to the main clock, the loudest angle per window gives a list of speaker switches, and
 * autoSwitchCuts applies that list to the reel. The tests feed each of these stages its own
 * hand-made input instead of chaining them. Tests that edit go through a controller, then read the
 * reel back and check its snapshot or undo count.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "timeline/multicam.h"
#include "timeline/ops/multicam_switch.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::makeController;
using testing::seg;

// A segment reduced to its asset and its source range, not its place on the timeline. The id is
// left out because cutting creates ids the tests cannot predict.
struct Piece {
  std::string asset;
  int64_t start, end;
  bool operator==(const Piece&) const = default;
};
// GoogleTest uses this to print readable ranges when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << p.asset << " " << p.start << ".." << p.end;
}

std::vector<Piece> pieces(const TimelineController& c) {
  std::vector<Piece> list;
  for (const auto& s : c.reel().segments) list.push_back({s.assetId, s.startMs, s.endMs});
  return list;
}

// The main angle M and angle B, whose recording runs 1500 ms behind, and C,
// 3000 ms ahead.
ReelComposition groupComposition() {
  ReelComposition composition;
  // An offset is added to the main angle's source time to get the same moment in the other
  // recording: 10000 in M is 11500 in B and 7000 in C. M has no entry of its own.
  composition.multicam =
      MulticamSetup{"M", std::map<std::string, int64_t>{{"B", 1500}, {"C", -3000}}};
  return composition;
}

TEST(Multicam, GroupQueries) {
  const MulticamSetup group = *groupComposition().multicam;
  // M belongs to the group without being in the map. X also reports offset 0, so the offset alone
  // cannot tell whether an asset is a member.
  const std::vector<std::tuple<std::string, int64_t, bool>> cases = {
      {"M", 0, true}, {"B", 1500, true}, {"C", -3000, true}, {"X", 0, false}};
  for (const auto& [id, offset, contained] : cases) {
    EXPECT_EQ(multicamOffsetOf(group, id), offset) << id;
    EXPECT_EQ(multicamContains(group, id), contained) << id;
  }
}

TEST(Multicam, SwitchAngleAt) {
  struct Case {
    const char* name;
    int64_t at;
    std::string angle;
    std::vector<Piece> expected;  // empty: refused
  };
  // The segment of M plays source 10000..20000 at timeline 0..10000, then a
  // segment of another asset.
  const std::vector<Case> cases = {
      {"50 ms in: the whole segment", 50, "B", {{"B", 11500, 21500}, {"X", 0, 1000}}},
      {"4000 ms in: cut there",
       4000,
       "B",
       {{"M", 10000, 14000}, {"B", 15500, 21500}, {"X", 0, 1000}}},
      {"to an angle ahead of the main one",
       4000,
       "C",
       {{"M", 10000, 14000}, {"C", 11000, 17000}, {"X", 0, 1000}}},
      {"80 ms before the end", 9920, "B", {}},
      {"the angle already playing", 4000, "M", {}},
      {"an angle outside the group", 4000, "X", {}},
      {"a segment that is no angle", 10500, "B", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A successful switch changes the reel, so each case starts from a fresh controller.
    auto controller = makeController(
        {seg("m", 10000, 20000, SegmentType::clip, "M"), seg("x", 0, 1000, SegmentType::clip, "X")},
        groupComposition());
    const SnapshotPtr before = controller->currentSnapshot();
    ASSERT_EQ(switchAngleAt(*controller, c.at, c.angle), !c.expected.empty());
    if (c.expected.empty()) {
      // This compares pointers: a refused switch must not even publish an equal snapshot.
      EXPECT_EQ(controller->currentSnapshot(), before);
      continue;
    }
    EXPECT_EQ(pieces(*controller), c.expected);
    // The front segment keeps its id whether it was cut or changed as a whole, so settings stored
    // under that id still apply.
    EXPECT_EQ(controller->reel().segments[0].id, "m");
    // Switching moves the source range but never the length: 10000 + 1000 stays 11000.
    EXPECT_EQ(controller->layout().mainEnd(), 11000);
  }
}

TEST(Multicam, SwitchingBackAtThePiecesFirstMillisecondReturnsToTheSameMoment) {
  auto controller = makeController({seg("m", 10000, 20000, SegmentType::clip, "M")},
                                   testing::withSettings(groupComposition(), "m", [](auto& s) {
                                     s.holdMs = 500;
                                     s.transition = TransitionType::fade;
                                   }));
  ASSERT_TRUE(switchAngleAt(*controller, 4000, "B"));
  const std::string pieceId = controller->reel().segments[1].id;
  const auto& settings = controller->composition();
  // The hold belongs to the end of the segment, so the cut moves it to the later piece. The fade
  // belongs to the start, so the new piece begins with a plain cut.
  EXPECT_EQ(settings.segmentSettings("m").holdMs, 0);
  EXPECT_EQ(settings.segmentSettings(pieceId).holdMs, 500);
  EXPECT_EQ(settings.segmentSettings(pieceId).transition, TransitionType::cut);
  // The time 4000 is exactly where the B piece begins, so that piece is changed as a whole. Its
  // source 15500 - 1500 returns to 14000, leaving no jump against the piece before it.
  ASSERT_TRUE(switchAngleAt(*controller, 4000, "M"));
  EXPECT_EQ(pieces(*controller), (std::vector<Piece>{{"M", 10000, 14000}, {"M", 14000, 20000}}));
  EXPECT_EQ(controller->reel().segments[1].id, pieceId);
}

TEST(Multicam, AnAngleWithoutMaterialForTheMomentIsRefused) {
  // C is 3000 ms ahead: source 2000 of M would be -1000 in C.
  auto controller =
      makeController({seg("m", 0, 10000, SegmentType::clip, "M")}, groupComposition());
  EXPECT_FALSE(switchAngleAt(*controller, 2000, "C"));
  // The refusal happens before anything is recorded, so the user gets no empty undo step.
  EXPECT_EQ(controller->undoCount(), 0u);
}

TEST(Multicam, WindowLevelsAndAlignment) {
  // A window takes 4000 samples, and one sample fewer yields no level. Of the 8500 samples below,
  // the last 500 are likewise dropped.
  EXPECT_TRUE(windowLevelsDb(std::vector<float>(3999, 0.5f)).empty());
  std::vector<float> samples(8500, 0.5f);
  std::fill(samples.begin() + 4000, samples.end(), 0.0f);
  const auto levels = windowLevelsDb(samples);
  ASSERT_EQ(levels.size(), 2u);
  // The level is the mean square in decibels: 0.5² = 0.25, about -6.02 dB. Silence would be minus
  // infinity, so it is held at -100.
  EXPECT_NEAR(levels[0], 10 * std::log10(0.25), 1e-6);
  EXPECT_NEAR(levels[1], -100, 1e-6);

  const std::vector<double> five = {1, 2, 3, 4, 5};
  EXPECT_EQ(alignedLevels(five, 0), five);
  // Each level stands for 500 ms. An offset of 1000 drops two levels from the front, and -1000
  // puts two silent ones there. An offset of 1249 is 2.498 windows and rounds to two.
  EXPECT_EQ(alignedLevels(five, 1000), (std::vector<double>{3, 4, 5}));
  EXPECT_EQ(alignedLevels(five, -1000), (std::vector<double>{-100, -100, 1, 2, 3, 4, 5}));
  EXPECT_EQ(alignedLevels(five, 1249), (std::vector<double>{3, 4, 5}));
}

TEST(Multicam, SpeakerTimeline) {
  using Levels = std::vector<std::pair<std::string, std::vector<double>>>;
  // A window where B (or A) is loudest against its median.
  auto levelsOf = [](const std::string& loud) {
    // With A loud in most windows its median is -10 and B's is -40. While A speaks both have an
    // excess of 0 and the tie goes to A; while B speaks the excess is -30 against 30.
    Levels levels = {{"A", {}}, {"B", {}}};
    for (char who : loud) {
      levels[0].second.push_back(who == 'A' ? -10 : -40);
      levels[1].second.push_back(who == 'B' ? -10 : -40);
    }
    return levels;
  };
  using Switches = std::vector<SpeakerSwitch>;
  EXPECT_EQ(speakerTimeline({}), Switches{});
  // B takes over at window 7, so at 7 * 500 = 3500, and holds for four windows until 5500. The
  // next two cases show that single windows, or a run of three, are too short to cause a switch.
  EXPECT_EQ(speakerTimeline(levelsOf("AAAAAAABBBBAAAA")),
            (Switches{{0, "A"}, {3500, "B"}, {5500, "A"}}));
  EXPECT_EQ(speakerTimeline(levelsOf("AAAAABABABABABAB")), (Switches{{0, "A"}}));
  EXPECT_EQ(speakerTimeline(levelsOf("AAAAAAABBBAAAA")), (Switches{{0, "A"}}));
  // Equal excess goes to the first angle; the shortest list sets the length.
  EXPECT_EQ(speakerTimeline({{"A", {0, 0, 0, 0, 0}}, {"B", {0, 0, 0, 0}}}), (Switches{{0, "A"}}));
}

TEST(Multicam, AutoSwitchCutsIsOneUndoStep) {
  auto controller = makeController({seg("m", 10000, 20000, SegmentType::clip, "M"),
                                    seg("b", 11500, 15500, SegmentType::clip, "B")},
                                   groupComposition());
  const SnapshotPtr before = controller->currentSnapshot();
  // Main clock: B from 12000, M from 16000. The first segment covers main
  // clock 10000..20000 (timeline 0..10000): cuts at 2000 and 6000. The second
  // covers 10000..14000 (timeline 10000..14000): back to M as a whole, then
  // a cut at 12000.
  const std::vector<SpeakerSwitch> speakers = {{0, "M"}, {12000, "B"}, {16000, "M"}};
  // A change of a whole segment counts like a cut: two in the first segment and two in the second.
  // B's source is the main clock plus 1500, so 12000 becomes 13500.
  EXPECT_EQ(autoSwitchCuts(*controller, speakers), 4);
  EXPECT_EQ(pieces(*controller), (std::vector<Piece>{{"M", 10000, 12000},
                                                     {"B", 13500, 17500},
                                                     {"M", 16000, 20000},
                                                     {"M", 10000, 12000},
                                                     {"B", 13500, 15500}}));
  EXPECT_EQ(controller->undoCount(), 1u);
  controller->undo();
  // Compared by value, so the test does not depend on undo handing back the same snapshot object.
  EXPECT_EQ(*controller->currentSnapshot(), *before);
  EXPECT_EQ(autoSwitchCuts(*controller, {}), 0);
}

}  // namespace
}  // namespace tandrel
