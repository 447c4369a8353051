/*
 * Tests the effects list of an overlay video and the inspector of a single effect item, both
 * against a real timeline controller on a hand-driven clock. Edits are made through the widgets,
 * by typing or clicking, then checked in the controller's composition and in what the widgets show
 * afterwards. The stack only reports a new list, so the fixture commits it and feeds the stored
 * one back, while the inspector gets the controller itself. Undo counts show which edits merge
 * into one step. A test has to show its panel before it types, since typing goes through the
 * window.
 */
#include "editor/ui/reframe/effects_stack.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ui/compact_slider.h"
#include "controls/ui/count_badge_label.h"
#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/time_range_field.h"
#include "controls/ui/value_entry.h"
#include "core/container.h"
#include "core/formatting.h"
#include "editor/ui/reframe/effect_clip_inspector.h"
#include "fx/effect_list_edits.h"
#include "fx/panel_undo_keys.h"
#include "l10n/current_texts.h"
#include "panel_test_support.h"
#include "support/manual_clock.h"
#include "timeline/editor_snapshot.h"
#include "timeline/ops/item_updates.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

// A controller over one overlay video with effects and one effect item.
class EffectsTest : public ::testing::Test {
 protected:
  // The video starts with blur at 1 and vhs at 0.5, in that order. The glitch item runs from 1000
  // to 3000, its start plus its duration of 2000. The expected numbers in the tests below follow
  // from these.
  EffectsTest() {
    testing::ensureThemedGtk();
    ReelComposition composition;
    VideoClip clip;
    clip.id = "v1";
    clip.path = "/tmp/v.mp4";
    clip.duration = 4000;
    clip.clipEffects = SharedList<ClipEffect>{{EffectType::blur, 1}, {EffectType::vhs, 0.5}};
    composition.videos = std::vector<VideoClip>{clip};
    composition.effects = std::vector<EffectClip>{{.id = "e1",
                                                   .trackId = "",
                                                   .type = EffectType::glitch,
                                                   .start = 1000,
                                                   .duration = 2000,
                                                   .intensity = 0.75}};
    controller_ = std::make_unique<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{testing::reelOf({testing::seg("s1", 0, 4000)}), composition}, clock_);
  }
  ~EffectsTest() override {
    window_.reset();  // the panels go before their controller
  }

  // Looked up anew on each call, so a check after a commit or an undo reads the current
  // composition. It needs at least one video in it.
  const VideoClip& clip() const { return controller_->composition().videos[0]; }

  // The stack wired as an inspector wires it: commits with the clip's key
  // plus "-efx-" and the change key, and shows the stored list again.
  EffectsStack& showStack() {
    window_.emplace(420, 700);
    stack_ = Gtk::make_managed<EffectsStack>(
        container_, clip().clipEffects,
        [this](const SharedList<ClipEffect>& effects, const std::string& key) {
          // The edit goes into a copy of the stored clip, so the commit replaces the effects and
          // keeps the clip's other fields.
          VideoClip next = clip();
          next.clipEffects = effects;
          updateItem(*controller_, next, panelUndoKey("v1", PanelUndoKind::effects, key));
        });
    stack_->setOwner("v1");
    // Closes the loop: the cards get the list back from the controller, so an undo, which the
    // stack did not start, reaches them as well.
    listener_ = controller_->addListener([this] { stack_->setEffects(clip().clipEffects); });
    window_->show(*stack_);
    return *stack_;
  }

  std::vector<EffectType> order() const {
    std::vector<EffectType> types;
    for (const auto& e : clip().clipEffects) types.push_back(e.type);
    return types;
  }

  // Enter is part of the helper because these tests expect the typed text to be committed by then.
  void type(Gtk::Entry& entry, const std::string& text) {
    testing::typeAndEnter(window_->window(), entry, text);
  }

  Container container_;
  // Time moves only when a test advances it, so whether two edits fall close enough together to
  // merge doesn't depend on how fast the test runs.
  std::shared_ptr<testing::ManualClock> clock_ = std::make_shared<testing::ManualClock>();
  std::unique_ptr<TimelineController> controller_;
  std::optional<testing::TestWindow> window_;
  EffectsStack* stack_ = nullptr;
  std::uint64_t listener_ = 0;
};

