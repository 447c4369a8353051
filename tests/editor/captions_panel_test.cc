/*
 * Drives the captions panel through its widgets over a real timeline controller and checks what
 * lands in the caption track and how many undo steps it takes. Each open() builds a fresh
 * controller, panel and window, with optional changes to the track and with or without a
 * transcript, so one test can run several independent cases. Changes go from a widget to the
 * controller's composition and come back to the panel as a refresh, for which the tests call
 * settle(). Checks made without settle() require the result at once, inside the click itself.
 */
#include "editor/ui/captions/captions_panel.h"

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
#include "captions/ui/style_toggle_button.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/confirm_dialog.h"
#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/toggle_row.h"
#include "controls/ui/value_entry.h"
#include "core/container.h"
#include "edit_fixtures.h"
#include "editor/ui/captions/caption_line_editor.h"
#include "editor/ui/captions/caption_translation_section.h"
#include "l10n/current_texts.h"
#include "panel_test_support.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"
#include "timeline/ops/caption_lines.h"
#include "timeline/reel_composition.h"
#include "timeline_fixtures.h"
#include "transcribe/transcript.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// Emits the signal GTK sends when a user moves a slider, which set_value() would not do. The value
// reaches the handlers unrounded, and several calls in a row without settle() look like one drag.
void dragPanelSlider(Gtk::Range& range, double value) {
  gboolean handled = FALSE;
  g_signal_emit_by_name(range.gobj(), "change-value", GTK_SCROLL_JUMP, value, &handled);
}

// Speech of asset "asset": "one two three four" in 0..2000 and "five six"
// in 3000..4000 (source times).
std::shared_ptr<const Transcript> panelSpeech() {
  // The pause in 2000..3000 and the segment border keep the two phrases in separate caption lines,
  // however many words a line may hold.
  Transcript transcript;
  std::vector<TranscriptSegment> segments;
  segments.push_back(TranscriptSegment{
      0, 2000, {{0, 500, "one"}, {500, 1000, "two"}, {1000, 1500, "three"}, {1500, 2000, "four"}}});
  segments.push_back(TranscriptSegment{3000, 4000, {{3000, 3500, "five"}, {3500, 4000, "six"}}});
  transcript.segments = std::move(segments);
  return std::make_shared<const Transcript>(std::move(transcript));
}

// A captions panel in a window over a real controller of two segments
// (0..2000 and 2000..4000 of "asset"), with or without transcripts.
class CaptionsPanelTest : public ::testing::Test {
 protected:
  // The font library needs the temporary folder and the container needs the library, so the order
  // in which the members are declared is the order this list depends on.
  CaptionsPanelTest()
      : library_(std::make_shared<FontLibrary>(dir_ / "fonts", dir_ / "assets")),
        container_({fontLibraryProvider.overrideWithValue(library_)}) {
    testing::ensureThemedGtk();
  }

  // Ends whatever an earlier call opened: a panel reference from before, and the undo history with
  // it, are gone after the next open(). The adjust callback edits the track before the controller
  // exists, so its changes are the starting state and not an undo step.
  CaptionsPanel& open(const std::function<void(CaptionTrack&)>& adjust = {}, bool withSpeech = true,
                      std::optional<std::string> lineId = std::nullopt) {
    window_.reset();  // the panel goes before its controller
    ReelComposition composition;
    if (adjust) adjust(composition.captions);
    controller_ = testing::makeController(
        {testing::seg("s1", 0, 2000), testing::seg("s2", 2000, 4000)}, composition);
    // Without this call the controller has no words to build caption lines from, which is the
    // "nothing to show" case of several tests.
    if (withSpeech) controller_->setTranscripts({{"asset", panelSpeech()}});
    window_.emplace(380, 900);
    host_ = Gtk::make_managed<MessageBarHost>();
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    panel_ = Gtk::make_managed<CaptionsPanel>(container_, *controller_, lineId, 0);
    scroller->add(*panel_);
    host_->add(*scroller);
    window_->show(*host_);
    return *panel_;
  }

