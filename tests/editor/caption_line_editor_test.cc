/*
 * Tests the editor of one caption line in a real window: a test works the widgets through the
 * editor's accessors and then reads the stored caption track from the controller. open() must come
 * first, as it builds the controller, the window and the editor for a line id and a playhead,
 * replacing those of an earlier call. track() and line() read the controller's current state, so
 * they show what was stored and not what a field merely displays. The undo count tells which
 * gestures are kept as one step and which entries store nothing.
 */
#include "editor/ui/captions/caption_line_editor.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <optional>
#include <string>
#include <vector>

#include "captions/caption_track.h"
#include "captions/font_library.h"
#include "captions/font_providers.h"
#include "captions/ui/caption_preset_chooser.h"
#include "captions/ui/caption_style_editor.h"
#include "color/ui/color_swatch_view.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/time_range_field.h"
#include "controls/ui/toggle_row.h"
#include "controls/ui/value_entry.h"
#include "core/container.h"
#include "core/formatting.h"
#include "edit_fixtures.h"
#include "item_board.h"
#include "panel_test_support.h"
#include "support/test_support.h"
#include "support/ui/pointer_events.h"
#include "support/ui/widgets.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/reel_composition.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// Emits the signal GTK sends while a user moves a slider. Calling set_value() would raise only
// value-changed, so handlers of change-value would not run. The handled flag takes the signal's
// return value and is not needed afterwards.
void dragLineSlider(Gtk::Range& range, double value) {
  gboolean handled = FALSE;
  g_signal_emit_by_name(range.gobj(), "change-value", GTK_SCROLL_JUMP, value, &handled);
}

CaptionWord lineWord(std::string text, int64_t start, int64_t end) {
  CaptionWord word;
  word.text = std::move(text);
  word.start = start;
  word.end = end;
  return word;
}

// Line editors in a window over a real controller of the item board with
// the given caption lines.
class CaptionLineEditorTest : public ::testing::Test {
 protected:
  // The library takes its folders from dir_ and the container takes the library, so the fields
  // must be declared in that order. The override makes the editor find this library in place of
  // the one the provider would build.
  CaptionLineEditorTest()
      : library_(std::make_shared<FontLibrary>(dir_ / "fonts", dir_ / "assets")),
        container_({fontLibraryProvider.overrideWithValue(library_)}) {
    testing::ensureThemedGtk();
  }

  CaptionLineEditor& open(std::vector<CaptionLine> lines, int64_t playhead = 0,
                          const std::string& id = "a",
                          const std::function<void(CaptionTrack&)>& adjust = {}) {
    window_.reset();  // the editor goes before its controller
    ReelComposition board = testing::itemBoard();
    board.captions.enabled = true;
    board.captions.lines = SharedList<CaptionLine>(std::move(lines));
    // Runs before the controller opens, so what adjust changes is part of the starting state and
    // adds no undo step.
    if (adjust) adjust(board.captions);
    controller_ = testing::openBoard(board);
    window_.emplace(380, 900);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    editor_ = Gtk::make_managed<CaptionLineEditor>(container_, *controller_, id, playhead);
    scroller->add(*editor_);
    window_->show(*scroller);
    return *editor_;
  }

  const CaptionTrack& track() const { return controller_->composition().captions; }
  // Dereferences the lookup, so the line must exist; tests for a missing line call captionLine()
  // themselves.
  CaptionLine line(const std::string& id) const { return *captionLine(*controller_, id); }

  // Types into a time field and presses Enter.
  void enterTime(ValueEntry& entry, const std::string& text) {
    // The entry can take the input focus only in an active window. The first settle() lets the
    // focus arrive before the text is replaced, and the last lets the commit reach the widgets.
    testing::activateWindow(window_->window());
    entry.grab_focus();
    testing::settle();
    entry.set_text(text);
    entry.activate();
    testing::settle();
  }

  testing::TempDir dir_;
  std::shared_ptr<FontLibrary> library_;
  Container container_;
  std::unique_ptr<TimelineController> controller_;
  std::optional<testing::TestWindow> window_;
  CaptionLineEditor* editor_ = nullptr;
};

