/*
 * Drives the colour node list and the colour studio side panel as real GTK widgets and checks what
 * they leave in the studio controller, the timeline and the settings. A test seeds a grade through
 * the studio, acts by method call, click, key or pointer event, lets the main loop settle, then
 * reads back both the stored graph and the widgets. Commits are counted through a timeline
 * listener, so a test can tell one edit from none. Timed work in the side panel follows a manual
 * clock, while frame grabs run for real and have to be waited for. A last test opens the whole
 * editor to check docking and key priority.
 */
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "color/grade_looks.h"
#include "color/graded_frame.h"
#include "color/scope_data.h"
#include "color_test_support.h"
#include "controls/pane_layout.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/resizable_pane.h"
#include "controls/ui/segmented_choice.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/settings_notifier.h"
#include "core/shell_providers.h"
#include "editor/color/still_crop.h"
#include "editor/ui/color/color_node_panel.h"
#include "editor/ui/color/color_studio_panel.h"
#include "editor/ui/color/grade_node_strip.h"
#include "editor/ui/color/scope_canvas.h"
#include "editor/ui/editor_preview_column.h"
#include "editor/ui/reel_editor_screen.h"
#include "editor_screen_fixture.h"
#include "editor_screen_window.h"
#include "l10n/current_texts.h"
#include "support/grade_fixtures.h"
#include "support/ui/pointer_events.h"
#include "timeline/color_studio_controller.h"
#include "timeline/editor_snapshot.h"
#include "timeline/selected_item.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::gradeNode;

// Keeps graph order, so comparing the result checks the position of the nodes as well as which
// ones exist.
std::vector<std::string> idsOf(const GradeGraph& graph) {
  std::vector<std::string> ids;
  for (const GradeNode& node : graph.nodes) ids.push_back(node.id);
  return ids;
}

// The nodes share one brighter primary operation and differ only by id, which leaves order and ids
// as what a test can observe.
GradeGraph chain(const std::vector<std::string>& ids) {
  std::vector<GradeNode> nodes;
  for (const auto& id : ids) nodes.push_back(gradeNode(id, testing::brighterPrimary()));
  return {nodes};
}

// GTK gives a widget a 1 × 1 allocation before its first real layout, so a size above 1 together
// with being mapped means that pointer coordinates on it are meaningful.
bool laidOut(Gtk::Widget& widget) {
  return widget.get_mapped() && widget.get_allocated_width() > 1 &&
         widget.get_allocated_height() > 1;
}

// The colour panels over a real timeline controller (one clip of a
// one-second testsrc2 file from 0 ms) and the studio, with the fixture's
// container (settings in a database file, the messenger) and manual clock.
class ColorPanelsTest : public testing::EditorScreenFixture {
 protected:
  ColorPanelsTest() {
    // GTK has to be initialised before any widget is made, and the texts are fixed to English
    // because tests compare labels such as "Teal & Orange".
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
    clip_ = testing::makeLandscapeClip(dir_);
    // Stands in for the platform's file chooser. The answer is read when the call arrives, so a
    // test can change chooserAnswer_ between two calls, and the count shows whether a dialog was
    // asked for at all.
    MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
        .setMethodCallHandler([this](const std::string&, const nlohmann::json&) {
          ++chooserCalls_;
          return chooserAnswer_;
        });
  }
  ~ColorPanelsTest() override {
    // The panels in the window refer to the studio and the studio refers to the timeline
    // controller, so they go in that order. Another order would leave a live widget with a
    // dangling reference.
    window_.reset();
    studio_.reset();
  }