  const CaptionTrack& track() const { return controller_->composition().captions; }
  std::vector<std::string> lineTexts() const {
    std::vector<std::string> texts;
    // A track without a line list and one with an empty list both give an empty vector. Tests that
    // care about the difference look at track().lines themselves.
    if (!track().lines) return texts;
    for (const CaptionLine& line : *track().lines) texts.push_back(captionLineText(line));
    return texts;
  }
  // Finds the confirm dialog among the application's top-level windows, since the panel does not
  // hand it out. Hidden dialogs are skipped, so one that has been answered is not taken for an
  // open one. Returns null when no question is showing.
  ConfirmDialog* question() const {
    for (Gtk::Window* window : testing::toplevelWindows()) {
      if (auto* dialog = dynamic_cast<ConfirmDialog*>(window); dialog && dialog->get_visible()) {
        return dialog;
      }
    }
    return nullptr;
  }

  testing::TempDir dir_;
  std::shared_ptr<FontLibrary> library_;
  Container container_;
  std::unique_ptr<TimelineController> controller_;
  std::optional<testing::TestWindow> window_;
  MessageBarHost* host_ = nullptr;
  CaptionsPanel* panel_ = nullptr;
};

TEST_F(CaptionsPanelTest, SwitchingOffAndOnKeepsEditedLinesAndFillsTheRest) {
  auto& panel = open([](CaptionTrack& t) {
    t.enabled = true;
    t.edited = true;
    // The hand-made line covers 0..2000, all of the first phrase. That leaves only "five six"
    // without a line when captions are switched on again.
    CaptionLine line =
        testing::captionLineOf("mine", 0, 2000, {CaptionWord{"edited", 0, 2000, 0, 2000}});
    line.assetId = "asset";
    t.lines = SharedList<CaptionLine>{line};
  });
  EXPECT_EQ(panel.header().subtitleLabel().get_text(), currentTexts().captionsFromTranscript());
  panel.onSwitch().set_active(false);
  testing::settle();
  EXPECT_FALSE(track().enabled);
  EXPECT_EQ(panel.header().subtitleLabel().get_text(), currentTexts().captionsOff());
  // Switching off hides the captions but keeps their lines. If the lines were dropped here, the
  // edit could not come back below.
  EXPECT_EQ(lineTexts(), std::vector<std::string>{"edited"});

  panel.onSwitch().set_active(true);
  testing::settle();
  EXPECT_TRUE(track().enabled);
  const auto texts = lineTexts();
  // The count is asserted first because front() and back() on an empty vector are undefined. The
  // edited line has to stay first and the generated one follows it in time order.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts.front(), "edited");
  EXPECT_EQ(texts.back(), "five six") << "the uncovered speech got a line";
  EXPECT_TRUE(panel.onSwitch().get_active());
}

TEST_F(CaptionsPanelTest, SwitchingOnWithNothingToShowSwitchesBackAtOnce) {
  auto& panel = open({}, false);
  panel.onSwitch().set_active(true);
  // Checked before settle() on purpose: the switch must already be back when set_active() returns,
  // so the user never sees it on. The refused change also leaves no undo step and no message.
  EXPECT_FALSE(panel.onSwitch().get_active()) << "back off before any redraw";
  testing::settle();
  EXPECT_FALSE(track().enabled);
  EXPECT_EQ(controller_->undoCount(), 0u);
  EXPECT_FALSE(host_->shownMessage().has_value());
}

TEST_F(CaptionsPanelTest, APresetShowsCaptionsThatWereOff) {
  auto& panel = open();
  // One click both applies the style and turns captions on, which also builds the lines from the
  // speech.
  panel.presetChooser().tile(CaptionPreset::boxed).clicked();
  EXPECT_EQ(track().style, captionPresetStyle(CaptionPreset::boxed));
  EXPECT_TRUE(track().enabled);
  EXPECT_TRUE(track().lines.has_value());
  EXPECT_TRUE(panel.onSwitch().get_active());
  EXPECT_TRUE(panel.presetChooser().tile(CaptionPreset::boxed).marked());

  // While on: only the style changes (one commit, on untouched).
  const auto before = controller_->undoCount();
  panel.presetChooser().tile(CaptionPreset::neon).clicked();
  EXPECT_EQ(track().style, captionPresetStyle(CaptionPreset::neon));
  EXPECT_TRUE(track().enabled);
  EXPECT_EQ(controller_->undoCount(), before + 1);

  // Without speech the style is stored all the same; captions stay off.
  auto& quiet = open({}, false);
  quiet.presetChooser().tile(CaptionPreset::boxed).clicked();
  testing::settle();
  EXPECT_EQ(track().style, captionPresetStyle(CaptionPreset::boxed));
  EXPECT_FALSE(track().enabled);
  EXPECT_FALSE(quiet.onSwitch().get_active());
}