// Both limits are included. In a line from 1000 to 3000 the playhead at 1100 leaves exactly 100 ms
// before it and 2900 leaves 100 after it, while 1099 and 2901 leave 99. Outside the line, as at
// 500, the button is off too.
TEST_F(CaptionLineEditorTest, SplitNeedsThePlayhead100MsInsideTheLine) {
  auto& editor = open({testing::captionLineOf("a", 1000, 3000, {lineWord("hi", 0, 2000)})});
  const struct {
    int64_t playhead;
    bool enabled;
  } cases[] = {{1099, false}, {1100, true}, {2900, true}, {2901, false}, {500, false}};
  for (const auto& c : cases) {
    editor.setPlayhead(c.playhead);
    EXPECT_EQ(editor.splitButton().get_sensitive(), c.enabled) << c.playhead;
  }
  editor.setPlayhead(2000);
  editor.splitButton().clicked();
  ASSERT_EQ(track().lines->size(), 2u);
  EXPECT_EQ(line("a").end, 2000);
  EXPECT_EQ((*track().lines)[1].start, 2000);
  EXPECT_NE((*track().lines)[1].id, "a");
}

// m starts between a and y but is not given the lane2 key, so the merge passes over it and takes
// y. The joined line ends with y at 2500 and holds the words of both.
TEST_F(CaptionLineEditorTest, MergeJoinsTheNextLineOfTheSameLane) {
  auto x = testing::captionLineOf("a", 0, 800, {lineWord("x", 0, 500)});
  x.trackKey = "lane2";
  auto m = testing::captionLineOf("m", 1000, 1500, {lineWord("m", 0, 500)});
  auto y = testing::captionLineOf("y", 2000, 2500, {lineWord("y", 0, 500)});
  y.trackKey = "lane2";
  auto& editor = open({x, m, y});
  editor.mergeButton().clicked();
  ASSERT_EQ(track().lines->size(), 2u);
  EXPECT_EQ(line("a").end, 2500);
  EXPECT_EQ(line("a").words.size(), 2u);
  EXPECT_TRUE(captionLine(*controller_, "m").has_value());
  EXPECT_EQ(editor.textField().text(), "x y") << "the text field follows the merge";
}

TEST_F(CaptionLineEditorTest, OwnLookStartsAsTheTrackLookAndGoesBackToIt) {
  auto& editor = open({testing::captionLineOf("a", 0, 1000, {lineWord("hi", 0, 500)})}, 0, "a",
                      [](CaptionTrack& t) {
                        t.style = captionPresetStyle(CaptionPreset::boxed);
                        t.y = 0.6;
                        t.x = 0.4;
                        t.lineAnimation = TextAnimation::pop;
                      });
  EXPECT_FALSE(editor.ownLookRows().get_visible());
  EXPECT_FALSE(editor.styleEditor().get_visible());
  editor.ownLookRow().toggle().set_active(true);
  testing::settle();
  const auto own = line("a");
  // An empty optional never equals a plain value, so these comparisons also prove that the line
  // now has values of its own and does not merely follow the track.
  EXPECT_EQ(own.style, track().style);
  EXPECT_EQ(own.y, 0.6);
  EXPECT_EQ(own.x, 0.4);
  EXPECT_EQ(own.animation, TextAnimation::pop);
  EXPECT_TRUE(editor.ownLookRows().get_visible());
  EXPECT_TRUE(editor.styleEditor().get_visible());
  EXPECT_TRUE(editor.presetChooser().tile(CaptionPreset::boxed).marked());
  EXPECT_EQ(editor.ySlider().slider().get_value(), 0.6);

  // A preset for this line only.
  editor.presetChooser().tile(CaptionPreset::neon).clicked();
  EXPECT_EQ(line("a").style, captionPresetStyle(CaptionPreset::neon));
  EXPECT_EQ(track().style, captionPresetStyle(CaptionPreset::boxed));
  EXPECT_TRUE(editor.presetChooser().tile(CaptionPreset::neon).marked());

  editor.ownLookRow().toggle().set_active(false);
  testing::settle();
  const auto plain = line("a");
  // Each operand tests whether the field is set, not its value, so a stored 0 would fail here as
  // well.
  EXPECT_FALSE(plain.style || plain.y || plain.x || plain.animation);
  EXPECT_FALSE(editor.ownLookRows().get_visible());
}

