/*
 * Checks the operations that move items in time or between tracks: moveItems for a group,
 * retimeItem for one item with its links, and the segment helpers behind a sound tied to the main
 * track. Every case opens a fresh controller, sets linkage or magnet before the call, and then
 * compares the return value, the undo count and the resulting places. Place flattens any kind of
 * item to track, start and end, so that one table can mix videos, sounds, images, texts and
 * effects.
 */
#include <gtest/gtest.h>

#include "item_board.h"
#include "timeline/item_lookup.h"
#include "timeline/ops/item_moves.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::openBoard;

// Where an item lies; an empty track for a missing item.
struct Place {
  std::string track;
  int64_t start = 0;
  int64_t end = 0;
  bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& p) {
  return out << p.track << " " << p.start << ".." << p.end;
}

// A missing id gives a default Place with an empty track instead of failing, so a lost item shows
// up as a readable mismatch.
Place placeOf(const TimelineController& controller, const std::string& id) {
  const auto item = findItemById(controller.composition(), id);
  if (!item) return {};
  return {itemTrackId(*item), itemStart(*item), itemEnd(*item)};
}

using Places = std::map<std::string, Place>;

// Compares the listed ids and no others; an empty map therefore checks nothing, which suits the
// cases where the whole composition is compared instead.
void expectPlaces(const TimelineController& controller, const Places& expected) {
  for (const auto& [id, place] : expected) EXPECT_EQ(placeOf(controller, id), place) << id;
}