TEST_F(CaptionsPanelTest, WordsPerLineRegeneratesUnlessTheLinesWereEdited) {
  auto& panel = open([](CaptionTrack& t) { t.enabled = true; });
  EXPECT_FALSE(panel.editedNote().get_visible());
  // The values 2.2 and 2.0 name the same whole number, and the drag ends at 3. With three words a
  // line the first phrase splits into "one two three" and "four", and "five six" stays a line of
  // its own.
  for (double words : {1.0, 2.2, 2.0, 3.0}) dragPanelSlider(panel.wordsSlider().slider(), words);
  testing::settle();
  EXPECT_EQ(track().wordsPerLine, 3);
  EXPECT_EQ(lineTexts(), (std::vector<std::string>{"one two three", "four", "five six"}));
  EXPECT_EQ(controller_->undoCount(), 1u) << "the drag is one step";
  controller_->undo();
  // Undo goes back to before the drag, not to one of its middle values: 4 words a line, and no
  // line list because the track had none when the panel opened.
  EXPECT_EQ(track().wordsPerLine, 4);
  EXPECT_FALSE(track().lines.has_value());

  // Edited lines: only the number is stored, and the note shows.
  auto& edited = open([](CaptionTrack& t) {
    t.enabled = true;
    t.edited = true;
    t.lines =
        SharedList<CaptionLine>{testing::captionLineOf("x", 0, 900, {CaptionWord{"hand", 0, 900}})};
  });
  EXPECT_TRUE(edited.editedNote().get_visible());
  // Regenerating would throw away text written by hand, so the new number is stored and "hand"
  // stays as it is.
  dragPanelSlider(edited.wordsSlider().slider(), 6);
  testing::settle();
  EXPECT_EQ(track().wordsPerLine, 6);
  EXPECT_EQ(lineTexts(), std::vector<std::string>{"hand"});
}

TEST_F(CaptionsPanelTest, APositionDragIsOneUndoStepAndShowsPercent) {
  auto& panel = open([](CaptionTrack& t) { t.enabled = true; });
  // The stored value keeps its full precision, 0.843, while the number box rounds it to 84%. The
  // four moves arrive without a pause and so merge into one undo step.
  for (double y : {0.5, 0.55, 0.6, 0.843}) dragPanelSlider(panel.ySlider().slider(), y);
  testing::settle();
  EXPECT_DOUBLE_EQ(track().y, 0.843);
  EXPECT_EQ(panel.ySlider().numberBox().get_text(), "84%");
  EXPECT_EQ(controller_->undoCount(), 1u);
  controller_->undo();
  EXPECT_DOUBLE_EQ(track().y, 0.72);
  // The slider must follow the undo as well, or the next drag would start from a position the
  // track no longer has.
  EXPECT_DOUBLE_EQ(panel.ySlider().slider().get_value(), 0.72);
}

TEST_F(CaptionsPanelTest, KeywordsAreStoredOnEnterAndShownAgainWhenTheyChange) {
  // Parts are split at commas, trimmed and lowercased, also beyond ASCII. Blank parts are dropped
  // but repeats are kept: "a,A, ,a" gives three times "a".
  const struct {
    std::string typed;
    std::vector<std::string> stored;
  } cases[] = {{"Money, , FREE , tips", {"money", "free", "tips"}},
               {"", {}},
               {"a,A, ,a", {"a", "a", "a"}},
               {"Ünïcode", {"ünïcode"}}};
  for (const auto& c : cases) EXPECT_EQ(parseCaptionKeywords(c.typed), c.stored) << c.typed;

  auto& panel = open();
  testing::typeAndEnter(window_->window(), panel.keywordsField(), "Money, , FREE , tips");
  EXPECT_EQ(track().keywords.toVector(), (std::vector<std::string>{"money", "free", "tips"}));
  // The field is rewritten from the stored list, so the blank part and the capitals vanish as soon
  // as Enter is pressed.
  EXPECT_EQ(panel.keywordsField().get_text(), "money, free, tips");
  // Typing without Enter stores nothing and is kept over other commits.
  panel.keywordsField().set_text("draft");
  // A commit that leaves the keywords alone refreshes the panel. Overwriting the field on each
  // refresh would lose what the user is still typing.
  dragPanelSlider(panel.ySlider().slider(), 0.5);
  testing::settle();
  EXPECT_EQ(panel.keywordsField().get_text(), "draft");
  EXPECT_EQ(track().keywords.size(), 3u);
  // A change from elsewhere (undo) shows the stored list.
  controller_->undo();
  controller_->undo();
  EXPECT_TRUE(track().keywords.empty());
  EXPECT_EQ(panel.keywordsField().get_text(), "");
}