  void openReel(std::vector<ReelSegment> segments = {testing::seg("s1", 0, 1000, SegmentType::clip,
                                                                  "a1")},
                ReelComposition composition = {}) {
    // Takes down the old window and studio before the controller under them is replaced, in the
    // same order as the destructor.
    window_.reset();
    studio_.reset();
    controller_ = std::make_shared<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{testing::reelOf(std::move(segments)), std::move(composition)}, clock_);
    studio_ = std::make_unique<ColorStudioController>(*controller_);
    // Each controller gets a new counter. The listener holds its own shared pointer to it, so a
    // late notification from an earlier controller can neither touch freed memory nor add to the
    // new count.
    commitCounter_ = std::make_shared<int>(0);
    controller_->addListener([count = commitCounter_] { ++*count; });
  }
  // Opens the default one-clip reel unless the test has already called openReel, so a special reel
  // must be opened first. The optional second widget sits inside the same shortcut scope, which
  // lets a test move the focus out of the panel while the editor keys stay active.
  ColorNodePanel& openNodes(Gtk::Widget* other = nullptr) {
    if (!controller_) openReel();
    nodes_ = Gtk::make_managed<ColorNodePanel>(container(), *studio_, 0);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->pack_start(*nodes_, Gtk::PACK_EXPAND_WIDGET);
    if (other) column->pack_start(*other, Gtk::PACK_SHRINK);
    // Plays the editor's part: duplicates_ rises only when a key press gets past the panel and
    // reaches the scope as the duplicate action.
    scope_ = Gtk::make_managed<AppShortcutsScope>(
        ShortcutScope::editor, std::map<std::string, AppShortcutsScope::Action>{
                                   {"edit.duplicate", [this] { ++duplicates_; }}});
    scope_->add(*column);
    window_.emplace(460, 700);
    window_->show(*scope_);
    EXPECT_TRUE(runMainLoopUntil([&] { return laidOut(*nodes_); }, 10000));
    return *nodes_;
  }
  // Without an argument the panel runs the ffmpeg found by the test locator; a test passes its own
  // service to slow down or count runs. Asset a1 resolves to the generated clip. The manual clock
  // is handed over too, so the panel's refresh delay passes only when a test advances it.
  ColorStudioPanel& openSide(std::shared_ptr<const FfmpegService> ffmpeg = nullptr) {
    if (!controller_) openReel();
    if (!ffmpeg) ffmpeg = std::make_shared<FfmpegService>(testing::locatorWith());
    side_ = Gtk::make_managed<ColorStudioPanel>(
        container(), *studio_, 0,
        ColorFrameServices{testing::assetLookup({{"a1", testing::assetAt("a1", clip_)}}),
                           std::move(ffmpeg)},
        clock_);
    window_.emplace(340, 900);
    window_->show(*side_);
    EXPECT_TRUE(runMainLoopUntil([&] { return laidOut(*side_); }, 10000));
    return *side_;
  }
  // Reads the graph of the current target at 0 ms, so its meaning changes when a test switches
  // between clip and timeline.
  GradeGraph shown() const { return studio_->gradeFor(0); }
  // Counts from the last openReel and includes commits made by a test's own setup; tests therefore
  // take the difference to an earlier reading.
  int commits() const { return *commitCounter_; }
  SettingsNotifier& settings() { return container().notifier(settingsProvider)->settings(); }
  void key(unsigned keyval, unsigned state) {
    testing::tapKey(window_->window(), keyval, state);
    testing::settle();
  }
  // The scope of the clip's frame at a source time with the clip graph,
  // made directly.
  ScopeData expectedAt(int64_t sourceMs, const GradeGraph& clipGraph) {
    // Results are compared for exact equality, so the frame is grabbed at the same size the panel
    // uses and goes through the same analysis function. Only the clip graph is filled in, which
    // fits reels whose timeline graph is empty.
    GraphAnalysisRequest request;
    const RgbFrame frame =
        FfmpegService(testing::locatorWith()).grabRgbFrame(clip_.string(), sourceMs, 240);
    request.pixels = frame.bytes;
    request.width = frame.width;
    request.clipGraph = clipGraph;
    return analyzeGradedFrame(request);
  }

  fs::path clip_;
  // Null is the answer of a cancelled chooser; an object with path and name is a chosen file.
  nlohmann::json chooserAnswer_ = nullptr;
  int chooserCalls_ = 0;
  int duplicates_ = 0;
  std::shared_ptr<TimelineController> controller_;
  std::shared_ptr<int> commitCounter_ = std::make_shared<int>(0);
  std::unique_ptr<ColorStudioController> studio_;
  // These point to managed widgets owned by the window's widget tree, so they are valid only as
  // long as window_ holds that window.
  ColorNodePanel* nodes_ = nullptr;
  ColorStudioPanel* side_ = nullptr;
  AppShortcutsScope* scope_ = nullptr;
  // Declared last so that it is also destroyed first among these members, ahead of the studio and
  // the controller.
  std::optional<testing::TestWindow> window_;
};

// ---- node panel

TEST_F(ColorPanelsTest, NodeActionsBuildFromTheShownGraphWithOneCommitEach) {
  // One row of the table: the chain and selection to start from, the action, then the expected
  // order, selection and number of commits caused by the action alone.
  struct Case {
    const char* what;
    std::vector<std::string> start;
    std::optional<std::string> selected;
    std::function<void(ColorNodePanel&)> act;
    std::vector<std::string> ids;
    std::optional<std::string> selectedAfter;
    int commits;
  };
  // Looks the node up when the action runs, so it returns the node of the current row's graph. An
  // unknown id gives a default node.
  const auto nodeOf = [this](const std::string& id) {
    for (const GradeNode& node : shown().nodes) {
      if (node.id == id) return node;
    }
    return GradeNode{};
  };
  // New ids take the lowest free number: with n1 to n3 present the next is n4, while a chain
  // holding only n2 gets n1. In moveNode the second argument is a gap in the list as it was before
  // the move. With three nodes, gap 3 lies behind the last one, so (0, 3) sends the first node to
  // the end; gap 2 lies directly behind index 1, so (1, 2) leaves the order alone and must not
  // commit.
  const std::vector<Case> cases{
      {"add into empty",
       {},
       std::nullopt,
       [](ColorNodePanel& p) { p.addNode(GradeNodeKind::primary); },
       {"n1"},
       "n1",
       1},
      {"add after the selected",
       {"n1"},
       "n1",
       [](ColorNodePanel& p) { p.addNode(GradeNodeKind::grain); },
       {"n1", "n2"},
       "n2",
       1},
      {"add between",
       {"n1", "n2", "n3"},
       "n2",
       [](ColorNodePanel& p) { p.addNode(GradeNodeKind::blur); },
       {"n1", "n2", "n4", "n3"},
       "n4",
       1},
      {"add without a selection goes last and reuses n1",
       {"n2"},
       std::nullopt,
       [](ColorNodePanel& p) { p.addNode(GradeNodeKind::primary); },
       {"n2", "n1"},
       "n1",
       1},
      {"delete clears the selection",
       {"n1", "n2"},
       "n1",
       [&](ColorNodePanel& p) { p.removeNode(nodeOf("n1")); },
       {"n2"},
       std::nullopt,
       1},
      {"duplicate",
       {"n1", "n2", "n3"},
       "n1",
       [&](ColorNodePanel& p) { p.duplicateNode(nodeOf("n2")); },
       {"n1", "n2", "n4", "n3"},
       "n4",
       1},
      {"move first to the end",
       {"n1", "n2", "n3"},
       std::nullopt,
       [](ColorNodePanel& p) { p.moveNode(0, 3); },
       {"n2", "n3", "n1"},
       std::nullopt,
       1},
      {"move third to the front",
       {"n1", "n2", "n3"},
       std::nullopt,
       [](ColorNodePanel& p) { p.moveNode(2, 0); },
       {"n3", "n1", "n2"},
       std::nullopt,
       1},
      {"a drop in place commits nothing",
       {"n1", "n2", "n3"},
       std::nullopt,
       [](ColorNodePanel& p) { p.moveNode(1, 2); },
       {"n1", "n2", "n3"},
       std::nullopt,
       0},
  };
  auto& panel = openNodes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    studio_->setGrade(0, chain(c.start));
    // Set even when it is empty, because the panel and studio are shared by all rows and the
    // previous row's selection would otherwise carry over.
    studio_->selectNode(c.selected);
    testing::settle();
    // Read after the setup, since seeding the grade goes through the timeline as well and would be
    // counted as the action's commit.
    const int before = commits();
    c.act(panel);
    testing::settle();
    EXPECT_EQ(idsOf(shown()), c.ids);
    EXPECT_EQ(studio_->selectedNodeId(), c.selectedAfter);
    EXPECT_EQ(commits() - before, c.commits);
    // The strip shows the chain in order.
    std::vector<std::string> cards;
    for (GradeNodeCard* card : panel.strip()->cards()) cards.push_back(card->node().id);
    EXPECT_EQ(cards, c.ids);
  }
  // The added nodes carry their kind's default operation.
  studio_->setGrade(0, {});
  // The graph was just emptied, so the added node is at index 0.
  panel.addNode(GradeNodeKind::halation);
  EXPECT_EQ(shown().nodes[0].op, defaultOperation(GradeNodeKind::halation));
}

