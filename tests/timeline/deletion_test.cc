/*
 * Checks what deleting timeline items does to segments, gaps, overlay items, captions, the
 * selection and the undo history. The tests open new controllers over the same composition, name
 * the items to delete by id or by selection, run a deletion operation and compare the result with
 * literal expectations. Overlay items are compared as one string, so an item that moved or
 * vanished by accident shows up even when a case is about something else. Except for deleteItems,
 * which is given ids, the operations read the controller's selection, so it has to be set before
 * they run.
 */
#include <gtest/gtest.h>

#include "edit_fixtures.h"
#include "timeline/ops/deletion.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using namespace testing;
using Ids = std::vector<std::string>;
using Gaps = std::map<std::string, int64_t>;

// Clips a, b, c of 1000 ms with 500 ms before b (a 0..1000, b 1500..2500,
// c 2500..3500); b has settings of its own. Text track "tx": t1 0..2000,
// t2 2000..3000, t3 5000..6000; "tx2": u 3000..4000; locked "lk": l1
// 0..1000, l2 3000..4000. Captions on with lines L1 and L2.
ReelComposition fixture() {
  // Speed 2 makes b's 2000 ms of source play in 1000 ms, so with the 500 ms gap after a it sits at
  // 1500..2500. The speed also shows later whether b's settings outlived b.
  ReelComposition c = withSettings({}, "b", [](SegmentSettings& s) { s.speed = 2; });
  // A gap is keyed by the segment it comes before.
  c.gaps = Gaps{{"b", 500}};
  c.tracks = std::vector<Track>{trackOf("tx", TrackKind::text), trackOf("tx2", TrackKind::text),
                                trackOf("lk", TrackKind::text, true)};
  c.texts =
      std::vector<TextOverlay>{textOn("tx", "t1", 0, 2000),    textOn("tx", "t2", 2000, 3000),
                               textOn("tx", "t3", 5000, 6000), textOn("tx2", "u", 3000, 4000),
                               textOn("lk", "l1", 0, 1000),    textOn("lk", "l2", 3000, 4000)};
  c.captions.enabled = true;
  c.captions.lines =
      SharedList<CaptionLine>{captionLineOf("L1", 0, 400), captionLineOf("L2", 900, 1000)};
  return c;
}

// The main track's lock is part of the composition, so it has to be set before the controller
// takes that over, while the magnet is a switch on the controller. Setting the magnet adds no undo
// step, so the counts checked below come from deletions alone.
std::unique_ptr<TimelineController> openFixture(bool magnet = false, bool mainLocked = false) {
  ReelComposition c = fixture();
  c.mainTrack.locked = mainLocked;
  auto editor = openEditor({seg("a", 0, 1000), seg("b", 0, 2000), seg("c", 0, 1000)}, c);
  editor->setMainMagnet(magnet);
  return editor;
}

Ids lineIds(const TimelineController& editor) {
  Ids ids;
  for (const CaptionLine& line : editor.composition().captions.lines.value())
    ids.push_back(line.id);
  return ids;
}

// What itemsText gives for the untouched fixture. It follows list order, so u and the items of lk
// come after t3 although they start earlier.
constexpr const char* kAllTexts =
    "t:t1@tx:0 t:t2@tx:2000 t:t3@tx:5000 t:u@tx2:3000 t:l1@lk:0 t:l2@lk:3000";