TEST_F(CaptionsPanelTest, RegenerateAsksOnlyForEditedLines) {
  auto& panel = open([](CaptionTrack& t) {
    t.enabled = true;
    // Eight words a line are more than either phrase has, so each phrase becomes exactly one line.
    t.wordsPerLine = 8;
  });
  panel.regenerateButton().clicked();
  testing::settle();
  EXPECT_EQ(question(), nullptr);
  EXPECT_EQ(lineTexts(), (std::vector<std::string>{"one two three four", "five six"}));
  // Regenerating replaces the lines, so the selection moves to the captions as a whole and names
  // no single line that might no longer exist.
  ASSERT_TRUE(controller_->primarySelection().has_value());
  EXPECT_EQ(controller_->primarySelection()->kind, SelectionKind::captions);
  EXPECT_FALSE(controller_->primarySelection()->id.has_value());

  auto& edited = open([](CaptionTrack& t) {
    t.enabled = true;
    t.edited = true;
    t.lines =
        SharedList<CaptionLine>{testing::captionLineOf("x", 0, 900, {CaptionWord{"hand", 0, 900}})};
  });
  edited.regenerateButton().clicked();
  // The question opens on its own time after the click, so the test waits for it and looks it up
  // afresh for each answer.
  ASSERT_TRUE(testing::waitUntil([&] { return question() != nullptr; }));
  // Answering no must leave the track untouched, with no undo step. The same button then asks
  // again.
  question()->popWithFalse();
  testing::settle();
  EXPECT_EQ(lineTexts(), std::vector<std::string>{"hand"});
  EXPECT_EQ(controller_->undoCount(), 0u);

  edited.regenerateButton().clicked();
  ASSERT_TRUE(testing::waitUntil([&] { return question() != nullptr; }));
  question()->popWithTrue();
  testing::settle();
  EXPECT_EQ(lineTexts(), (std::vector<std::string>{"one two three four", "five six"}));
  // The new lines come from the transcript, so the mark that they were edited is cleared and a
  // further regenerate need not ask.
  EXPECT_FALSE(track().edited);

  // Nothing to build lines from: the error message, nothing changed.
  auto& quiet = open([](CaptionTrack& t) { t.enabled = true; }, false);
  quiet.regenerateButton().clicked();
  testing::settle();
  ASSERT_TRUE(host_->shownMessage().has_value());
  EXPECT_EQ(host_->shownMessage()->text, currentTexts().captionRegenerateNoLines());
  EXPECT_TRUE(host_->shownMessage()->error);
  EXPECT_EQ(controller_->undoCount(), 0u);
}

TEST_F(CaptionsPanelTest, DropdownsKeepAnAnimationTheyDoNotOffer) {
  auto& panel = open([](CaptionTrack& t) {
    t.enabled = true;
    t.lineAnimation = TextAnimation::typewriter;
  });
  // GTK reports -1 when no row is active. The typewriter animation is not one of the four rows,
  // and the dropdown shows nothing instead of picking a row that would misstate the track.
  EXPECT_EQ(panel.animationDropdown().combo().get_active_row_number(), -1);
  EXPECT_EQ(panel.animationDropdown().combo().get_model()->children().size(), 4u);
  EXPECT_EQ(panel.animationDropdown().combo().get_active_text(), "");
  // Changing another dropdown refreshes the panel. The empty animation dropdown must not write a
  // value of its own during that refresh.
  panel.highlightDropdown().combo().set_active(1);
  testing::settle();
  EXPECT_EQ(track().highlight, CaptionHighlight::activeWord);
  EXPECT_EQ(track().lineAnimation, TextAnimation::typewriter);
  panel.animationDropdown().combo().set_active(3);
  testing::settle();
  EXPECT_EQ(track().lineAnimation, TextAnimation::slideUp);
}