TEST_F(EffectsTest, CardsShowTheListAndMoveUpSwapsInPlace) {
  auto& stack = showStack();
  ASSERT_EQ(stack.cards().size(), 2u);
  EffectCard* first = stack.cards()[0];
  EXPECT_EQ(first->label().get_text(), effectTypeLabel(EffectType::blur));
  EXPECT_EQ(first->icon().name(), effectTypeIcon(EffectType::blur));
  EXPECT_EQ(stack.cards()[1]->intensityRow().numberBox().get_text(), "50%");
  EXPECT_EQ(stack.count().badgeText(), "2");
  EXPECT_FALSE(first->moveUpButton().get_sensitive());
  EXPECT_TRUE(stack.cards()[1]->moveUpButton().get_sensitive());
  EXPECT_EQ(first->moveUpButton().get_tooltip_text(), currentTexts().effectMoveUp());
  EXPECT_EQ(first->removeButton().get_tooltip_text(), currentTexts().removeEffect());
  EXPECT_FALSE(stack.emptyHint().get_mapped());

  stack.cards()[1]->moveUpButton().clicked();
  testing::settle();
  EXPECT_EQ(order(), (std::vector<EffectType>{EffectType::vhs, EffectType::blur}));
  // The swap refills the existing cards instead of reordering them: the same card object stays on
  // top but now shows vhs and its 50%.
  EXPECT_EQ(stack.cards()[0], first);
  EXPECT_EQ(first->label().get_text(), effectTypeLabel(EffectType::vhs));
  EXPECT_EQ(first->intensityRow().numberBox().get_text(), "50%");
  // The written intensities: 1 without "k".
  EXPECT_EQ(toJson(clip().clipEffects).dump(), R"([{"type":"vhs","k":0.5},{"type":"blur"}])");
}

TEST_F(EffectsTest, RemovingTheOnlyEffectShowsTheHintAndDropsTheCount) {
  auto& stack = showStack();
  stack.cards()[1]->removeButton().clicked();
  testing::settle();
  EXPECT_EQ(order(), std::vector<EffectType>{EffectType::blur});
  EXPECT_EQ(stack.count().badgeText(), "1");
  stack.cards()[0]->removeButton().clicked();
  testing::settle();
  EXPECT_TRUE(clip().clipEffects.empty());
  EXPECT_TRUE(stack.cards().empty());
  // With no effects left the badge is blank rather than "0".
  EXPECT_EQ(stack.count().badgeText(), "");
  EXPECT_TRUE(stack.emptyHint().get_mapped());
  EXPECT_EQ(stack.emptyHint().get_text(), currentTexts().effectsEmptyHint());
}

TEST_F(EffectsTest, IntensityChangesOfTwoCardsAreTwoUndoSteps) {
  auto& stack = showStack();
  // Quick changes within the coalescing window: one step per card.
  for (const char* text : {"20", "30", "40"}) {
    // The cards take percentages, so "20", "30" and "40" commit 0.2, 0.3 and 0.4, and the last one
    // stays.
    type(stack.cards()[0]->intensityRow().numberBox(), text);
    clock_->advance(50);
  }
  for (const char* text : {"60", "70"}) {
    type(stack.cards()[1]->intensityRow().numberBox(), text);
    clock_->advance(50);
  }
  EXPECT_DOUBLE_EQ(clip().clipEffects[0].intensity, 0.4);
  EXPECT_DOUBLE_EQ(clip().clipEffects[1].intensity, 0.7);
  // Five commits make two steps. The clock hardly moves between the cards, so it is the change key
  // in the undo key that separates them, not a pause.
  EXPECT_EQ(controller_->undoCount(), 2u);
  controller_->undo();
  // Undoing the second card's step drops both 60 and 70 at once and returns to the initial 0.5;
  // the first card keeps its 0.4.
  EXPECT_DOUBLE_EQ(clip().clipEffects[1].intensity, 0.5);
  EXPECT_DOUBLE_EQ(clip().clipEffects[0].intensity, 0.4);
  EXPECT_EQ(stack.cards()[1]->intensityRow().numberBox().get_text(), "50%");
}

TEST_F(EffectsTest, EveryEffectIconIsAGlyphOfTheIconFont) {
  auto& stack = showStack();
  auto layout = stack.create_pango_layout("");
  layout->set_font_description(Pango::FontDescription("Material Icons 24"));
  for (const auto& [type, name] : enumNames(EffectType{})) {
    layout->set_text(effectTypeIcon(type));
    // A known ligature draws one glyph about one em wide, not the letters.
    int width = 0, height = 0;
    layout->get_pixel_size(width, height);
    // At 96 dpi, 24 points are 32 pixels, so one glyph fits below 40. A name the font doesn't know
    // would be drawn letter by letter and come out wider.
    EXPECT_LT(width, 40) << name << " " << effectTypeIcon(type);
  }
}

TEST_F(EffectsTest, TabReachesEveryControl) {
  auto& stack = showStack();
  const auto stops = testing::tabStops(window_->window(), 30);
  for (EffectCard* card : stack.cards()) {
    EXPECT_TRUE(testing::reaches(stops, card->removeButton()));
    EXPECT_TRUE(testing::reaches(stops, card->intensityRow().slider()));
    EXPECT_TRUE(testing::reaches(stops, card->intensityRow().numberBox()));
  }
  // Only the second card's button is checked: the first card's is insensitive, and GTK's focus
  // skips insensitive widgets.
  EXPECT_TRUE(testing::reaches(stops, stack.cards()[1]->moveUpButton()));
}

