/*
 * Exercises the selection operations of the timeline editor: toggling, selecting all, picking the
 * item at a time, reading back the selected segments in order, and grouping. The fixture opens one
 * editor on a small reel with overlays, a group and a linked sound; the tests change its selection
 * through the operations and read it back as a list whose first entry is the primary. Tables of
 * cases share that editor, so each row sets the selection it starts from. The last test needs no
 * editor and checks the group clean-up on a bare composition.
 */
#include <gtest/gtest.h>

#include "edit_fixtures.h"
#include "timeline/ops/groups.h"
#include "timeline/ops/selection.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using namespace testing;
using Items = std::vector<SelectedItem>;

SelectedItem text(const char* id) { return {SelectionKind::text, id}; }
SelectedItem video(const char* id) { return {SelectionKind::video, id}; }
SelectedItem image(const char* id) { return {SelectionKind::image, id}; }
SelectedItem audio(const char* id) { return {SelectionKind::audio, id}; }
SelectedItem segment(const char* id) { return {SelectionKind::segment, id}; }

// Main sequence: hook h 0..1000, clips c1 1000..3000, c2 3000..4500 and,
// after a 500 ms gap, c3 5000..6000. Texts t1 0..1000 and t2 1000..2000 on
// "text-1"; t3 7000..8000 on "text-2"; video va 500..1500 on "v1"; image
// img on "v1"; the group {va, img, t3}; c1's sound "snd" linked by "L".
class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    ReelComposition c = testing::withSettings({}, "c1", [](SegmentSettings& s) { s.linkId = "L"; });
    c.gaps = std::map<std::string, int64_t>{{"c3", 500}};
    c.tracks =
        std::vector<Track>{trackOf("text-1", TrackKind::text), trackOf("text-2", TrackKind::text),
                           trackOf("v1", TrackKind::video), trackOf("aud", TrackKind::audio)};
    c.texts = std::vector<TextOverlay>{textOn("text-1", "t1", 0, 1000),
                                       textOn("text-1", "t2", 1000, 2000),
                                       textOn("text-2", "t3", 7000, 8000)};
    c.videos = std::vector<VideoClip>{videoOn("v1", "va", 500, 1000)};
    c.images = std::vector<ImageOverlay>{imageOn("v1", "img", 3000, 3500)};
    AudioClip sound = audioOn("aud", "snd", 1000, 2000);
    sound.linkId = "L";
    c.audioClips = std::vector<AudioClip>{sound};
    c.groups = {SharedList<std::string>{"va", "img", "t3"}};
    // The hook is listed third but plays first, so list order and playing order differ here. The
    // tests below depend on that difference.
    editor = openEditor({seg("c1", 0, 2000), seg("c2", 0, 1500),
                         seg("h", 0, 1000, SegmentType::hook), seg("c3", 0, 1000)},
                        c);
    // Added after the editor is open, so the counter starts at zero for the test's own calls.
    editor->addListener([this] { ++told; });
  }

  Items selection() const { return selectedItems(*editor); }

  std::unique_ptr<TimelineController> editor;
  int told = 0;
};

