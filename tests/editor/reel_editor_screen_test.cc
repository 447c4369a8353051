/*
 * Opens a whole reel editor screen in a test window and checks that its panes, toolbar, inspector,
 * preview column and playback act on one shared editor state. Each test stores a reel with
 * addReel, builds the screen with show, then drives either the state or a real button and reads
 * the result back from the widgets or the controller. Some effects arrive only through the main
 * loop, so those checks wait with settle, waitFor or pump, while others are read at once because
 * the update is expected to be immediate.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

#include "controls/inspector_providers.h"
#include "controls/pane_layout.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/resizable_pane.h"
#include "controls/ui/transport_bar.h"
#include "controls/ui/zoomable_preview.h"
#include "editor/ui/editor_preview_column.h"
#include "editor/ui/inspector/clip_inspector.h"
#include "editor/ui/inspector/inspector_panel.h"
#include "editor/ui/reel_editor_screen.h"
#include "editor/ui/timeline/timeline_toolbar.h"
#include "editor/ui/timeline/timeline_view.h"
#include "editor_screen_window.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "preview/audio_clip_players.h"
#include "preview/preview_player.h"
#include "preview/ui/preview_badge.h"
#include "support/ui/widgets.h"
#include "timeline/color_studio_controller.h"
#include "timeline/editor_snapshot.h"
#include "timeline/timeline_controller.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using Segments = std::vector<std::tuple<std::string, int64_t, int64_t>>;

class EditorScreen : public testing::EditorScreenWindow {
 protected:
  // A pane the screen does not have counts as hidden, so a row of expectations needs no separate
  // null check. In GTK 3 is_visible also asks the ancestors, so a pane inside a hidden container
  // is reported as hidden too.
  static bool shown(ReelEditorScreen& screen, const PaneDefinition& pane) {
    auto* widget = screen.pane(pane.id);
    return widget && widget->is_visible();
  }
};

TEST_F(EditorScreen, PanesFollowTheModeAndFullPreviewAndKeepTheirSizes) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  // Stored before show, so the screen is built with the remembered size. 700 is over the limit on
  // purpose: 60 % of the 1000 px width is 600.
  container().read(paneSizesProvider)->set(panes::editorLibrary.id, 700);
  auto& screen = show("r1", 1000, 900);
  EditorScreenState& state = screen.state();
  auto* library = screen.pane(panes::editorLibrary.id);
  ASSERT_NE(library, nullptr);
  // The remembered size, limited to 60 % of the window.
  EXPECT_EQ(library->shownSize(), 600);
  struct Case {
    bool color;
    bool full;
    bool library, properties, nodes, side, timeline;
  };
  // Columns after the two switches are library, properties, nodes, side and timeline. The steps
  // run in order on one screen, and the last row repeats the first to prove that leaving color
  // mode and full preview brings the editing panes back.
  const std::vector<Case> cases{
      {false, false, true, true, false, false, true},
      {true, false, false, false, true, true, true},
      {true, true, false, false, false, false, false},
      {false, true, false, false, false, false, false},
      {false, false, true, true, false, false, true},
  };
  for (const auto& c : cases) {
    state.setColorMode(c.color);
    state.setFullPreview(c.full);
    testing::settle();
    SCOPED_TRACE(std::to_string(c.color) + std::to_string(c.full));
    EXPECT_EQ(shown(screen, panes::editorLibrary), c.library);
    EXPECT_EQ(shown(screen, panes::editorProperties), c.properties);
    EXPECT_EQ(shown(screen, panes::editorColorNodes), c.nodes);
    EXPECT_EQ(shown(screen, panes::editorColorSide), c.side);
    EXPECT_EQ(shown(screen, panes::editorTimeline), c.timeline);
    EXPECT_EQ(screen.colorModeButton()->get_active(), c.color);
  }
  // Switching modes and full preview kept the size.
  EXPECT_EQ(screen.pane(panes::editorLibrary.id), library);
  EXPECT_EQ(library->layout().shown(1000, 900), 600);
  // The limit applies only to what is shown. The stored size stays 700, so a wider window could
  // still use it.
  EXPECT_EQ(*container().read(paneSizesProvider)->find(panes::editorLibrary.id), 700);
}

TEST_F(EditorScreen, TheTimelinePaneShowsTheReelAndFollowsThePlayhead) {
  // The segments last 2000 ms and 3000 ms, which is where the 5000 ms timeline end below comes
  // from. Both use the same asset, so the tiles must come from segments, not from distinct assets.
  addReel("r1", "reel", {{"a1", 0, 2000}, {"a1", 1000, 4000}});
  auto& screen = show("r1");
  EditorScreenState& state = screen.state();
  auto views = testing::findWidgets<TimelineView>(*screen.pane(panes::editorTimeline.id));
  ASSERT_EQ(views.size(), 1U);
  TimelineView& view = *views[0];
  ASSERT_FALSE(view.lanes().empty());
  EXPECT_TRUE(view.lanes().back().isMain);
  EXPECT_EQ(view.lanes().back().tiles.size(), 2U);
  EXPECT_EQ(view.timelineEnd(), 5000);

  // The view installed its zoom on the editor's handle.
  ASSERT_TRUE(state.timelineHandle().zoomToFit);
  state.timelineHandle().zoomToFit();
  // The reel is 5 s long, so fitting it divides the viewport width less 48 px by 5.
  EXPECT_DOUBLE_EQ(view.pixelsPerSecond(), (view.viewportWidth() - 48) / 5);

  // 1500 ms lies inside the first segment, 0 to 2000 ms. The split further down relies on this
  // playhead position to turn two segments into three.
  state.seekPreview(1500);
  EXPECT_TRUE(waitFor([&] { return view.scene().playheadMs == 1500; }));

  // The toolbar's loop and split reach the editor; the loop shows selected.
  TimelineToolbar& bar = view.toolbar();
  ASSERT_TRUE(bar.loopButton().get_sensitive());
  bar.loopButton().clicked();
  EXPECT_TRUE(state.playback().loopMarkedRange);
  // The state changes with the click, but the view receives its new config later, so only this
  // half has to wait.
  EXPECT_TRUE(waitFor([&] { return view.config().loopOn; }));
  ASSERT_TRUE(bar.splitButton().get_sensitive());
  bar.splitButton().clicked();
  EXPECT_TRUE(waitFor([&] { return state.controller()->reel().segments.size() == 3U; }));
}

TEST_F(EditorScreen, ThePropertyPaneHostsTheInspectorOfTheSelection) {
  addReel("r1", "reel", {{"a1", 0, 2000}, {"a1", 1000, 4000}});
  auto& screen = show("r1");
  EditorScreenState& state = screen.state();
  auto panels = testing::findWidgets<InspectorPanel>(*screen.pane(panes::editorProperties.id));
  ASSERT_EQ(panels.size(), 1U);
  InspectorPanel& panel = *panels[0];
  EXPECT_EQ(panel.shownChoice(), InspectorChoice::reel);
  // A copy of the id, because freezing replaces the reel's segments while the test still has to
  // look the second one up.
  const std::string second = state.controller()->reel().segments[1].id;
  state.controller()->select(SelectedItem{SelectionKind::segment, second});
  // The panel swaps its content for the new selection in the main loop; without this the clip
  // inspector might not exist yet.
  testing::settle();
  ASSERT_NE(panel.clipInspector(), nullptr);
  EXPECT_EQ(panel.clipInspector()->segmentId(), second);
  // The playhead reaches the inspector: freezing there holds the second
  // segment's frame at 2500 ms (500 ms into it) after a split.
  state.seekPreview(2500);
  EXPECT_TRUE(waitFor([&] { return state.playheadMs() == 2500; }));
  panel.clipInspector()->freezeButton().clicked();
  testing::settle();
  EXPECT_EQ(state.controller()->reel().segments.size(), 3U);
  // The hold is found under the id the segment had before the split, so that id must go to the
  // part that holds the frame.
  EXPECT_EQ(state.controller()->composition().segmentSettings(second).holdMs, 3000);
}

TEST_F(EditorScreen, EditDisarmsAnArmedPick) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto& screen = show("r1");
  screen.colorModeButton()->clicked();
  ASSERT_TRUE(screen.state().colorMode());
  ColorStudioController* studio = screen.state().colorStudioOf();
  ASSERT_NE(studio, nullptr);
  // Set directly on the controller, standing in for a user who armed the pick and then left color
  // mode without using it.
  studio->setPickingColor(true);
  screen.editModeButton()->clicked();
  EXPECT_FALSE(screen.state().colorMode());
  // Read through the pointer taken in color mode, so the test counts on the controller outliving
  // the switch back to editing.
  EXPECT_FALSE(studio->pickingColor());
}

TEST_F(EditorScreen, AnEmptyReelShowsTheDropCardAndNoExport) {
  addReel("empty", "reel", {});
  addReel("full", "reel", {{"a1", 0, 2000}});
  struct Case {
    const char* reel;
    bool hasLength;
  };
  // Both reels are shown one after the other in the same test, so the screen and its column are
  // fetched again on each pass.
  for (const Case c : {Case{"empty", false}, Case{"full", true}}) {
    SCOPED_TRACE(c.reel);
    auto& screen = show(c.reel);
    EXPECT_EQ(screen.exportButton()->get_sensitive(), c.hasLength);
    EXPECT_EQ(screen.renderButton()->get_sensitive(), c.hasLength);
    ASSERT_NE(screen.shortcutsScope(), nullptr);
    // The shortcuts are checked apart from the buttons: an insensitive button does not by itself
    // stop a key binding from running the same action.
    EXPECT_EQ(screen.shortcutsScope()->isEnabled("app.export"), c.hasLength);
    EXPECT_EQ(screen.shortcutsScope()->isEnabled("app.render"), c.hasLength);
    EditorPreviewColumn& column = *screen.previewColumn();
    EXPECT_EQ(column.frame().get_visible_child_name(), c.hasLength ? "preview" : "drop-card");
    EXPECT_EQ(column.mixerStrip().is_visible(), c.hasLength);
  }
}

// A spinning spinner on a page the stack hides still animates its style:
// the window would make a frame for it sixty times a second for as long as
// the editor is open.
TEST_F(EditorScreen, NoSpinnerSpinsOutOfSight) {
  addReel("full", "reel", {{"a1", 0, 2000}});
  auto& screen = show("full");
  for (auto* spinner : testing::findWidgets<Gtk::Spinner>(screen)) {
    // Mapped, not visible, is the right question: a page that a stack hides can keep its visible
    // flag but is unmapped. An inactive spinner may be hidden, and an active one may be on screen.
    EXPECT_FALSE(spinner->property_active() && !spinner->get_mapped()) << spinner->get_name();
  }
}

TEST_F(EditorScreen, RightToLeftSwapsTheSidesButNotThePreview) {
  // The default direction applies to every widget that has none of its own. The left-to-right
  // results at the end can therefore only come from a direction set on those widgets.
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_RTL);
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto& screen = show("r1");
  // All positions are taken relative to the window so they can be compared; y is only there
  // because the call needs it.
  int libraryX = 0, propertiesX = 0, columnX = 0, y = 0;
  auto& root = window_->window();
  ASSERT_TRUE(screen.pane(panes::editorLibrary.id)->translate_coordinates(root, 0, 0, libraryX, y));
  ASSERT_TRUE(
      screen.pane(panes::editorProperties.id)->translate_coordinates(root, 0, 0, propertiesX, y));
  ASSERT_TRUE(screen.previewColumn()->translate_coordinates(root, 0, 0, columnX, y));
  EXPECT_GT(libraryX, columnX);
  EXPECT_LT(propertiesX, columnX);
  EXPECT_EQ(screen.previewColumn()->get_direction(), Gtk::TEXT_DIR_LTR);
  EXPECT_EQ(screen.pane(panes::editorTimeline.id)->get_direction(), Gtk::TEXT_DIR_LTR);
}

TEST_F(EditorScreen, InArabicTheCanvasStillLaysItsContentOutLeftToRight) {
  // The current texts outlive the screen, so English is put back at the end. The loop uses EXPECT,
  // which does not return early, so a failed widget cannot skip that step.
  setCurrentTexts(AppLocalizations::forLocale("ar"));
  Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_RTL);
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto& screen = show("r1");
  EditorPreviewColumn& column = *screen.previewColumn();
  // Every widget of the canvas, the zoom's own layers and the compositor's
  // layers alike, places its children and its margins from the left.
  for (Gtk::Widget* widget : testing::allWidgets(column.zoomablePreview())) {
    EXPECT_EQ(widget->get_direction(), Gtk::TEXT_DIR_LTR) << G_OBJECT_TYPE_NAME(widget->gobj());
  }
  setCurrentTexts(AppLocalizations::forLocale("en"));
}

TEST_F(EditorScreen, BadgesShowTheShuttleAndATriedOutRange) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto& screen = show("r1");
  EditorPreviewColumn& column = *screen.previewColumn();
  EditorPlaybackState& playback = screen.state().playback();
  EXPECT_FALSE(column.shuttleBadge().is_visible());
  EXPECT_FALSE(column.rangeBadge().is_visible());
  // The sign of the rate picks the arrows and its size the number: -2 gives two left arrows and
  // 2×.
  for (const auto& [rate, text] :
       std::vector<std::pair<int, const char*>>{{-2, "◀◀ 2×"}, {8, "▶▶ 8×"}}) {
    playback.shuttleRate = rate;
    // The rate is a plain field, so the badge learns of it only through rebuild.
    playback.rebuild();
    EXPECT_TRUE(column.shuttleBadge().is_visible());
    EXPECT_EQ(column.shuttleBadge().label().get_text(), text);
  }
  playback.shuttleRate = 0;
  playback.rebuild();
  EXPECT_FALSE(column.shuttleBadge().is_visible());

  TimelineController& controller = *screen.state().controller();
  auto tried = std::make_shared<PreviewOverride>();
  tried->composition = controller.composition();
  tried->startMs = 200;
  tried->endMs = 900;
  // Unlike the shuttle rate, setting or clearing the override on the controller is enough to
  // update the badge.
  controller.setPreviewOverride(tried);
  EXPECT_TRUE(column.rangeBadge().is_visible());
  controller.clearPreviewOverride();
  EXPECT_FALSE(column.rangeBadge().is_visible());
}

TEST_F(EditorScreen, APlayheadChangeSetsOnlyTheTimeText) {
  addReel("r1", "reel", {{"a1", 0, 4000}});
  auto& screen = show("r1");
  TransportBar& bar = screen.previewColumn()->transportBar();
  Gtk::Widget* middle = bar.middleContent();
  screen.state().seekPreview(1000, false);
  EXPECT_EQ(bar.timeLabel().get_text(), "00:00:01:00 / 00:00:04:00");
  // The same widget pointer as before the seek shows that the bar changed its label in place and
  // did not build its content anew.
  EXPECT_EQ(bar.middleContent(), middle);
}

TEST_F(EditorScreen, OnlySixAudioClipsGetPlayers) {
  ReelComposition composition;
  // Seven clips, one more than may have a player.
  const std::vector<AudioClip> clips = testing::soundEffects(7, 100, 3000);
  composition.audioClips = SharedList<AudioClip>(clips);
  addReel("r1", "reel", {{"a1", 0, 4000}}, composition);
  auto& screen = show("r1");
  auto players = [&] {
    int count = 0;
    for (const auto& clip : clips) {
      count += screen.state().audioClipPlayers().slotFor(clip.id) != nullptr ? 1 : 0;
    }
    return count;
  };
  EXPECT_TRUE(waitFor([&] { return players() == 6; })) << players();
  // Reaching six is not enough, since a seventh player might come late; the count is taken again
  // after the loop has run a while longer.
  pump(100);
  EXPECT_EQ(players(), 6);
}

TEST_F(EditorScreen, AModalDialogOverTheEditorStopsPlayback) {
  addReel("r1", "reel", {{"a1", 0, 4000}});
  auto& screen = show("r1");
  PreviewPlayer& player = screen.state().previewPlayer();
  // Playback starts only once the opening seek is done, so that a pending seek cannot interfere
  // with it.
  ASSERT_TRUE(waitFor([&] { return !screen.state().playback().seekPending(); }));
  screen.state().togglePlay();
  ASSERT_TRUE(waitFor([&] { return player.isPlaying().state(); }));
  // The last argument makes the dialog modal, and the editor's window is its parent.
  Gtk::Dialog dialog("covering", window_->window(), true);
  dialog.show();
  EXPECT_TRUE(waitFor([&] { return !player.isPlaying().state(); }));
  dialog.hide();
}

}  // namespace
}  // namespace tandrel
