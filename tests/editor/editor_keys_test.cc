/*
 * Sends synthetic key events to an assembled editor window and checks what the shortcuts do to the
 * timeline, the playhead, the tool and the playback. The fixture opens a reel, puts the focus on
 * the shortcut scope and waits for pending seeks. The tests then tap keys, let the main loop run
 * and read the outcome from the screen state and its timeline controller. Seeks and playback
 * finish asynchronously, so a playhead or player check comes after a wait. The long table test is
 * one continuous session in which rows build on what earlier rows left behind; the last test
 * repeats a few keys on real players with longer timeouts.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "controls/ui/app_shortcuts_scope.h"
#include "core/shell_providers.h"
#include "editor/ui/reel_editor_screen.h"
#include "editor_screen_window.h"
#include "preview/preview_player.h"
#include "support/ui/widgets.h"
#include "timeline/ops/markers.h"
#include "timeline/ops/selection.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// The assembled editor on the real database with fake media players, keys
// sent as GDK key events through its window.
class EditorKeys : public testing::EditorScreenWindow {
 protected:
  // Opens the reel ready for keys: the focus goes to the shortcut scope, and a seek begun by the
  // opening must end first, or it could still move the playhead after a test's first key.
  ReelEditorScreen& openScreen(const std::string& reelId) {
    ReelEditorScreen& screen = show(reelId, 1400, 900);
    if (screen.shortcutsScope()) screen.shortcutsScope()->grab_focus();
    EXPECT_TRUE(waitFor([&] { return !screen.state().playback().seekPending(); }));
    return screen;
  }
  // Taps the key on the window's GDK window and then pumps the main loop briefly, so that handlers
  // have run before the caller checks. Work that takes longer, such as a seek or a start of
  // playback, still needs settle or waitFor.
  void key(guint keyval, unsigned mods = 0) {
    testing::tapKey(window_->window(), keyval, mods);
    pump(20);
  }
  // Waits until no seek is pending. Keys that act at the playhead, and checks that read it, need
  // this after seekPreview.
  void settle(EditorScreenState& state) {
    EXPECT_TRUE(waitFor([&] { return !state.playback().seekPending(); }));
  }
};

constexpr unsigned kCtrl = GDK_CONTROL_MASK;
constexpr unsigned kShift = GDK_SHIFT_MASK;
// GDK 3 has no mask named after Alt; Mod1 is the modifier that Alt normally maps to.
constexpr unsigned kAlt = GDK_MOD1_MASK;

// One row per command id: the keys pressed and what must hold afterwards.
// The rows run in order on one editor: a1 0..2 s, a2 0..2 s, a1 2..4 s
// (cuts at 2 s and 4 s, 6 s long) and two sound effects in the first second.
TEST_F(EditorKeys, EveryCommandOfTheEditorHasItsEffect) {
  ReelComposition sounds;
  sounds.audioClips = SharedList<AudioClip>(testing::soundEffects(2, 500, 1000));
  // The checks below name these parts by id: r1-s0 and r1-s1 are the first two segments and c0 is
  // the sound that starts at 0.
  addReel("r1", "reel", {{"a1", 0, 2000}, {"a2", 0, 2000}, {"a1", 2000, 4000}}, sounds);
  ReelEditorScreen& screen = openScreen("r1");
  EditorScreenState& state = screen.state();
  TimelineController& c = *state.controller();
  std::vector<std::string> zooms;
  // The two zoom callbacks are replaced by recorders, so the zoom rows check what the keys ask for
  // and not a changed view. The factor is cut to four characters: 1.25 prints as 1.250000 and is
  // stored as "1.25", 0.8 as "0.80".
  state.timelineHandle().zoomBy = [&](double f, std::optional<double>) {
    zooms.push_back(std::to_string(f).substr(0, 4));
  };
  state.timelineHandle().zoomToFit = [&] { zooms.emplace_back("fit"); };
  // Moves the playhead and waits for it to rest, so that the keys of a row act at exactly this
  // time.
  auto seek = [&](int64_t ms) {
    state.seekPreview(ms, false);
    settle(state);
  };
  auto segments = [&] { return c.reel().segments.size(); };
  auto markers = [&] { return c.composition().markers.toVector(); };
  // The player starts and stops asynchronously, so rows wrap this in waitFor instead of reading it
  // once.
  auto playing = [&] { return state.previewPlayer().isPlaying().state(); };
  const auto snapshot = [&] { return c.currentSnapshot(); };

  // before may be left empty and is then skipped; check is called without a test, so a row must
  // supply it. check runs once, after the last key of the row, and may itself wait.
  struct Row {
    const char* id;
    std::vector<std::pair<guint, unsigned>> keys;
    std::function<void()> before;
    std::function<bool()> check;
  };
  auto segment = [](const char* id) { return SelectedItem{SelectionKind::segment, id}; };
  auto sound = [](const char* id) { return SelectedItem{SelectionKind::audio, id}; };
  // Looks the clip up anew on each call, so a check sees the edit its keys have just made. An
  // unknown id gives a default AudioClip instead of a failure, so a mistyped id shows up as a
  // wrong field value.
  auto soundOf = [&](const std::string& id) {
    for (const AudioClip& clip : c.composition().audioClips) {
      if (clip.id == id) return clip;
    }
    return AudioClip{};
  };
  // Shared by keep and unchanged, which work as a pair: keep stores the snapshot before the keys,
  // unchanged compares afterwards. A row that uses the check without keep would compare with the
  // snapshot of an earlier row.
  SnapshotPtr kept;
  auto unchanged = [&] { return c.currentSnapshot() == kept && state.clipboardItems().empty(); };
  auto keep = [&] { kept = snapshot(); };
  // Order matters here. The marker at 1000 is set, undone, redone, then undone and redone again
  // through Ctrl+Y. Copy, cut and duplicate come before any row has selected something, so they
  // must change nothing. The playhead rows chain as well: nextCut starts at 1999, one millisecond
  // before the cut at 2000, and must land on 4000, so a cut that close counts as already reached;
  // prevCut then goes from 4000 to 2000, where markIn is set.
  const std::vector<Row> rows{
      {"edit.undo (empty stack)", {{GDK_KEY_z, kCtrl}}, keep, unchanged},
      {"timeline.marker",
       {{GDK_KEY_m, 0}},
       [&] { seek(1000); },
       [&] { return markers() == std::vector<int64_t>{1000}; }},
      {"edit.undo", {{GDK_KEY_z, kCtrl}}, {}, [&] { return markers().empty() && c.canRedo(); }},
      {"edit.redo",
       {{GDK_KEY_z, kCtrl | kShift}},
       {},
       [&] { return markers() == std::vector<int64_t>{1000}; }},
      {"edit.redo (Ctrl+Y)",
       {{GDK_KEY_z, kCtrl}, {GDK_KEY_y, kCtrl}},
       {},
       [&] { return markers() == std::vector<int64_t>{1000}; }},
      {"edit.copy", {{GDK_KEY_c, kCtrl}}, keep, unchanged},
      {"edit.cut", {{GDK_KEY_x, kCtrl}}, keep, unchanged},
      {"edit.paste (empty clipboard)", {{GDK_KEY_v, kCtrl}}, keep, unchanged},
      {"edit.duplicate", {{GDK_KEY_d, kCtrl}}, keep, unchanged},
      {"edit.selectAll",
       {{GDK_KEY_a, kCtrl}},
       {},
       [&] {
         // The selection made here is what the group row acts on. Later, D at 2500 picks r1-s1,
         // which covers 2000 to 4000. Delete leaves two segments; after an undo, Shift+Delete
         // removes the same one and closes the gap, so the layer ends at 6000 - 2000 = 4000.
         return std::all_of(c.reel().segments.begin(), c.reel().segments.end(),
                            [&](const ReelSegment& s) {
                              return isSelected(c, {SelectionKind::segment, s.id});
                            });
       }},
      {"edit.group", {{GDK_KEY_g, kCtrl}}, {}, [&] { return c.composition().groups.size() == 1; }},
      {"edit.ungroup",
       {{GDK_KEY_g, kCtrl | kShift}},
       {},
       [&] { return c.composition().groups.size() == 0; }},
      {"cut.selectAtPlayhead",
       {{GDK_KEY_d, 0}},
       [&] { seek(2500); },
       [&] { return c.primarySelection() && c.primarySelection()->id == "r1-s1"; }},
      {"edit.delete", {{GDK_KEY_Delete, 0}}, {}, [&] { return segments() == 2; }},
      {"edit.rippleDelete",
       {{GDK_KEY_z, kCtrl}, {GDK_KEY_d, 0}, {GDK_KEY_Delete, kShift}},
       {},
       [&] { return segments() == 2 && c.layout().layerEndMs() == 4000; }},
      {"edit.undo (the ripple delete)", {{GDK_KEY_z, kCtrl}}, {}, [&] { return segments() == 3; }},
      {"edit.copyAttributes",
       {{GDK_KEY_c, kCtrl | kShift}},
       [&] { c.select(segment("r1-s0")); },
       [&] { return state.copiedSettings().has_value(); }},
      {"edit.pasteAttributes (onto a sound)",
       {{GDK_KEY_v, kCtrl | kShift}},
       [&] {
         // The copied settings come from a segment, and pasting them onto a sound must do nothing.
         // c0 stays selected for the toggle and nudge rows that follow. Those start at 0, where a
         // nudge to the left has no room; one step right gives 33, ten steps left stop at 0 again,
         // and ten steps right give 333, not 330, so ten frames are rounded as a whole.
         c.select(sound("c0"));
         // Taken after the selection, so that selecting the sound cannot count as a change made by
         // the paste.
         keep();
       },
       [&] { return c.currentSnapshot() == kept; }},
      {"edit.toggleEnabled", {{GDK_KEY_e, kShift}}, {}, [&] { return soundOf("c0").disabled; }},
      {"edit.nudgeLeft (at 0)",
       {{GDK_KEY_Left, kAlt}},
       {},
       [&] { return soundOf("c0").start == 0; }},
      {"edit.nudgeRight", {{GDK_KEY_Right, kAlt}}, {}, [&] { return soundOf("c0").start == 33; }},
      {"edit.nudgeLeft10",
       {{GDK_KEY_Left, kAlt | kShift}},
       {},
       [&] { return soundOf("c0").start == 0; }},
      {"edit.nudgeRight10",
       {{GDK_KEY_Right, kAlt | kShift}},
       {},
       [&] { return soundOf("c0").start == 333; }},
      {"cut.split (then refused at the new cut)",
       {{GDK_KEY_s, 0}, {GDK_KEY_b, kCtrl}},
       [&] {
         // Drops the sound still selected from the rows above. S then cuts the middle segment at
         // 3000, which makes four segments. Ctrl+B at the same playhead would cut off an empty
         // piece, so the count must stay at four.
         c.select(std::nullopt);
         seek(3000);
       },
       [&] { return segments() == 4; }},
      {"cut.trimStart",
       {{GDK_KEY_q, 0}},
       [&] { seek(5000); },
       [&] { return segments() == 4 && c.reel().segments.back().startMs == 3000; }},
      {"cut.trimEnd",
       {{GDK_KEY_w, 0}},
       [&] {
         // The playhead at 1000 lies 1000 ms into the first segment, so its source end moves from
         // 2000 to 1000. The row before works the same way from the other side: 5000 is 1000 ms
         // into the last segment, which begins at 4000 with source start 2000, hence startMs 3000.
         c.select(std::nullopt);
         seek(1000);
       },
       [&] { return segments() == 4 && c.reel().segments.front().endMs == 1000; }},
      {"edit.undo (the splits and trims)",
       {{GDK_KEY_z, kCtrl},
        {GDK_KEY_z, kCtrl},
        {GDK_KEY_z, kCtrl},
        {GDK_KEY_z, kCtrl},
        {GDK_KEY_z, kCtrl}},
       {},
       [&] { return segments() == 3 && c.layout().mainEnd() == 6000; }},
      {"play.playPause", {{GDK_KEY_space, 0}}, {}, [&] { return waitFor(playing); }},
      {"play.playPause (pause)",
       {{GDK_KEY_space, 0}},
       {},
       [&] { return waitFor([&] { return !playing(); }); }},
      {"play.reverse", {{GDK_KEY_j, 0}}, {}, [&] { return state.shuttleRate() == -1; }},
      {"play.stop",
       {{GDK_KEY_k, 0}},
       {},
       [&] { return state.shuttleRate() == 0 && waitFor([&] { return !playing(); }); }},
      {"play.forward", {{GDK_KEY_l, 0}}, {}, [&] { return waitFor(playing); }},
      {"play.forward (2x)", {{GDK_KEY_l, 0}}, {}, [&] { return state.shuttleRate() == 2; }},
      {"play.stop (again)",
       {{GDK_KEY_k, 0}},
       {},
       [&] { return state.shuttleRate() == 0 && waitFor([&] { return !playing(); }); }},
      {"play.nextFrame",
       {{GDK_KEY_Right, 0}},
       [&] { seek(3000); },
       [&] { return state.playheadMs() == 3033; }},
      {"play.prevFrame", {{GDK_KEY_Left, 0}}, {}, [&] { return state.playheadMs() == 3000; }},
      {"play.forward1s", {{GDK_KEY_Right, kShift}}, {}, [&] { return state.playheadMs() == 4000; }},
      {"play.back1s", {{GDK_KEY_Left, kShift}}, {}, [&] { return state.playheadMs() == 3000; }},
      {"play.goEnd", {{GDK_KEY_End, 0}}, {}, [&] { return state.playheadMs() == 6000; }},
      {"play.goStart", {{GDK_KEY_Home, 0}}, {}, [&] { return state.playheadMs() == 0; }},
      {"play.nextCut",
       {{GDK_KEY_Down, 0}},
       [&] { seek(1999); },
       [&] { return state.playheadMs() == 4000; }},
      {"play.prevCut", {{GDK_KEY_Up, 0}}, {}, [&] { return state.playheadMs() == 2000; }},
      {"play.markIn", {{GDK_KEY_i, 0}}, {}, [&] { return c.markIn() == 2000; }},
      {"play.markOut",
       {{GDK_KEY_o, 0}},
       [&] { seek(3000); },
       [&] { return c.markOut() == 3000 && markedRange(c); }},
      {"play.loopRange",
       {{GDK_KEY_l, kCtrl}},
       [&] { seek(5000); },
       [&] { return state.playback().loopMarkedRange && state.playheadMs() == 2000; }},
      {"play.clearMarks", {{GDK_KEY_x, 0}}, {}, [&] { return !c.markIn() && !c.markOut(); }},
      {"timeline.zoomIn",
       {{GDK_KEY_equal, kCtrl}, {GDK_KEY_plus, kShift}},
       {},
       [&] {
         // Both key combinations must ask for the same factor. The list is not cleared between
         // rows, which is why the next row expects 0.80, the inverse of 1.25, as its third entry.
         return zooms == std::vector<std::string>{"1.25", "1.25"};
       }},
      {"timeline.zoomOut",
       {{GDK_KEY_minus, 0}},
       {},
       [&] { return zooms.back() == "0.80" && zooms.size() == 3; }},
      {"timeline.zoomFit", {{GDK_KEY_z, kShift}}, {}, [&] { return zooms.back() == "fit"; }},
      {"timeline.snapping",
       {{GDK_KEY_n, 0}},
       {},
       [&] { return waitFor([&] { return !container().read(settingsProvider).editorSnapping; }); }},
      {"timeline.nextMarker",
       {{GDK_KEY_m, kShift}},
       [&] { seek(0); },
       [&] { return state.playheadMs() == 1000; }},
      {"timeline.prevMarker",
       {{GDK_KEY_m, kShift | kAlt}},
       [&] { seek(5000); },
       [&] { return state.playheadMs() == 1000; }},
      {"view.fullPreview", {{GDK_KEY_f, 0}}, {}, [&] { return state.fullPreview(); }},
      {"view.fullPreview (back)",
       {{GDK_KEY_f, kCtrl | kShift}},
       {},
       [&] { return !state.fullPreview(); }},
      {"app.save",
       {{GDK_KEY_s, kCtrl}},
       [&] { recorded_.messages.clear(); },
       [&] { return waitFor([&] { return !c.hasUnsavedChanges() && !c.isSaveScheduled(); }); }},
      {"tool.blade", {{GDK_KEY_b, 0}}, {}, [&] { return state.tool() == TrimTool::blade; }},
      {"tool.select", {{GDK_KEY_v, 0}}, {}, [&] { return state.tool() == TrimTool::select; }},
      {"tool.blade (c)", {{GDK_KEY_c, 0}}, {}, [&] { return state.tool() == TrimTool::blade; }},
      {"tool.ripple", {{GDK_KEY_r, 0}}, {}, [&] { return state.tool() == TrimTool::ripple; }},
      {"tool.roll", {{GDK_KEY_r, kShift}}, {}, [&] { return state.tool() == TrimTool::roll; }},
      {"tool.slip", {{GDK_KEY_y, 0}}, {}, [&] { return state.tool() == TrimTool::slip; }},
      {"tool.slide", {{GDK_KEY_u, 0}}, {}, [&] { return state.tool() == TrimTool::slide; }},
      {"tool.select (Escape)",
       {{GDK_KEY_Escape, 0}},
       {},
       [&] { return state.tool() == TrimTool::select; }},
  };
  // Runs the rows in sequence. A failed check does not stop the loop, so when several ids are
  // reported the first one matters most: later rows may have started from a state they did not
  // expect.
  for (const Row& row : rows) {
    if (row.before) row.before();
    for (const auto& [keyval, mods] : row.keys) key(keyval, mods);
    EXPECT_TRUE(row.check()) << row.id;
  }
}

// Escape works in two stages. While a preview override is set, it drops the override and leaves
// the tool alone; the next press goes back to the select tool.
TEST_F(EditorKeys, EscapeCancelsATriedOutPreviewBeforeItSelectsTheSelectTool) {
  addReel("r1", "reel", {{"a1", 0, 4000}});
  ReelEditorScreen& screen = openScreen("r1");
  EditorScreenState& state = screen.state();
  TimelineController& c = *state.controller();
  // Leaves the select tool first, since otherwise the second Escape would have no visible effect.
  key(GDK_KEY_b);
  auto tried = std::make_shared<PreviewOverride>();
  // The override repeats the current composition: for this test it matters that one is set, not
  // what it shows.
  tried->composition = c.composition();
  tried->startMs = 200;
  tried->endMs = 900;
  c.setPreviewOverride(tried);
  key(GDK_KEY_Escape);
  EXPECT_FALSE(c.previewOverride());
  EXPECT_EQ(state.tool(), TrimTool::blade);
  key(GDK_KEY_Escape);
  EXPECT_EQ(state.tool(), TrimTool::select);
}

TEST_F(EditorKeys, LettersTypedIntoAFieldStayInTheField) {
  addReel("r1", "reel", {{"a1", 0, 4000}});
  ReelEditorScreen& screen = openScreen("r1");
  // A managed widget belongs to the container it is packed into, so the test does not delete it.
  auto* entry = Gtk::make_managed<Gtk::Entry>();
  auto* bar = screen.backButton()->get_parent();
  // The entry goes into the bar that holds the back button, inside the same window as the
  // shortcuts. Casting to a reference throws if the parent is not a Box, so a changed layout fails
  // here and not later.
  dynamic_cast<Gtk::Box&>(*bar).pack_start(*entry, Gtk::PACK_SHRINK);
  entry->show();
  entry->grab_focus();
  const SnapshotPtr before = screen.state().controller()->currentSnapshot();
  // Puts the playhead in the middle of the 4 s segment, where S would split it if the letter
  // reached the shortcuts. B would likewise switch to the blade, which the last check rules out.
  screen.state().seekPreview(2000, false);
  settle(screen.state());
  key(GDK_KEY_s);
  key(GDK_KEY_b);
  EXPECT_EQ(entry->get_text(), "sb");
  EXPECT_EQ(screen.state().controller()->currentSnapshot(), before);
  EXPECT_EQ(screen.state().tool(), TrimTool::select);
}

TEST_F(EditorKeys, ExportRenderAndUndoDoNothingOnAnEmptyReel) {
  addReel("empty", "reel", {});
  ReelEditorScreen& screen = openScreen("empty");
  // Counted before the keys, so that a dialog opened by one of them shows up as an extra toplevel.
  const auto windows = testing::toplevelWindows().size();
  key(GDK_KEY_e, kCtrl);
  key(GDK_KEY_m, kCtrl);
  key(GDK_KEY_z, kCtrl);
  // There is no event to wait for when nothing should happen, so a longer pump gives a late window
  // or navigation time to appear.
  pump(100);
  EXPECT_EQ(testing::toplevelWindows().size(), windows);
  // An undo that had taken something back would have left a step to redo.
  EXPECT_FALSE(screen.state().controller()->canRedo());
  EXPECT_TRUE(recorded_.navigations.empty());
}

TEST_F(EditorKeys, DigitsSwitchAnglesOnlyWithAMulticamGroup) {
  addAsset("a3");
  ReelComposition group;
  // Three angles: a1, a2 with offset 0 and a3 with offset 500. The key 5 therefore names no angle,
  // while 2 means a2.
  group.multicam = MulticamSetup{"a1", std::map<std::string, int64_t>{{"a2", 0}, {"a3", 500}}};
  addReel("multi", "reel", {{"a1", 0, 8000}}, group);
  addReel("plain", "reel", {{"a1", 0, 8000}});
  // The same keys run on a reel without a group and on one with it. Both hold the same 8 s
  // segment, so a difference can come from the group alone.
  for (const char* reel : {"plain", "multi"}) {
    SCOPED_TRACE(reel);
    ReelEditorScreen& screen = openScreen(reel);
    EditorScreenState& state = screen.state();
    state.seekPreview(4000, false);
    settle(state);
    const SnapshotPtr before = state.controller()->currentSnapshot();
    key(GDK_KEY_5);
    EXPECT_EQ(state.controller()->currentSnapshot(), before) << "no fifth angle";
    // On the reel with the group this cuts at the playhead and gives the second part to the other
    // angle: one segment becomes two, and the one that starts at 4000 shows a2.
    key(GDK_KEY_2);
    const auto& segments = state.controller()->reel().segments;
    if (std::string(reel) == "plain") {
      EXPECT_EQ(state.controller()->currentSnapshot(), before);
      continue;
    }
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].assetId, "a2");
    EXPECT_EQ(state.controller()->layout().placements[1].startMs, 4000);
    key(GDK_KEY_2, kCtrl);
    EXPECT_EQ(segments.size(), 2u) << "digits with a modifier are no angle keys";
  }
}

TEST_F(EditorKeys, KHeldTurnsJAndLIntoFrameStepsUntilTheFocusLeaves) {
  addReel("r1", "reel", {{"a1", 0, 8000}});
  ReelEditorScreen& screen = openScreen("r1");
  EditorScreenState& state = screen.state();
  state.seekPreview(3000, false);
  settle(state);
  key(GDK_KEY_l);
  ASSERT_TRUE(waitFor([&] { return state.previewPlayer().isPlaying().state(); }));
  // A second L while playing raises the shuttle rate to 2, so that the K below has a running
  // shuttle to end.
  key(GDK_KEY_l);
  ASSERT_EQ(state.shuttleRate(), 2);
  pump(100);
  // Sends the press without a release, so K counts as held for the keys that follow.
  testing::sendKey(window_->window(), GDK_KEY_k, 0, true);
  pump(20);
  settle(state);
  // Read after the shuttle has stopped and the seek has ended; the frame steps are measured from
  // here, one frame being 33 ms.
  const int64_t at = state.playheadMs();
  key(GDK_KEY_l);
  settle(state);
  EXPECT_EQ(state.shuttleRate(), 0);
  EXPECT_EQ(state.playheadMs(), at + 33);
  key(GDK_KEY_j);
  settle(state);
  EXPECT_EQ(state.playheadMs(), at);
  EXPECT_FALSE(state.previewPlayer().isPlaying().state());

  // K is released in another window: the next L plays.
  testing::deactivateWindow(window_->window());
  // The window never sees the release of K. Losing the focus must therefore clear the held state,
  // or the L below would step one frame instead of playing.
  testing::activateWindow(window_->window());
  key(GDK_KEY_l);
  EXPECT_TRUE(waitFor([&] { return state.previewPlayer().isPlaying().state(); }));
  // One L is plain playback and leaves the shuttle rate at 0; a second press would make it 2.
  EXPECT_EQ(state.shuttleRate(), 0);
}

// The same keys on libmpv players: three segments of two clips made by
// ffmpeg.
TEST_F(EditorKeys, KeysDriveTheRealPreview) {
  addTestClip("c1", 440);
  addTestClip("c2", 660);
  addReel("r1", "reel", {{"c1", 0, 1500}, {"c2", 0, 1500}, {"c1", 500, 2000}});
  // Calls show directly instead of openScreen because this test has to pass in its own players.
  ReelEditorScreen& screen = show("r1", 1400, 900, mpvPlayers());
  screen.shortcutsScope()->grab_focus();
  EditorScreenState& state = screen.state();
  PreviewPlayer& player = state.previewPlayer();
  // Both parts are needed: before the playlist exists there may be no seek pending yet, and that
  // alone would look finished.
  auto loaded = [&] { return player.playlist() && !state.playback().seekPending(); };
  ASSERT_TRUE(waitFor(loaded, 10000));

  key(GDK_KEY_Right);
  ASSERT_TRUE(waitFor(loaded, 10000));
  EXPECT_EQ(state.playheadMs(), 33);
  key(GDK_KEY_Down);
  ASSERT_TRUE(waitFor(loaded, 10000));
  // From 33 the next cut is the end of the first 1500 ms segment. Playlist entries count from 0,
  // so entry 1 is the second segment.
  EXPECT_EQ(state.playheadMs(), 1500);
  EXPECT_EQ(player.currentEntry().state(), 1u);

  key(GDK_KEY_space);
  // The playhead has to pass 1700, 200 ms beyond the cut, which shows that time advances while the
  // player runs.
  ASSERT_TRUE(waitFor([&] { return state.playheadMs() > 1700; }, 10000));
  key(GDK_KEY_space);
  ASSERT_TRUE(waitFor([&] { return !player.isPlaying().state(); }, 10000));

  // A reverse shuttle seeks backwards until K ends it.
  const int64_t from = state.playheadMs();
  key(GDK_KEY_j);
  // From rest, the first J sets the rate to -1 and the second doubles it to -2.
  key(GDK_KEY_j);
  EXPECT_EQ(state.shuttleRate(), -2);
  ASSERT_TRUE(waitFor([&] { return state.playheadMs() < from - 300; }, 10000));
  key(GDK_KEY_k);
  EXPECT_EQ(state.shuttleRate(), 0);
  ASSERT_TRUE(waitFor(loaded, 10000));
  // The player's last position reports of the shuttle may still be on their
  // way: the step below counts from where the playhead comes to rest.
  ASSERT_TRUE(waitFor(
      [&] {
        // Compares two readings taken 150 apart and accepts them if they are equal and no seek is
        // pending; otherwise waitFor samples again.
        const int64_t before = state.playheadMs();
        pump(150);
        return loaded() && state.playheadMs() == before;
      },
      10000));

  // K held: L steps one frame.
  const int64_t at = state.playheadMs();
  testing::sendKey(window_->window(), GDK_KEY_k, 0, true);
  key(GDK_KEY_l);
  ASSERT_TRUE(waitFor(loaded, 10000));
  EXPECT_EQ(state.playheadMs(), at + 33);
  // Releases K, so that the key does not stay held after the step.
  testing::sendKey(window_->window(), GDK_KEY_k, 0, false);
  EXPECT_FALSE(player.isPlaying().state());
  // Covers the whole test: no seek, cut or shuttle above may have made the player report an error.
  EXPECT_EQ(player.errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tandrel