TEST(Deletion, DeleteItemsByIdInOneStep) {
  // Worked numbers for the table: t1 spans 0..2000, so with ripple t2 moves from 2000 to 0 and t3
  // from 5000 to 3000, while u on tx2 stays. Deleting b with neither ripple nor magnet leaves c at
  // 2500, so the 500 ms gap and b's 1000 ms become a gap of 1500 before c. With either one on, no
  // gap is left and the map is empty.
  struct Case {
    const char* name;
    std::set<std::string> ids;
    bool captionsOff, ripple, magnet, mainLocked;
    Ids segments;
    Gaps gaps;
    std::string items;
    bool captionsOn;
    Ids lines;
  } cases[] = {
      {"items and a caption line",
       {"t2", "L1", "nothing"},
       false,
       false,
       false,
       false,
       {"a", "b", "c"},
       {{"b", 500}},
       "t:t1@tx:0 t:t3@tx:5000 t:u@tx2:3000 t:l1@lk:0 t:l2@lk:3000",
       true,
       {"L2"}},
      {"captions off keeps the lines",
       {"t1"},
       true,
       false,
       false,
       false,
       {"a", "b", "c"},
       {{"b", 500}},
       "t:t2@tx:2000 t:t3@tx:5000 t:u@tx2:3000 t:l1@lk:0 t:l2@lk:3000",
       false,
       {"L1", "L2"}},
      {"ripple moves the later items of the same track",
       {"t1"},
       false,
       true,
       false,
       false,
       {"a", "b", "c"},
       {{"b", 500}},
       "t:t2@tx:0 t:t3@tx:3000 t:u@tx2:3000 t:l1@lk:0 t:l2@lk:3000",
       true,
       {"L1", "L2"}},
      {"ripple leaves locked tracks, whose items are still deleted",
       {"l1"},
       false,
       true,
       false,
       false,
       {"a", "b", "c"},
       {{"b", 500}},
       "t:t1@tx:0 t:t2@tx:2000 t:t3@tx:5000 t:u@tx2:3000 t:l2@lk:3000",
       true,
       {"L1", "L2"}},
      {"magnet off: later segments keep their times",
       {"b"},
       false,
       false,
       false,
       false,
       {"a", "c"},
       {{"c", 1500}},
       kAllTexts,
       true,
       {"L1", "L2"}},
      {"magnet on: later segments close up",
       {"b"},
       false,
       false,
       true,
       false,
       {"a", "c"},
       {},
       kAllTexts,
       true,
       {"L1", "L2"}},
      {"ripple closes up with the magnet off",
       {"b"},
       false,
       true,
       false,
       false,
       {"a", "c"},
       {},
       kAllTexts,
       true,
       {"L1", "L2"}},
      {"a locked main track keeps its segments",
       {"b", "u"},
       false,
       false,
       false,
       true,
       {"a", "b", "c"},
       {{"b", 500}},
       "t:t1@tx:0 t:t2@tx:2000 t:t3@tx:5000 t:l1@lk:0 t:l2@lk:3000",
       true,
       {"L1", "L2"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto editor = openFixture(k.magnet, k.mainLocked);
    // t1 is selected in every case, also where it is not deleted, so the last check of the loop
    // shows that the selection is cleared whatever was removed.
    editor->select(SelectedItem{SelectionKind::text, "t1"});
    // Ids that match nothing are ignored, such as "nothing" in the first case. In the same way a
    // locked main track keeps b while u from the same set goes.
    deleteItems(*editor, k.ids, k.captionsOff, k.ripple);
    EXPECT_EQ(segmentIds(*editor), k.segments);
    EXPECT_EQ(editor->composition().gaps.toMap(), k.gaps);
    EXPECT_EQ(itemsText(editor->composition()), k.items);
    EXPECT_EQ(editor->composition().captions.enabled, k.captionsOn);
    EXPECT_EQ(lineIds(*editor), k.lines);
    // Settings of deleted segments stay in the composition.
    EXPECT_EQ(editor->composition().segmentSettings("b").speed, 2);
    EXPECT_EQ(editor->undoCount(), 1u);
    EXPECT_FALSE(editor->primarySelection());
  }
}

TEST(Deletion, DeletePrimaryByKind) {
  // The field steps separates a refused deletion from one that finds nothing. Segment b on a
  // locked main track leaves the count at 0, but a video selection with the id u, which only a
  // text has, records one step and changes no item.
  struct Case {
    const char* name;
    SelectedItem primary;
    bool mainLocked;
    Ids segments;
    std::string items;
    bool captionsOn;
    Ids lines;
    size_t steps;
  } cases[] = {
      {"a segment and its settings",
       {SelectionKind::segment, "b"},
       false,
       {"a", "c"},
       kAllTexts,
       true,
       {"L1", "L2"},
       1},
      {"no segment from a locked main track",
       {SelectionKind::segment, "b"},
       true,
       {"a", "b", "c"},
       kAllTexts,
       true,
       {"L1", "L2"},
       0},
      {"a text",
       {SelectionKind::text, "u"},
       false,
       {"a", "b", "c"},
       "t:t1@tx:0 t:t2@tx:2000 t:t3@tx:5000 t:l1@lk:0 t:l2@lk:3000",
       true,
       {"L1", "L2"},
       1},
      {"only the list of the selected kind",
       {SelectionKind::video, "u"},
       false,
       {"a", "b", "c"},
       kAllTexts,
       true,
       {"L1", "L2"},
       1},
      {"the caption track as a whole",
       {SelectionKind::captions, std::nullopt},
       false,
       {"a", "b", "c"},
       kAllTexts,
       false,
       {"L1", "L2"},
       1},
      {"one caption line",
       {SelectionKind::captions, "L2"},
       false,
       {"a", "b", "c"},
       kAllTexts,
       true,
       {"L1"},
       1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto editor = openFixture(false, k.mainLocked);
    editor->setSelection(k.primary, {});
    deleteSelected(*editor);
    EXPECT_EQ(segmentIds(*editor), k.segments);
    EXPECT_EQ(itemsText(editor->composition()), k.items);
    EXPECT_EQ(editor->composition().captions.enabled, k.captionsOn);
    EXPECT_EQ(lineIds(*editor), k.lines);
    EXPECT_EQ(editor->undoCount(), k.steps);
  }
  auto editor = openFixture();
  editor->setSelection(SelectedItem{SelectionKind::segment, "b"}, {});
  deletePrimary(*editor);
  // Deleting by selection also erases b's entry in the settings map, unlike deleteItems, which
  // keeps it.
  EXPECT_EQ(editor->composition().settingsBySegment.find("b"), nullptr);
  // The magnet is off, so c stays at 2500, which is 1500 after the end of a.
  EXPECT_EQ(editor->composition().gaps.toMap(), (Gaps{{"c", 1500}}));
}

TEST(Deletion, DeletingASelectionWithTheCaptionTrackSwitchesCaptionsOff) {
  auto editor = openFixture();
  // The primary item and the additional ones go together, each handled by its kind. The captions
  // entry has no id, so it stands for the whole track: captions go off and both lines stay.
  editor->setSelection(SelectedItem{SelectionKind::text, "t1"},
                       {{SelectionKind::captions, std::nullopt}, {SelectionKind::segment, "a"}});
  deleteSelected(*editor);
  EXPECT_EQ(segmentIds(*editor), (Ids{"b", "c"}));
  EXPECT_EQ(itemsText(editor->composition()),
            "t:t2@tx:2000 t:t3@tx:5000 t:u@tx2:3000 t:l1@lk:0 t:l2@lk:3000");
  EXPECT_FALSE(editor->composition().captions.enabled);
  EXPECT_EQ(lineIds(*editor), (Ids{"L1", "L2"}));
}

TEST(Deletion, RippleDeleteOfTheSelectionAndItsUndo) {
  auto editor = openFixture();
  rippleDeleteSelected(*editor);
  EXPECT_EQ(editor->undoCount(), 0u) << "nothing selected, nothing deleted";

  // Compared by value after a single undo, so the segment, the text and the shifts of the later
  // texts must all belong to one commit.
  const auto before = editor->currentSnapshot();
  editor->setSelection(SelectedItem{SelectionKind::text, "t1"}, {{SelectionKind::segment, "a"}});
  rippleDeleteSelected(*editor);
  EXPECT_EQ(segmentIds(*editor), (Ids{"b", "c"}));
  // Only t1's 2000 ms shift the texts on tx. Removing the 1000 ms of segment a moves no overlay
  // item, so t3 lands at 3000 and not at 2000.
  EXPECT_EQ(itemsText(editor->composition()),
            "t:t2@tx:0 t:t3@tx:3000 t:u@tx2:3000 t:l1@lk:0 t:l2@lk:3000");
  editor->undo();
  EXPECT_EQ(editor->current(), *before);
}

}  // namespace
}  // namespace tandrel