TEST_F(Selection, ToggleAddsAndRemovesWithGroupsAndLinks) {
  struct Case {
    const char* name;
    Items start;  // selected one by one with toggleSelection
    SelectedItem toggled;
    Items expected;
  } cases[] = {
      {"first toggle makes the primary", {}, text("t1"), {text("t1")}},
      {"toggling a grouped item brings its group",
       {text("t1")},
       video("va"),
       {text("t1"), video("va"), image("img"), text("t3")}},
      {"off on the primary: the first remaining becomes primary",
       {text("t1"), text("t2"), segment("c2")},
       text("t1"),
       {text("t2"), segment("c2")}},
      {"off on one member of a selected group clears the group", {video("va")}, image("img"), {}},
      {"a linked segment comes with its sound",
       {text("t2")},
       segment("c1"),
       {text("t2"), segment("c1"), audio("snd")}},
      {"an item that no longer exists is accepted", {}, text("gone"), {text("gone")}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Clears what the previous row left behind, since the rows share one editor.
    editor->select(std::nullopt);
    // Building the start through toggles also pulls in groups and links: starting with va alone
    // already selects img and t3, which is why toggling img off in that row leaves nothing.
    for (const auto& item : k.start) toggleSelection(*editor, item);
    toggleSelection(*editor, k.toggled);
    EXPECT_EQ(selection(), k.expected);
  }
}

TEST_F(Selection, SelectAllTakesEverythingInOrderOnce) {
  selectAll(*editor);
  // Segments come in list order, so h stands after c2 although it plays first. Partners follow the
  // item that brought them: snd comes right after c1, and img and t3 after va, which puts t3 ahead
  // of t1 and t2.
  const Items expected = {segment("c1"), audio("snd"), segment("c2"), segment("h"), segment("c3"),
                          video("va"),   image("img"), text("t3"),    text("t1"),   text("t2")};
  EXPECT_EQ(selection(), expected);
  // One select and one toggle per entry that was not yet selected.
  EXPECT_EQ(told, 7);

  auto empty = openEditor({});
  selectAll(*empty);
  EXPECT_FALSE(empty->primarySelection());
}

TEST_F(Selection, SelectItemAtPicksTheSelectedItemsTrackFirst) {
  // The rows pin the order of the search: the selected item's track, then the segment playing,
  // then items elsewhere. At 999 both t1 and va are on screen too, yet with nothing selected the
  // hook wins. Spans are half open, so at 1000 t1 is over and t2 has begun.
  struct Case {
    const char* name;
    std::optional<SelectedItem> selected;
    int64_t time;
    bool hit;
    std::optional<SelectedItem> primary;
  } cases[] = {
      {"another text on the selected text's track", text("t1"), 1500, true, text("t2")},
      {"an item's end is not on it", text("t1"), 1000, true, text("t2")},
      {"off the selected track: the segment playing", text("t1"), 2500, true, segment("c1")},
      {"the hook plays first", std::nullopt, 999, true, segment("h")},
      {"a gap without items misses", text("t1"), 4700, false, text("t1")},
      {"after the main end: items on any track", std::nullopt, 7000, true, text("t3")},
      {"at the main end nothing plays", segment("c2"), 6000, false, segment("c2")},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    editor->select(k.selected);
    EXPECT_EQ(selectItemAt(*editor, k.time), k.hit);
    // On a miss the earlier selection must stay, so those rows expect the item they started with.
    EXPECT_EQ(editor->primarySelection(), k.primary);
  }
}

TEST_F(Selection, SegmentsInOrderNeedOneRunOfOneType) {
  // A run is judged among segments of one type in sequence order. The clips c1, c2 and c3 form one
  // run although h stands between c2 and c3 in the list and a 500 ms gap comes before c3. Leaving
  // out c2 breaks the run.
  struct Case {
    const char* name;
    Items selected;
    std::optional<std::vector<std::string>> expected;
  } cases[] = {
      {"clips in any order come back in sequence order",
       {segment("c3"), segment("c1"), segment("c2")},
       std::vector<std::string>{"c1", "c2", "c3"}},
      {"a hook and the adjacent clip", {segment("h"), segment("c1")}, std::nullopt},
      {"not one run", {segment("c1"), segment("c3")}, std::nullopt},
      {"one segment is not enough", {segment("c1"), text("t1")}, std::nullopt},
      {"an unknown id", {segment("c1"), segment("zz")}, std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The first item is passed as the primary and the rest as additional items, so a row needs at
    // least one entry.
    editor->setSelection(k.selected.front(), {k.selected.begin() + 1, k.selected.end()});
    EXPECT_EQ(selectedSegmentsInOrder(*editor), k.expected);
  }
}

TEST_F(Selection, GroupingAndUngrouping) {
  // Two items of different groups become one group; the rest of their old
  // groups falls below two members and is dropped.
  ReelComposition c = editor->composition();
  c.groups = {SharedList<std::string>{"t1", "t2"}, SharedList<std::string>{"va", "img", "t3"}};
  editor->commit(c);
  // Taken after the setup commit, so that the commit itself is not counted in the checks below.
  const std::size_t steps = editor->undoCount();
  editor->setSelection(text("t1"), {video("va"), segment("c1"), {SelectionKind::captions, {}}});
  EXPECT_TRUE(groupSelected(*editor));
  EXPECT_EQ(editor->composition().groups,
            (SharedList<SharedList<std::string>>{SharedList<std::string>{"t1", "va"}}));

  editor->setSelection(segment("c1"), {});
  EXPECT_FALSE(groupSelected(*editor)) << "segments are no group members";
  EXPECT_FALSE(ungroupSelected(*editor)) << "no group holds a segment";
  // The two refused calls added no undo step; the one step is the successful grouping.
  EXPECT_EQ(editor->undoCount(), steps + 1);

  editor->setSelection(video("va"), {});
  EXPECT_TRUE(ungroupSelected(*editor));
  EXPECT_TRUE(editor->composition().groups.empty());
  EXPECT_EQ(editor->undoCount(), steps + 2);
}

// The call names x as removed, while gone is simply not in the composition. {a, b, gone} shrinks
// to {a, b} and stays; {c, gone} and {d, x} each shrink to one member and are dropped. Since b may
// stand in two results, groups are cleaned one by one and not merged.
TEST(Groups, GroupsWithoutDropsMissingItemsAndSmallGroups) {
  ReelComposition c;
  c.texts = std::vector<TextOverlay>{textOn("", "a", 0, 1), textOn("", "b", 0, 1),
                                     textOn("", "c", 0, 1), textOn("", "d", 0, 1)};
  c.groups = {SharedList<std::string>{"a", "b", "gone"}, SharedList<std::string>{"c", "gone"},
              SharedList<std::string>{"d", "x"}, SharedList<std::string>{"b", "d"}};
  EXPECT_EQ(groupsWithout(c, {"x"}),
            (SharedList<SharedList<std::string>>{SharedList<std::string>{"a", "b"},
                                                 SharedList<std::string>{"b", "d"}}));
}

}  // namespace
}  // namespace tandrel