TEST_F(CaptionsPanelTest, TheTranslationStyleEditorShowsOnlyForBilingual) {
  auto& panel = open([](CaptionTrack& t) {
    t.enabled = true;
    CaptionTranslation translation;
    translation.language = "Klingon";
    translation.y = 0.84;
    // The summary counts the translated segments of all assets in the map: two of "asset" and one
    // of "other" make 3. Segments without words count as well.
    translation.segments = std::map<std::string, SharedList<TranscriptSegment>>{
        {"asset", SharedList<TranscriptSegment>{TranscriptSegment{0, 100, {}},
                                                TranscriptSegment{100, 200, {}}}},
        {"other", SharedList<TranscriptSegment>{TranscriptSegment{0, 100, {}}}}};
    t.translation = translation;
  });
  auto& section = panel.translationSection();
  EXPECT_TRUE(panel.translationStyleEditor().get_visible());
  EXPECT_EQ(section.summary().get_text(), currentTexts().translationSummary("Klingon", 3));
  EXPECT_EQ(section.ySlider().numberBox().get_text(), "84%");
  EXPECT_EQ(section.translateLabel().get_text(), currentTexts().translationTranslateAgain());

  // The section's changes commit under "cap-" + their key.
  for (double y : {0.5, 0.6}) dragPanelSlider(section.ySlider().slider(), y);
  testing::settle();
  EXPECT_DOUBLE_EQ(track().translation->y, 0.6);
  // The two moves of the section's slider merge into one undo step, as a drag in the panel itself
  // does.
  EXPECT_EQ(controller_->undoCount(), 1u);
  panel.translationStyleEditor().boldButton().clicked();
  testing::settle();
  // One click turned bold off, so a new translation style starts out bold.
  EXPECT_FALSE(track().translation->style.bold);
  EXPECT_EQ(track().style, CaptionTrack{}.style) << "the captions' own style is untouched";

  // Row 1 replaces the captions with their translation. There is then no second line to place or
  // style, so the position rows and the style editor both hide.
  section.modeDropdown().combo().set_active(1);
  testing::settle();
  EXPECT_EQ(track().translation->mode, CaptionTranslationMode::replace);
  EXPECT_FALSE(panel.translationStyleEditor().get_visible());
  EXPECT_FALSE(section.bilingualRows().get_visible());

  // Removing the translation leaves the captions themselves on. The button's text goes back from
  // translating again to translating for the first time.
  section.removeChip().clicked();
  testing::settle();
  EXPECT_FALSE(track().translation.has_value());
  EXPECT_TRUE(track().enabled);
  EXPECT_TRUE(section.emptyHint().get_visible());
  EXPECT_EQ(section.translateLabel().get_text(), currentTexts().translateCaptions());
  EXPECT_FALSE(panel.translationStyleEditor().get_visible());
}

TEST_F(CaptionsPanelTest, TheSelectedLineHasItsEditorAtTheTop) {
  auto& panel = open(
      [](CaptionTrack& t) {
        t.enabled = true;
        t.lines = SharedList<CaptionLine>{
            testing::captionLineOf("a", 0, 900, {CaptionWord{"alpha", 0, 900}}),
            testing::captionLineOf("b", 1000, 1900, {CaptionWord{"beta", 0, 900}})};
      },
      true, "a");
  ASSERT_NE(panel.lineEditor(), nullptr);
  EXPECT_EQ(panel.lineEditor()->lineId(), "a");
  // The panel swaps its line editor within this call, so the pointer is fetched again instead of
  // being kept from before.
  panel.setLineId("b");
  ASSERT_NE(panel.lineEditor(), nullptr);
  EXPECT_EQ(panel.lineEditor()->lineId(), "b");
  // The line is deleted through the controller while the panel still has its id. After the refresh
  // the editor must be gone, since it would otherwise edit a line that does not exist.
  deleteCaptionLines(*controller_, {"b"});
  testing::settle();
  EXPECT_EQ(panel.lineEditor(), nullptr);
  // Clearing the id when no editor is left has to be harmless too.
  panel.setLineId(std::nullopt);
  EXPECT_EQ(panel.lineEditor(), nullptr);
}

}  // namespace
}  // namespace tandrel