class EffectClipInspectorTest : public EffectsTest {
 protected:
  // Each call replaces the window, so an inspector returned by an earlier call must not be used
  // afterwards.
  EffectClipInspector& showInspector(const std::string& id) {
    window_.emplace(420, 400);
    inspector_ = Gtk::make_managed<EffectClipInspector>(*controller_, id);
    window_->show(*inspector_);
    return *inspector_;
  }
  // Valid only while the composition has an effect item; not to be called after a test has deleted
  // it.
  const EffectClip& effect() const { return controller_->composition().effects[0]; }

  EffectClipInspector* inspector_ = nullptr;
};

TEST_F(EffectClipInspectorTest, RangeAndIntensityCommitWithTheItemsKeys) {
  auto& inspector = showInspector("e1");
  ASSERT_TRUE(inspector.showsItem());
  // The inspector shows the intensity as a plain fraction, unlike the cards in the stack, which
  // show a percentage.
  EXPECT_EQ(inspector.intensityRow().numberBox().get_text(), "0.75");
  auto& range = inspector.rangeRow();
  EXPECT_EQ(range.startEntry().get_text(), formatTimecode(1000, true));
  EXPECT_EQ(range.endEntry().get_text(), formatTimecode(3000, true));

  // A new end keeps the start; the duration follows.
  type(range.endEntry(), formatTimecode(3500, true));
  EXPECT_EQ(effect().start, 1000);
  EXPECT_EQ(effect().duration, 2500);
  // A start at or after the end is refused and stays as typed.
  type(range.startEntry(), formatTimecode(4000, true));
  EXPECT_EQ(effect().start, 1000);
  EXPECT_EQ(range.startEntry().get_text(), formatTimecode(4000, true));
  // Escape brings the stored time back.
  testing::activateWindow(window_->window());
  range.startEntry().grab_focus();
  testing::settle();
  // Set without Enter, so the text is a pending edit that Escape can discard; it also overwrites
  // the refused time left from the step before.
  range.startEntry().set_text("junk");
  testing::tapKey(window_->window(), GDK_KEY_Escape);
  testing::settle();
  EXPECT_EQ(range.startEntry().get_text(), formatTimecode(1000, true));
  // A new start moves the start and keeps the end.
  type(range.startEntry(), formatTimecode(500, true));
  EXPECT_EQ(effect().start, 500);
  // Moving the start from 1000 to 500 therefore stretches the duration from 2500 to 3000.
  EXPECT_EQ(effect().end(), 3500);
  EXPECT_EQ(range.startEntry().get_text(), formatTimecode(500, true));

  // Two range edits in the window are one step; the intensity is another.
  EXPECT_EQ(controller_->undoCount(), 1u);
  // The clock is never advanced in this test, so only a different undo key can make this a second
  // step. The refused start added none.
  type(inspector.intensityRow().numberBox(), "0.3");
  EXPECT_DOUBLE_EQ(effect().intensity, 0.3);
  EXPECT_EQ(controller_->undoCount(), 2u);
  controller_->undo();
  // The fixture wires no listener for the inspector, so this also shows that it follows the
  // controller by itself.
  EXPECT_EQ(inspector.intensityRow().numberBox().get_text(), "0.75");
}

TEST_F(EffectClipInspectorTest, ADeletedItemShowsNothing) {
  auto& inspector = showInspector("e1");
  // The deletion is committed as an ordinary change, so undo can bring the item back and the same
  // inspector has to show it again.
  ReelComposition without = controller_->composition();
  without.effects = {};
  controller_->commit(without);
  testing::settle();
  EXPECT_FALSE(inspector.showsItem());
  EXPECT_FALSE(inspector.rangeRow().get_mapped());
  controller_->undo();
  testing::settle();
  EXPECT_TRUE(inspector.showsItem());
  EXPECT_TRUE(inspector.rangeRow().get_mapped());
  // An id that was never in the composition is treated like a deleted item. This call replaces the
  // window, so it has to come last.
  EXPECT_FALSE(showInspector("gone").showsItem());
}

TEST_F(EffectClipInspectorTest, TheHeaderComesFromTheCatalogueInArabic) {
  // Switched before the inspector is built, so its texts are Arabic from the start.
  setCurrentTexts(AppLocalizations::forLocale("ar"));
  auto& inspector = showInspector("e1");
  const auto& ar = currentTexts();
  const auto labels = testing::findWidgets<Gtk::Label>(inspector.header());
  std::vector<std::string> texts;
  for (auto* label : labels) texts.push_back(label->get_text());
  // Looks for the exact text among all labels in the header, so their order and number may change.
  EXPECT_NE(std::find(texts.begin(), texts.end(), ar.effectNamed(ar.effectTypeGlitch())),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), ar.effectTrackHint()), texts.end());
  EXPECT_EQ(inspector.rangeRow().startEntry().get_tooltip_text(), ar.start());
  // The current texts outlive the test, so English is put back for the next ones. The checks above
  // are EXPECTs, which carry on after a failure; a failing ASSERT would return before this line.
  setCurrentTexts(AppLocalizations::forLocale("en"));
}

}  // namespace
}  // namespace tandrel