TEST_F(CaptionLineEditorTest, HandingOverALookThatSetsOnlyYChangesOnlyTheTrackY) {
  auto a = testing::captionLineOf("a", 0, 1000, {lineWord("hi", 0, 500)});
  a.y = 0.3;
  auto b = testing::captionLineOf("b", 1000, 2000, {lineWord("yo", 0, 500)});
  // b has a look of its own that is not handed over: its fade is cleared with the rest and does
  // not reach the track.
  b.animation = TextAnimation::fade;
  auto& editor = open({a, b});
  const CaptionTrack before = track();
  ASSERT_TRUE(editor.ownLookRows().get_visible());
  editor.lookToAllButton().clicked();
  EXPECT_EQ(track().y, 0.3);
  EXPECT_EQ(track().style, before.style);
  EXPECT_EQ(track().lineAnimation, before.lineAnimation);
  EXPECT_EQ(track().x, before.x);
  for (const auto& each : *track().lines) {
    EXPECT_FALSE(each.style || each.y || each.x || each.animation) << each.id;
  }
  EXPECT_FALSE(editor.ownLookRows().get_visible());
}

TEST_F(CaptionLineEditorTest, TimeFieldsTrimTheLineAndIgnoreBadEntries) {
  auto& editor = open({testing::captionLineOf("a", 60000, 70000, {lineWord("hi", 0, 500)})});
  auto& range = editor.timeRange();
  ASSERT_TRUE(range.get_visible());
  EXPECT_EQ(range.startEntry().get_text(), formatTimecode(60000, true));

  enterTime(range.startEntry(), "1:02.500");
  EXPECT_EQ(line("a").start, 62500);
  EXPECT_EQ(line("a").end, 70000);
  EXPECT_EQ(controller_->undoCount(), 1u);

  // A start at the end, and text that is no time: ignored, the text stays.
  for (const std::string typed : {"1:10.000", "soon"}) {
    enterTime(range.startEntry(), typed);
    EXPECT_EQ(line("a").start, 62500) << typed;
    EXPECT_EQ(range.startEntry().get_text(), typed);
  }
  EXPECT_EQ(controller_->undoCount(), 1u);

  // Without a fraction the entry is read as whole seconds: "1:05" is 65000. The start field still
  // holds "soon", which does not keep the end from being stored.
  enterTime(range.endEntry(), "1:05");
  EXPECT_EQ(line("a").end, 65000);
}

TEST_F(CaptionLineEditorTest, TextFieldsStoreOnEnterAndTheTranslationOnlyWithOne) {
  auto& editor = open({testing::captionLineOf("a", 0, 1000, {lineWord("hello", 0, 500)})});
  EXPECT_FALSE(editor.translationRow().get_visible());
  EXPECT_EQ(editor.textField().text(), "hello");
  editor.textField().type("hello there");
  EXPECT_EQ(controller_->undoCount(), 0u) << "nothing is stored while typing";
  testing::activateWindow(window_->window());
  // The key goes to the window, which passes it to the focused widget, so the text view must have
  // the focus first.
  editor.textField().view().grab_focus();
  testing::pressKey(window_->window(), GDK_KEY_Return);
  testing::settle();
  EXPECT_EQ(captionLineText(line("a")), "hello there");

  CaptionTrack translated = track();
  translated.translation = CaptionTranslation{};
  updateCaptionTrack(*controller_, translated);
  testing::settle();
  EXPECT_TRUE(editor.translationRow().get_visible());
  updateCaptionTrack(*controller_, [&] {
    CaptionTrack t = track();
    t.translation.reset();
    return t;
  }());
  EXPECT_FALSE(editor.translationRow().get_visible());
}