// The first node differs from the defaults in label, bypass, opacity and mask, so that a reset can
// be seen to clear some of these and keep the others.
TEST_F(ColorPanelsTest, ResetTogglesAndLutFilesKeepWhatTheyShould) {
  auto& panel = openNodes();
  GradeNode face = gradeNode("n1", testing::brighterPrimary());
  face.label = "Face";
  face.enabled = false;
  face.opacity = 0.4;
  face.mask = NodeMask{PowerWindow{}, std::nullopt, {}};
  GradeNode lut = gradeNode("n2", LutGrade{"/old.cube", 0.6, nullptr});
  studio_->setGrade(0, GradeGraph{{face, lut}});
  testing::settle();

  chooserAnswer_ = {{"path", "/luts/new.cube"}, {"name", "new.cube"}};
  // Choosing a file for a node that already is a LUT replaces the path and keeps its strength of
  // 0.6. On a primary node the operation becomes a LUT at full strength, while the node's label
  // stays.
  panel.chooseLut(lut);
  EXPECT_EQ(std::get<LutGrade>(shown().nodes[1].op), (LutGrade{"/luts/new.cube", 0.6, nullptr}));
  panel.chooseLut(face);
  const GradeNode changed = shown().nodes[0];
  EXPECT_EQ(std::get<LutGrade>(changed.op).strength, 1);
  EXPECT_EQ(changed.label, "Face");

  // Cancelled: nothing changes; an added LUT node asks at once.
  chooserAnswer_ = nullptr;
  // Adding a LUT node makes one commit for the node and one chooser call. The cancelled answer
  // adds no second commit and leaves the node in the chain without a path.
  const int calls = chooserCalls_;
  const int before = commits();
  panel.addNode(GradeNodeKind::lut);
  EXPECT_EQ(chooserCalls_, calls + 1);
  EXPECT_EQ(commits(), before + 1);
  EXPECT_EQ(std::get<LutGrade>(shown().nodes.back().op).path, std::nullopt);

  // Reset: default operation, opacity 1, no mask; label and bypass kept.
  studio_->setGrade(0, GradeGraph{{face}});
  panel.strip()->cards()[0]->card();
  panel.showNodeMenu(face, *panel.strip()->cards()[0], nullptr);
  ASSERT_NE(panel.nodeMenu(), nullptr);
  const auto items = panel.nodeMenu()->get_children();
  // The first entry offers to enable because the node is bypassed; the entry at index 2 is the
  // reset, as the checks after its activation show.
  ASSERT_EQ(items.size(), 4U);
  EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(items[0])->get_label(), currentTexts().enableNode());
  dynamic_cast<Gtk::MenuItem*>(items[2])->activate();
  panel.nodeMenu()->popdown();
  // The opacity goes from 0.4 to 1, which makes it a usable signal that the reset has been stored.
  ASSERT_TRUE(runMainLoopUntil([&] { return shown().nodes[0].opacity == 1; }, 5000));
  const GradeNode reset = shown().nodes[0];
  EXPECT_EQ(reset.op, GradeOperation(PrimaryGrade{}));
  EXPECT_EQ(reset.label, "Face");
  EXPECT_FALSE(reset.enabled);
  EXPECT_FALSE(reset.mask.has_value());

  // Toggle flips the enabled flag in one commit.
  panel.toggleNode(reset);
  // The node passed in was bypassed, so toggling turns it on.
  EXPECT_TRUE(shown().nodes[0].enabled);
}