// The group shares one delta, cut so that its earliest movable item stops at 0. With "txt" at 20,
// a delta of -33 becomes -20, and "img" goes from 4000 to 3980, which keeps their distance.
TEST(MoveItems, MovesTheCollectedItemsByOneDeltaThatKeepsThemAfterZero) {
  using Starts = std::vector<std::pair<std::string, int64_t>>;
  struct Case {
    const char* name;
    // Start times as they were when the gesture began. They may differ from the stored ones: "img"
    // is passed as 3000 and lands at 3250, whatever its place on the board.
    Starts starts;
    int64_t delta;
    bool moved;
    Places expected;
  };
  const std::vector<Case> cases = {
      {"nudge left stops the earliest item at 0",
       {{"txt", 20}, {"img", 4000}},
       -33,
       true,
       {{"txt", {"t1", 0, 1480}}, {"img", {"v1", 3980, 4980}}}},
      {"drag passes the starts at its beginning",
       {{"img", 3000}},
       250,
       true,
       {{"img", {"v1", 3250, 4250}}}},
      {"an item on a locked track stays, and does not limit the delta",
       {{"vlock", 20}, {"img", 4000}},
       -100,
       true,
       {{"vlock", {"vL", 20, 1020}}, {"img", {"v1", 3900, 4900}}}},
      {"a clip linked to a segment is left out",
       {{"sa", 2000}, {"fx1", 200}},
       500,
       true,
       {{"sa", {"a1", 2000, 4000}}, {"fx1", {"fx", 700, 1500}}}},
      {"only locked and missing items", {{"vlock", 20}, {"nope", 0}}, 100, false, {}},
      {"only a segment-linked clip", {{"sa", 2000}}, 100, false, {{"sa", {"a1", 2000, 4000}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto controller = openBoard();
    EXPECT_EQ(moveItems(*controller, c.starts, c.delta, "nudge"), c.moved);
    // A false result goes with an untouched history, so a refused move leaves no empty undo step.
    EXPECT_EQ(controller->undoCount(), c.moved ? 1u : 0u);
    expectPlaces(*controller, c.expected);
  }
}

TEST(MoveItems, RepeatedDragUpdatesAreOneStepAndKeepWhatTheClipsPlay) {
  auto controller = openBoard();
  // The deltas count from the drag's beginning, and the starts passed in stay at 1000. The final
  // place is 1000 + 500 = 1500, not 1900, and the shared key folds the three calls into one undo
  // step.
  for (int64_t delta : {100, 300, 500}) {
    ASSERT_TRUE(moveItems(*controller, {{"v", 1000}, {"va", 1000}}, delta, "drag-v"));
  }
  EXPECT_EQ(controller->undoCount(), 1u);
  expectPlaces(*controller, {{"v", {"v1", 1500, 3500}}, {"va", {"a1", 1500, 3500}}});
  // Moving shifts the clips on the timeline only; the source positions must stay at 500, or the
  // clips would play other material.
  EXPECT_EQ(controller->composition().videos[0].sourceIn, 500);
  EXPECT_EQ(controller->composition().audioClips[0].sourceOffset, 500);
  controller->undo();
  EXPECT_EQ(controller->composition(), testing::itemBoard());
}

TEST(RetimeItem, MovesOneItemAndItsLinkedClips) {
  struct Case {
    const char* name;
    std::string id;
    // An empty start keeps the item's time and an empty track keeps its track, so a case can
    // change either one alone.
    std::optional<int64_t> start;
    std::optional<std::string> track;
    std::function<void(ReelComposition&)> adjust;
    bool linkage = true;
    bool done = true;
    Places expected;
  };
  const std::vector<Case> cases = {
      {"a video and its sound move alike",
       "v",
       1500,
       {},
       {},
       true,
       true,
       {{"v", {"v1", 1500, 3500}}, {"va", {"a1", 1500, 3500}}}},
      {"a start below 0 is taken as 0",
       "va",
       -300,
       {},
       {},
       true,
       true,
       {{"va", {"a1", 0, 2000}}, {"v", {"v1", 0, 2000}}}},
      {"without linkage the partner stays",
       "v",
       1500,
       {},
       {},
       false,
       true,
       {{"v", {"v1", 1500, 3500}}, {"va", {"a1", 1000, 3000}}}},
      {"a partner on a locked track stays",
       "v",
       1500,
       {},
       [](ReelComposition& c) {
         auto clips = c.audioClips.toVector();
         clips[0].trackId = "aL";
         c.audioClips = clips;
       },
       true,
       true,
       {{"v", {"v1", 1500, 3500}}, {"va", {"aL", 1000, 3000}}}},
      {"to another track of a kind that holds it",
       "img",
       {},
       "st",
       {},
       true,
       true,
       {{"img", {"st", 4000, 5000}}}},
      {"overlay items never go onto the main track", "v", 0, "__main__", {}, true, false, {}},
      {"a track that cannot hold the item", "v", {}, "t1", {}, true, false, {}},
      {"a locked target track", "v", {}, "vL", {}, true, false, {}},
      {"an item on a locked track", "vlock", 500, {}, {}, true, false, {}},
      {"a missing track", "v", {}, "nope", {}, true, false, {}},
      {"a missing item", "nope", 100, {}, {}, true, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition board = testing::itemBoard();
    if (c.adjust) c.adjust(board);
    auto controller = openBoard(board);
    controller->setLinkage(c.linkage);
    EXPECT_EQ(retimeItem(*controller, c.id, "drag-" + c.id, c.start, c.track), c.done);
    EXPECT_EQ(controller->undoCount(), c.done ? 1u : 0u);
    // A refused call must leave no partial change, such as a new start without the new track, so
    // the whole composition is compared.
    if (!c.done) {
      EXPECT_EQ(controller->composition(), board);
    }
    expectPlaces(*controller, c.expected);
  }
}

// The sound and segment "s2" move by the same amount, cut to the free time around the segment.
// With a gap of 200, "s2" lies at 2200; asking for 1500 wishes -500 but gets -200, so the segment
// lands at 2000 and the sound at 1800.
TEST(RetimeItem, ASoundLinkedToASegmentMovesItWithinTheRoomAroundIt) {
  struct Case {
    const char* name;
    bool magnet;
    std::map<std::string, int64_t> gaps;
    int64_t start;
    std::optional<std::string> track;
    bool done;
    int64_t segmentStart;
    Place sound;
  };
  const std::vector<Case> cases = {
      {"later, with no limit after the last segment",
       false,
       {},
       2300,
       {},
       true,
       2300,
       {"a1", 2300, 4300}},
      {"earlier, only into the gap before it",
       false,
       {{"s2", 200}},
       1500,
       {},
       true,
       2000,
       {"a1", 1800, 3800}},
      {"no room before: nothing moves", false, {}, 1500, {}, false, 2000, {"a1", 2000, 4000}},
      {"the magnet holds the segment", true, {}, 2500, {}, false, 2000, {"a1", 2000, 4000}},
      {"the magnet holds it, but the track may change",
       true,
       {},
       2500,
       "aL",
       false,
       2000,
       {"a1", 2000, 4000}},
      {"the magnet holds it, another free track",
       true,
       {},
       2500,
       "a2",
       true,
       2000,
       {"a2", 2000, 4000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition board = testing::itemBoard();
    board.gaps = c.gaps;
    auto tracks = board.tracks.toVector();
    // A second, unlocked audio track shows that a track change can succeed while the magnet
    // refuses the time change. The locked "aL" is the counterpart where both are refused.
    tracks.push_back({.id = "a2", .kind = TrackKind::audio});
    board.tracks = tracks;
    auto controller = openBoard(board);
    controller->setMainMagnet(c.magnet);
    EXPECT_EQ(retimeItem(*controller, "sa", "drag-sa", c.start, c.track), c.done);
    EXPECT_EQ(controller->undoCount(), c.done ? 1u : 0u);
    EXPECT_EQ(controller->layout().placementOf("s2")->startMs, c.segmentStart);
    // The neighbour must not be pushed aside to make room.
    EXPECT_EQ(controller->layout().placementOf("s1")->startMs, 0);
    EXPECT_EQ(placeOf(*controller, "sa"), c.sound);
  }
}

// The sign of the wish picks the side that limits it. "s1" ends at 2300 and "s2" starts at 2800,
// so 900 is cut to 500 for "s1" and -900 to -500 for "s2"; after the last segment there is no
// limit.
TEST(AllowedSegmentShift, LimitsTheShiftToTheFreeTimeAroundTheSegment) {
  struct Case {
    const char* name;
    std::string id;
    int64_t wished;
    int64_t allowed;
    bool magnet = false;
    bool locked = false;
  };
  // s1 at 300..2300, s2 at 2800..4800.
  const std::vector<Case> cases = {
      {"first segment, back to 0", "s1", -1000, -300},
      {"first segment, up to the next", "s1", 900, 500},
      {"last segment, no limit after", "s2", 100000, 100000},
      {"last segment, back to the previous end", "s2", -900, -500},
      {"inside the room", "s2", -200, -200},
      {"magnet on", "s2", -200, 0, true},
      {"main track locked", "s2", -200, 0, false, true},
      {"not laid out", "nope", -200, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReelComposition board = testing::itemBoard();
    board.gaps = std::map<std::string, int64_t>{{"s1", 300}, {"s2", 500}};
    board.mainTrack.locked = c.locked;
    auto controller = openBoard(board);
    controller->setMainMagnet(c.magnet);
    EXPECT_EQ(allowedSegmentShift(*controller, c.id, c.wished), c.allowed);
  }
}

// Places follow from the gaps, so moving one segment takes two edits: 200 more before "s1" and 200
// less before "s2". "s2" stays at 200 + 2000 + 300 = 2500, the same as 2000 + 500 before.
TEST(ShiftSegment, RewritesTheGapsSoTheOthersKeepTheirPlaces) {
  ReelComposition board = testing::itemBoard();
  board.gaps = std::map<std::string, int64_t>{{"s2", 500}};
  auto controller = openBoard(board);
  // The result is returned as a new composition and nothing is committed here; a shift of 0 gives
  // back an equal one.
  EXPECT_EQ(shiftSegment(*controller, board, "s1", 0), board);
  const ReelComposition shifted = shiftSegment(*controller, board, "s1", 200);
  EXPECT_EQ(shifted.gaps.toMap(), (std::map<std::string, int64_t>{{"s1", 200}, {"s2", 300}}));
}

TEST(LinkedItems, LinkedSegmentAndLinkMarks) {
  auto controller = openBoard();
  EXPECT_EQ(linkedSegmentOf(*controller, "sa"), "s2");
  EXPECT_EQ(linkedSegmentOf(*controller, "va"), std::nullopt) << "linked to a video clip";
  EXPECT_EQ(linkedSegmentOf(*controller, "v"), std::nullopt) << "not an audio clip";
  EXPECT_TRUE(hasLinkedItems(*controller, "v"));
  EXPECT_TRUE(hasLinkedItems(*controller, "sa"));
  EXPECT_FALSE(hasLinkedItems(*controller, "img"));
  // Turning linkage off hides the links from both queries although the items themselves have not
  // changed.
  controller->setLinkage(false);
  EXPECT_EQ(linkedSegmentOf(*controller, "sa"), std::nullopt);
  EXPECT_FALSE(hasLinkedItems(*controller, "v"));
}

}  // namespace
}  // namespace tandrel