TEST_F(CaptionLineEditorTest, DeleteRemovesTheLineAndClearsTheSelection) {
  auto& editor = open({testing::captionLineOf("a", 0, 1000, {lineWord("hi", 0, 500)}),
                       testing::captionLineOf("b", 1000, 2000, {lineWord("yo", 0, 500)})});
  controller_->select(SelectedItem{SelectionKind::captions, "a"});
  editor.deleteButton().clicked();
  EXPECT_FALSE(captionLine(*controller_, "a").has_value());
  EXPECT_FALSE(controller_->primarySelection().has_value());
  // The editor is hidden but still belongs to the window, so the reference stays valid after its
  // line is gone.
  EXPECT_FALSE(editor.get_visible());
}

TEST_F(CaptionLineEditorTest, ASliderDragAndColourPicksEachUndoInOneStep) {
  auto a = testing::captionLineOf("a", 0, 1000, {lineWord("hi", 0, 500)});
  a.y = 0.5;
  a.style = CaptionStyle{};
  auto& editor = open({a});
  // Four moves in a row leave one step that goes from 0.5 to 0.7.
  for (double y : {0.55, 0.6, 0.65, 0.7}) dragLineSlider(editor.ySlider().slider(), y);
  EXPECT_EQ(line("a").y, 0.7);
  EXPECT_EQ(controller_->undoCount(), 1u);
  auto& picker = editor.styleEditor().colorField().picker();
  picker.tiles()[3]->clicked();
  // The second pick joins the step of the first, but neither joins the slider's step before it, so
  // the count is 2. One undo then skips the first picked colour and lands on the starting white.
  picker.tiles()[5]->clicked();
  EXPECT_EQ(line("a").style->color, 0xFFFF4D6D);
  EXPECT_EQ(controller_->undoCount(), 2u);
  EXPECT_EQ(picker.value(), 0xFFFF4D6Du) << "the editor shows the stored colour";
  controller_->undo();
  EXPECT_EQ(line("a").style->color, 0xFFFFFFFF);
  EXPECT_EQ(picker.value(), 0xFFFFFFFFu);
  controller_->undo();
  EXPECT_EQ(line("a").y, 0.5);
  EXPECT_EQ(editor.ySlider().slider().get_value(), 0.5);
}

TEST_F(CaptionLineEditorTest, TabReachesEveryControl) {
  auto a = testing::captionLineOf("a", 1000, 3000, {lineWord("hi", 0, 500)});
  // Controls that are hidden or insensitive get no tab stop, so the setup turns everything on: y
  // shows the own look rows, the playhead at 2000 lies inside the split limits of 1100 to 2900,
  // line b follows for the merge, and a translation shows its field.
  a.y = 0.5;
  auto& editor = open({a, testing::captionLineOf("b", 3000, 4000, {lineWord("yo", 0, 500)})}, 2000,
                      "a", [](CaptionTrack& t) { t.translation = CaptionTranslation{}; });
  const auto stops = testing::tabStops(window_->window(), 80);
  std::vector<Gtk::Widget*> controls{&editor.textField().view(),
                                     &editor.translationField().view(),
                                     &editor.timeRange().startEntry(),
                                     &editor.timeRange().endEntry(),
                                     &editor.splitButton(),
                                     &editor.mergeButton(),
                                     &editor.deleteButton(),
                                     &editor.ownLookRow().toggle(),
                                     &editor.presetChooser().tile(CaptionPreset::clean),
                                     &editor.presetChooser().tile(CaptionPreset::purple),
                                     &editor.ySlider().slider(),
                                     &editor.animationDropdown().combo(),
                                     &editor.lookToAllButton(),
                                     &editor.styleEditor().fontDropdown().combo(),
                                     &editor.styleEditor().shadowSlider().slider()};
  for (std::size_t i = 0; i < controls.size(); ++i) {
    EXPECT_TRUE(testing::reaches(stops, *controls[i])) << i;
  }
  // Focus enters and leaves the text and time fields on the way, so leaving an unchanged field
  // must not store it again.
  EXPECT_EQ(controller_->undoCount(), 0u) << "passing through changes nothing";
}

}  // namespace
}  // namespace tandrel