// The reel has no segments but its timeline graph holds n1. The clip target therefore has nothing
// to edit, while the timeline target does.
TEST_F(ColorPanelsTest, TargetSwitchAndTheNoClipState) {
  ReelComposition composition;
  composition.gradeGraph = chain({"n1"});
  openReel({}, composition);  // no clip anywhere
  auto& panel = openNodes();
  EXPECT_TRUE(panel.noClipHint().get_visible());
  EXPECT_FALSE(panel.strip()->get_mapped());
  EXPECT_FALSE(panel.bypassBox().get_mapped());
  // Actions store nothing without a clip.
  const int before = commits();
  panel.addNode(GradeNodeKind::primary);
  EXPECT_EQ(commits(), before);

  panel.targetSwitch().segmentOf(ColorTarget::timeline)->clicked();
  testing::settle();
  EXPECT_EQ(studio_->target(), ColorTarget::timeline);
  EXPECT_FALSE(panel.noClipHint().get_visible());
  EXPECT_TRUE(panel.strip()->get_mapped());
  studio_->selectNode("n1");
  testing::settle();
  ASSERT_NE(panel.inspector(), nullptr);
  // The key names the target as well as the node, since a clip graph and the timeline graph can
  // both contain an n1.
  EXPECT_EQ(panel.inspectorKey(), "timeline-n1");

  // Back to the clip target: the selection and the inspector go.
  panel.targetSwitch().segmentOf(ColorTarget::clip)->clicked();
  testing::settle();
  EXPECT_EQ(studio_->selectedNodeId(), std::nullopt);
  EXPECT_EQ(panel.inspector(), nullptr);

  // The bypass box follows and sets the studio's flag.
  panel.targetSwitch().segmentOf(ColorTarget::timeline)->clicked();
  testing::settle();
  panel.bypassBox().set_active(true);
  EXPECT_TRUE(studio_->bypassGrades());
  // The box is checked without running the main loop, so the studio has to notify the panel
  // synchronously.
  studio_->setBypass(false);
  EXPECT_FALSE(panel.bypassBox().get_active());
}

// Covers three bindings: Alt+S adds a node, Ctrl+D or Super+D toggles the selected node, and
// Shift+D toggles the bypass of all grades. Each should work with the focus in the panel and do
// nothing there when the focus is elsewhere.
TEST_F(ColorPanelsTest, KeysActOnlyWhileThePanelHasTheFocus) {
  auto* other = Gtk::make_managed<Gtk::Button>("other");
  auto& panel = openNodes(other);
  panel.grab_focus();
  testing::settle();

  key(GDK_KEY_d, GDK_CONTROL_MASK);  // no selection: nothing, and no duplicate
  EXPECT_TRUE(shown().nodes.empty());
  // The added node also becomes the selection, which is why the following Ctrl+D has something to
  // toggle.
  key(GDK_KEY_s, GDK_MOD1_MASK);
  ASSERT_EQ(idsOf(shown()), (std::vector<std::string>{"n1"}));
  key(GDK_KEY_d, GDK_CONTROL_MASK);
  EXPECT_FALSE(shown().nodes[0].enabled);
  key(GDK_KEY_d, GDK_SUPER_MASK);
  EXPECT_TRUE(shown().nodes[0].enabled);
  key(GDK_KEY_d, GDK_SHIFT_MASK);
  EXPECT_TRUE(studio_->bypassGrades());
  key(GDK_KEY_d, GDK_SHIFT_MASK);
  EXPECT_FALSE(studio_->bypassGrades());
  const int before = commits();
  // Modifiers must match exactly: Ctrl and Shift together are neither the node toggle nor the
  // bypass.
  key(GDK_KEY_d, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  EXPECT_EQ(commits(), before);
  EXPECT_FALSE(studio_->bypassGrades());
  // Num Lock shows up as a modifier bit in key events and has to be ignored, or the shortcuts
  // would stop working whenever it is on.
  key(GDK_KEY_s, GDK_MOD1_MASK | GDK_MOD2_MASK);  // Num Lock on
  EXPECT_EQ(idsOf(shown()), (std::vector<std::string>{"n1", "n2"}));
  // Holds for every Ctrl+D so far, including the first one without a selection: the panel consumes
  // the key even when it has nothing to toggle.
  EXPECT_EQ(duplicates_, 0);

  // Focus elsewhere: the panel's keys do nothing and Ctrl+D duplicates.
  other->grab_focus();
  testing::settle();
  key(GDK_KEY_s, GDK_MOD1_MASK);
  key(GDK_KEY_d, GDK_SHIFT_MASK);
  key(GDK_KEY_d, GDK_CONTROL_MASK);
  EXPECT_EQ(idsOf(shown()), (std::vector<std::string>{"n1", "n2"}));
  EXPECT_TRUE(shown().nodes[1].enabled);
  EXPECT_FALSE(studio_->bypassGrades());
  EXPECT_EQ(duplicates_, 1);

  // A click on a card gives the focus back to the panel.
  studio_->selectNode("n1");
  // With n1 selected and the focus still on the other button, the click on the second card has to
  // change both the selection and the focus.
  testing::settle();
  Gtk::Widget& card = panel.strip()->cards()[1]->card();
  ASSERT_TRUE(runMainLoopUntil([&] { return laidOut(card); }, 5000));
  testing::PointerEvents pointer(card);
  pointer.click(20, 20, 1000);
  testing::settle();
  EXPECT_EQ(studio_->selectedNodeId(), "n2");
  key(GDK_KEY_d, GDK_CONTROL_MASK);
  EXPECT_FALSE(shown().nodes[1].enabled);
  EXPECT_EQ(duplicates_, 1);
}

// Card pointers are kept throughout and compared after each commit. Reusing the cards matters
// because rebuilding them would destroy the widget that a drag or double click is still running
// on.
TEST_F(ColorPanelsTest, StripCardsDragDoubleClickAndStayAcrossCommits) {
  auto& panel = openNodes();
  studio_->setGrade(0, chain({"n1", "n2", "n3"}));
  testing::settle();
  auto& strip = *panel.strip();
  GradeNodeCard* first = strip.cardOf("n1");
  GradeNodeCard* third = strip.cardOf("n3");
  ASSERT_NE(first, nullptr);
  // A connector links a card to the one before it, so the first card hides its own.
  EXPECT_FALSE(first->connector().get_visible());
  EXPECT_TRUE(third->connector().get_visible());
  EXPECT_EQ(third->positionText(), "3");
  EXPECT_EQ(third->labelText(), currentTexts().gradeNodeKindPrimary());
  EXPECT_EQ(third->iconName(), "tonality");

  // A commit updates the cards in place.
  GradeNode masked = shown().nodes[1];
  masked.label = "Sky";
  masked.enabled = false;
  masked.mask = NodeMask{PowerWindow{}, std::nullopt, {}};
  panel.replaceNode(masked);
  testing::settle();
  EXPECT_EQ(strip.cardOf("n1"), first);
  EXPECT_EQ(strip.cardOf("n3"), third);
  EXPECT_EQ(strip.cardOf("n2")->labelText(), "Sky");
  EXPECT_TRUE(strip.cardOf("n2")->masked());
  // A bypassed node's card is dimmed to 0.4; this is the widget's opacity and not the opacity
  // stored in the node.
  EXPECT_DOUBLE_EQ(strip.cardOf("n2")->card().get_opacity(), 0.4);

  // Dragging the first card past the last moves it to the end.
  Gtk::Widget& face = first->card();
  ASSERT_TRUE(runMainLoopUntil([&] { return laidOut(face) && laidOut(third->card()); }, 5000));
  int endX = 0;
  int endY = 0;
  // Pointer events are given relative to the pressed card, so a point 4 pixels inside the right
  // edge of the third card is converted to the first card's coordinates. Only the x value is used.
  third->card().translate_coordinates(face, third->card().get_allocated_width() - 4, 10, endX,
                                      endY);
  testing::PointerEvents pointer(face);
  pointer.press(20, 20, 2000);
  pointer.drag(24, 20, 2010);
  EXPECT_EQ(strip.dropSlot(), std::nullopt);  // still over its own slot
  pointer.drag(endX, 20, 2050);
  // Slots are gaps, as in moveNode: 3 is the gap behind the third card, and dropping there turns
  // n1, n2, n3 into n2, n3, n1.
  EXPECT_EQ(strip.dropSlot(), 3);
  pointer.release(endX, 20, 2060);
  EXPECT_EQ(strip.dropSlot(), std::nullopt);
  testing::settle();
  EXPECT_EQ(idsOf(shown()), (std::vector<std::string>{"n2", "n3", "n1"}));
  EXPECT_EQ(strip.cardOf("n1"), first);
  EXPECT_EQ(first->positionText(), "3");

  // A double click toggles the node.
  Gtk::Widget& n3 = strip.cardOf("n3")->card();
  // The reorder moved the cards, so the new layout must be in place before coordinates on n3 mean
  // anything.
  ASSERT_TRUE(runMainLoopUntil([&] { return laidOut(n3); }, 5000));
  testing::PointerEvents taps(n3);
  // The two clicks are 100 ms apart in event time, close enough for a double click. The node is
  // selected along the way, and n3 now sits at index 1.
  taps.click(20, 20, 5000);
  taps.click(20, 20, 5100);
  testing::settle();
  EXPECT_EQ(studio_->selectedNodeId(), "n3");
  EXPECT_FALSE(shown().nodes[1].enabled);
}

// ---- side panel: looks

TEST_F(ColorPanelsTest, LooksAreSavedReplacedDeletedAndApplied) {
  auto& panel = openSide();
  EXPECT_FALSE(panel.saveLookButton().get_sensitive());
  // The graph holds a single bypassed node, which shows that a look can be saved as soon as there
  // is a node, whether or not it has an effect.
  GradeGraph bypassed = chain({"n1"});
  GradeNode off = bypassed.nodes[0];
  off.enabled = false;
  bypassed = GradeGraph{{off}};
  studio_->setGrade(0, bypassed);
  testing::settle();
  EXPECT_TRUE(panel.saveLookButton().get_sensitive());

  // Parses the setting anew on each call, so it shows what was really stored and not what the
  // chips display.
  const auto stored = [&] { return readSavedLooks(settings().rawValue(kGradeLooksSetting)); };
  const auto names = [&] {
    std::vector<std::string> shown;
    for (const auto& [apply, remove] : panel.savedChips()) shown.push_back(apply->get_label());
    return shown;
  };
  // Names are trimmed, so this is stored as "Day". The later "Day" replaces it, while "day" counts
  // as a different look because case matters.
  panel.storeLook("  Day  ", bypassed);
  ASSERT_TRUE(runMainLoopUntil([&] { return panel.savedChips().size() == 1; }, 5000));
  panel.storeLook("Night", chain({"n1", "n2"}));
  ASSERT_TRUE(runMainLoopUntil([&] { return panel.savedChips().size() == 2; }, 5000));
  panel.storeLook("day", chain({"n1"}));
  ASSERT_TRUE(runMainLoopUntil([&] { return panel.savedChips().size() == 3; }, 5000));
  panel.storeLook("Day", chain({"n1", "n2", "n3"}));
  // Replacing keeps the count at 3, so the size cannot signal completion. The replaced look moves
  // to the end instead: Day, Night, day becomes Night, day, Day, and the front entry changes.
  ASSERT_TRUE(runMainLoopUntil([&] { return names().front() == "Night"; }, 5000));
  EXPECT_EQ(names(), (std::vector<std::string>{"Night", "day", "Day"}));
  EXPECT_EQ(stored().back().graph.nodes.size(), 3U);
  panel.storeLook("   ", chain({"n1"}));
  // A blank name should cause no change, so there is nothing to wait for; the loop runs a while to
  // give a wrong write the chance to appear.
  testing::pumpFor(100);
  EXPECT_EQ(stored().size(), 3U);

  // A saved chip applies its graph; built-in chips apply theirs.
  panel.savedChips()[0].first->clicked();
  // The first chip is "Night", which was stored with two nodes.
  EXPECT_EQ(idsOf(shown()), (std::vector<std::string>{"n1", "n2"}));
  panel.builtInChip(BuiltInLook::cleanSkin).clicked();
  EXPECT_EQ(idsOf(shown()), (std::vector<std::string>{"n1", "n2", "n3"}));
  EXPECT_EQ(shown().nodes[1].label, "Skin");
  panel.builtInChip(BuiltInLook::warm).clicked();
  EXPECT_EQ(shown(), builtInLookGraph(BuiltInLook::warm));
  EXPECT_EQ(panel.builtInChip(BuiltInLook::tealOrange).get_label(), "Teal & Orange");

  // Deleting every look removes the setting.
  for (const char* name : {"Night", "day", "Day"}) panel.deleteLook(name);
  ASSERT_TRUE(runMainLoopUntil([&] { return panel.savedChips().empty(); }, 5000));
  EXPECT_EQ(settings().rawValue(kGradeLooksSetting), std::nullopt);
}

TEST_F(ColorPanelsTest, StoredLooksThatCannotBeReadShowOnlyTheGoodOnes) {
  // The three entries lack a name, have an empty name, and are valid. Each bad entry is skipped on
  // its own and does not cost the user the rest of the list.
  bool written = false;
  settings().setValue(kGradeLooksSetting,
                      R"([{"graph": []}, {"name": "", "graph": []}, {"name": "Ok", "graph": []}])",
                      [&](Result<void>) { written = true; });
  // The panel is opened after the write has finished, so its first build already sees the stored
  // text.
  ASSERT_TRUE(runMainLoopUntil([&] { return written; }, 5000));
  auto& panel = openSide();
  ASSERT_EQ(panel.savedChips().size(), 1U);
  EXPECT_EQ(panel.savedChips()[0].first->get_label(), "Ok");
}

// ---- side panel: grade and compare

TEST_F(ColorPanelsTest, GradeActionsFollowTheShownGraph) {
  // The grade is on the timeline and the reel has no clips, so switching the target alone decides
  // whether there is anything to copy.
  ReelComposition composition;
  composition.gradeGraph = builtInLookGraph(BuiltInLook::moody);
  openReel({}, composition);
  studio_->setTarget(ColorTarget::timeline);
  auto& panel = openSide();
  EXPECT_TRUE(panel.copyButton().get_sensitive());
  EXPECT_FALSE(panel.pasteButton().get_sensitive());
  panel.copyButton().clicked();
  testing::settle();
  EXPECT_TRUE(panel.pasteButton().get_sensitive());

  // The clip target in a reel without clips: nothing to copy or spread,
  // paste stays and stores nothing.
  studio_->setTarget(ColorTarget::clip);
  testing::settle();
  EXPECT_FALSE(panel.copyButton().get_sensitive());
  EXPECT_FALSE(panel.applyAllButton().get_sensitive());
  EXPECT_FALSE(panel.saveLookButton().get_sensitive());
  // Paste depends on whether a grade was copied and not on the target, so it stays enabled; the
  // missing clip is dealt with when it is clicked.
  EXPECT_TRUE(panel.pasteButton().get_sensitive());
  const int before = commits();
  panel.pasteButton().clicked();
  EXPECT_EQ(commits(), before);
}

TEST_F(ColorPanelsTest, ThumbnailsSelectDeselectAndRemove) {
  auto& panel = openSide();
  // Makes an opaque 8 × 4 image, 32 pixels of 4 bytes, whose first red byte tells one still from
  // the other.
  const auto stillOf = [](uint8_t red) {
    auto image = std::make_shared<RgbaImage>();
    image->width = 8;
    image->height = 4;
    image->rgba.assign(std::size_t{8} * 4 * 4, 255);
    image->rgba[0] = red;
    return std::make_shared<CompareStill>(CompareStill{image});
  };
  EXPECT_FALSE(panel.splitSlider().get_visible());
  studio_->addStill(stillOf(1));
  studio_->addStill(stillOf(2));
  testing::settle();
  ASSERT_EQ(panel.thumbnails().size(), 2U);
  StillThumbnail* second = panel.thumbnails()[1];
  EXPECT_EQ(second->still(), studio_->stills()[1]);
  ASSERT_TRUE(runMainLoopUntil([&] { return laidOut(*second); }, 5000));
  // The thumbnail has a fixed width, whatever the size of the still, here only 8 pixels wide.
  EXPECT_EQ(second->get_allocated_width(), 64);

  testing::PointerEvents(*second).click(30, 30, 1000);
  testing::settle();
  EXPECT_EQ(studio_->selectedStill(), studio_->stills()[1]);
  EXPECT_TRUE(panel.thumbnails()[1]->selected());
  EXPECT_TRUE(panel.splitSlider().get_visible());

  // The thumbnail is fetched from the panel again for each event, since a change in the studio may
  // have replaced the widgets. The timestamps are a second apart so the clicks stay separate
  // single clicks.
  testing::PointerEvents(*panel.thumbnails()[1]).click(30, 30, 2000);
  testing::settle();
  EXPECT_EQ(studio_->selectedStill(), nullptr);
  EXPECT_FALSE(panel.splitSlider().get_visible());

  // Selects the still once more, so that removing it also has to clear the selection and hide the
  // split slider.
  testing::PointerEvents(*panel.thumbnails()[1]).click(30, 30, 3000);
  testing::settle();
  ASSERT_TRUE(runMainLoopUntil([&] { return laidOut(*panel.thumbnails()[1]); }, 5000));
  // The press removes it (the thumbnail goes with it).
  testing::PointerEvents(*panel.thumbnails()[1]).press(30, 30, 4000, 3);
  testing::settle();
  ASSERT_EQ(studio_->stills().size(), 1U);
  EXPECT_EQ(studio_->selectedStill(), nullptr);
  EXPECT_EQ(panel.thumbnails().size(), 1U);
  EXPECT_FALSE(panel.splitSlider().get_visible());
}

// A 9:16 part at full height of a 16:9 frame is (9/16) / (16/9) = 81/256 = 0.31640625 of its
// width. Centred, it leaves 0.341796875 on each side.
TEST(StillCropRect, TheReelsPartOfTheFrame) {
  FrameContext context;
  context.sourceAspect = 16.0 / 9.0;
  Reel reel;
  reel.aspectRatio = ReelAspect::portrait9x16;
  reel.reframe = ReframeMode::center;
  const auto centred = stillCropRect(context, reel);
  ASSERT_TRUE(centred.has_value());
  EXPECT_DOUBLE_EQ(centred->width, 0.31640625);
  EXPECT_DOUBLE_EQ(centred->left, (1 - 0.31640625) / 2);
  EXPECT_DOUBLE_EQ(centred->top, 0);
  EXPECT_DOUBLE_EQ(centred->height, 1);
  reel.reframe = ReframeMode::fitBlur;
  // Fitting with a blurred background keeps the whole frame, so there is no crop to report.
  EXPECT_EQ(stillCropRect(context, reel), std::nullopt);
  // The segment's own reframe settings come first.
  ReframeSettings own;
  // The reel is still set to fit with blur here, so getting a rectangle at all proves that the
  // segment's settings win. The keyframe at position 0 puts it against the left edge.
  own.mode = ReframeMode::manual;
  own.keyframes = {CropKeyframe{0, 0.0}};
  context.settings.reframe = own;
  const auto left = stillCropRect(context, reel);
  ASSERT_TRUE(left.has_value());
  EXPECT_DOUBLE_EQ(left->left, 0);
}

// ---- side panel: the scope

TEST_F(ColorPanelsTest, TheScopeRefreshesOnceAfterABurstAndNotForTheBypass) {
  GradeGraph lifted = chain({"n1"});
  openReel();
  studio_->setGrade(0, lifted);
  auto& panel = openSide();
  // The first analysis waits for the same 350 ms as later ones, so the placeholder is visible
  // until the clock moves.
  EXPECT_EQ(panel.canvas().shownText(), currentTexts().scopePlaceholder());
  clock_->advance(350);
  ASSERT_TRUE(runMainLoopUntil([&] { return panel.canvas().painter().data != nullptr; }, 30000));
  EXPECT_EQ(panel.analysesStarted(), 1);
  EXPECT_EQ(*panel.canvas().painter().data, expectedAt(0, lifted));

  // Five moves within 300 ms: one analysis, 350 ms after the last.
  for (int64_t t : {200, 300, 400, 500, 600}) {
    // Each move restarts the delay, and the 60 ms steps never let it run out. After the last step
    // 60 ms have passed; another 289 make 349, still pending, and one more reaches 350.
    panel.setPlayhead(t);
    clock_->advance(60);
  }
  clock_->advance(349 - 60);
  EXPECT_TRUE(panel.refreshPending());
  // Runs the real main loop, so an analysis started too early would show up in the count.
  testing::pumpFor(30);
  EXPECT_EQ(panel.analysesStarted(), 1);
  // A finished analysis puts a new data object in place, so comparing the pointers detects its
  // arrival even if the values were equal.
  const auto first = panel.canvas().painter().data;
  clock_->advance(1);
  ASSERT_TRUE(runMainLoopUntil([&] { return panel.canvas().painter().data != first; }, 30000));
  EXPECT_EQ(panel.analysesStarted(), 2);

  // The bypass only rebuilds; the next change analyses without the grades.
  studio_->setBypass(true);
  testing::settle();
  EXPECT_FALSE(panel.refreshPending());
  EXPECT_EQ(panel.analysesStarted(), 2);
  const auto graded = panel.canvas().painter().data;
  // Moving the playhead is what triggers the new analysis; with the bypass on, its result equals
  // that of an empty graph.
  panel.setPlayhead(0);
  clock_->advance(350);
  ASSERT_TRUE(runMainLoopUntil([&] { return panel.canvas().painter().data != graded; }, 30000));
  EXPECT_EQ(*panel.canvas().painter().data, expectedAt(0, {}));

  // Another scope repaints the same data.
  const auto data = panel.canvas().painter().data;
  panel.scopeChooser().segmentOf(StudioScope::histogram)->clicked();
  // Switching the scope changes only how the existing data is drawn, hence the same pointer and no
  // pending refresh.
  EXPECT_EQ(panel.canvas().painter().kind, scope_kind::histogram);
  EXPECT_EQ(panel.canvas().painter().data, data);
  EXPECT_FALSE(panel.refreshPending());
  panel.scopeChooser().segmentOf(StudioScope::vectorscope)->clicked();
  EXPECT_DOUBLE_EQ(panel.canvas().aspect(), 1.4);
}

TEST_F(ColorPanelsTest, AStaleScopeResultIsDropped) {
  // The script slows down only the grab at 500 ms, whose arguments contain "-ss 0.500 ", and
  // creates the marker file once the sleep is over. Each run also adds a line to the runs file.
  const fs::path runs = dir_ / "runs";
  const fs::path slowDone = dir_ / "slow.done";
  auto& panel = openSide(testing::countingFfmpeg(
      dir_, runs,
      "case \"$*\" in *\"-ss 0.500 \"*) sleep 1.5; touch '" + slowDone.string() + "';; esac"));
  panel.setPlayhead(500);
  clock_->advance(350);
  // Waits until the slow grab is really running. Without this the second move could replace the
  // first request before it starts, and no stale result would ever exist.
  ASSERT_TRUE(runMainLoopUntil([&] { return testing::lineCount(runs) == 1; }, 30000));
  panel.setPlayhead(100);
  clock_->advance(350);
  ASSERT_TRUE(runMainLoopUntil([&] { return panel.canvas().painter().data != nullptr; }, 30000));
  const auto fresh = panel.canvas().painter().data;
  EXPECT_EQ(*fresh, expectedAt(100, {}));
  ASSERT_TRUE(runMainLoopUntil([&] { return fs::exists(slowDone); }, 30000));
  // The marker appears before the slow run has delivered its frame, so the loop keeps going to let
  // that result arrive and be discarded.
  testing::pumpFor(500);
  EXPECT_EQ(panel.canvas().painter().data, fresh);
}

TEST_F(ColorPanelsTest, AGrabbedStillIsGradedCroppedAndAdded) {
  openReel();
  studio_->setGrade(0, builtInLookGraph(BuiltInLook::warm));
  studio_->setBypass(true);  // a still is graded all the same
  auto& panel = openSide();
  panel.grabButton().clicked();
  // The button is disabled at once, before the grab finishes, so a second click cannot start
  // another grab alongside it.
  EXPECT_TRUE(panel.grabbing());
  EXPECT_FALSE(panel.grabButton().get_sensitive());
  ASSERT_TRUE(runMainLoopUntil([&] { return !panel.grabbing(); }, 30000));
  ASSERT_EQ(studio_->stills().size(), 1U);
  const auto& image = *studio_->stills()[0]->image;
  // 480 × 270 graded, the 9:16 middle kept: 0.31640625 × 480 = 151.875 → 152.
  EXPECT_EQ(image.width, 152);
  // The crop only narrows the image; the full 270 rows remain.
  EXPECT_EQ(image.height, 270);
  EXPECT_TRUE(panel.grabButton().get_sensitive());
  EXPECT_EQ(panel.thumbnails().size(), 1U);
}

// ---- in the editor

class ColorModeScreen : public testing::EditorScreenWindow {};

TEST_F(ColorModeScreen, TheNodeListDocksRightAndTheStudioLeftOfThePreview) {
  setCurrentTexts(AppLocalizations::forLocale("en"));
  // The reel uses 2000 ms of asset a1, which gives the editor one segment to grade and to select.
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto& screen = show("r1");
  screen.state().setColorMode(true);
  testing::settle();
  auto* nodes = screen.pane(panes::editorColorNodes.id);
  auto* side = screen.pane(panes::editorColorSide.id);
  ASSERT_NE(nodes, nullptr);
  ASSERT_NE(side, nullptr);
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return laidOut(*nodes) && laidOut(*side) && laidOut(*screen.previewColumn()); },
      10000));
  auto& root = window_->window();
  // Positions are converted to window coordinates because each pane's own origin is 0; only the
  // left edges are compared.
  int nodesX = 0, sideX = 0, columnX = 0, y = 0;
  ASSERT_TRUE(nodes->translate_coordinates(root, 0, 0, nodesX, y));
  ASSERT_TRUE(side->translate_coordinates(root, 0, 0, sideX, y));
  ASSERT_TRUE(screen.previewColumn()->translate_coordinates(root, 0, 0, columnX, y));
  EXPECT_LT(sideX, columnX);
  EXPECT_GT(nodesX, columnX);
  const auto nodePanels = testing::findWidgets<ColorNodePanel>(*nodes);
  ASSERT_EQ(nodePanels.size(), 1U);
  EXPECT_EQ(testing::findWidgets<ColorStudioPanel>(*side).size(), 1U);

  // The node list edits the clip under the playhead of the open reel.
  ColorStudioController* studio = screen.state().colorStudioOf();
  ASSERT_NE(studio, nullptr);
  TimelineController& controller = *screen.state().controller();
  // Selecting the segment gives the editor something to duplicate, so the later Ctrl+D check would
  // fail if the key got through.
  controller.select(SelectedItem{SelectionKind::segment, controller.reel().segments[0].id});
  testing::settle();
  nodePanels[0]->addNode(GradeNodeKind::primary);
  const auto shownNow = [&] { return studio->gradeFor(screen.state().playheadMs()); };
  EXPECT_EQ(idsOf(shownNow()), (std::vector<std::string>{"n1"}));

  // Ctrl+D inside the node list bypasses the node before the editor's keys
  // see it; the selected segment is not duplicated.
  const Reel reelBefore = controller.reel();
  nodePanels[0]->grab_focus();
  // The key is sent to the window, as a real press would be, and reaches the node list only
  // through the focus set just before.
  testing::tapKey(root, GDK_KEY_d, GDK_CONTROL_MASK);
  testing::settle();
  EXPECT_FALSE(shownNow().nodes[0].enabled);
  EXPECT_EQ(controller.reel(), reelBefore);
}

}  // namespace
}  // namespace tandrel
