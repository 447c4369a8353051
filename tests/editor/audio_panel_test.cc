/*
 * Checks the audio panel as a two-way view of the mix settings in a timeline controller, and its
 * rows as triggers for actions passed in from outside. open() builds controller, actions and
 * window anew; a test then works the widgets and reads mix() for the stored values, or undoes a
 * step and reads the widgets. The actions record their calls in calls_, and the cut tools leave
 * their callbacks in running_, so the test itself decides when a tool advances and ends. Time
 * moves only through clock_, which settles which changes join into one undo step.
 */
#include "editor/ui/audio/audio_panel.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/ui/compact_slider.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/panel_tiles.h"
#include "controls/ui/toggle_row.h"
#include "controls/ui/value_entry.h"
#include "core/container.h"
#include "edit_fixtures.h"
#include "l10n/current_texts.h"
#include "panel_test_support.h"
#include "support/manual_clock.h"
#include "support/ui/widgets.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// The fixed depths are −12, −9 and −6. A stored depth among them adds nothing, and another one is
// put in its place by value: −7.5 falls between −9 and −6, −15 comes first. The label is rounded
// to "−8 dB" while the value stays −7.5.
TEST(DuckDepthOptions, AddTheStoredDepthInOrder) {
  using Options = std::vector<std::pair<double, std::string>>;
  EXPECT_EQ(duckDepthOptions(-9), (Options{{-12, "−12 dB"}, {-9, "−9 dB"}, {-6, "−6 dB"}}));
  EXPECT_EQ(duckDepthOptions(-7.5),
            (Options{{-12, "−12 dB"}, {-9, "−9 dB"}, {-7.5, "−8 dB"}, {-6, "−6 dB"}}));
  EXPECT_EQ(duckDepthOptions(-15).front(), (std::pair<double, std::string>{-15, "−15 dB"}));
}

// The panel over a controller on a manual clock, with fake actions that
// record what they were called with.
class AudioPanelTest : public ::testing::Test {
 protected:
  AudioPanelTest() {
    testing::ensureThemedGtk();
    // The tests compare texts as shown, so the language is fixed and not taken from the system.
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  // The window owns the panel, whose actions write to calls_ and running_. Members are destroyed
  // in reverse order, so without this reset those two would go before the panel.
  ~AudioPanelTest() override { window_.reset(); }

  AudioPanel& open(AudioMixSettings mix = {}) {
    ReelComposition composition;
    composition.audioMix = mix;
    controller_ = std::make_shared<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{testing::reelOf({testing::seg("s", 0, 4000)}), composition}, clock_);
    AudioPanelActions actions;
    // Makes an action that notes its name and the position it was given. The name is captured by
    // value because the action outlives this call.
    const auto record = [this](std::string name) {
      return [this, name](Gtk::Widget&, int64_t at) { calls_.emplace_back(name, at); };
    };
    actions.addLibrarySound = record("music");
    actions.recordVoiceOver = record("record");
    actions.speechVoiceOver = record("speech");
    // Cut tools get no position, so -1 is noted. Keeping the callbacks leaves the tool "running"
    // until the test calls onDone.
    actions.removeSilences = [this](Gtk::Widget&, CutToolProgress progress) {
      calls_.emplace_back("silences", -1);
      running_ = std::move(progress);
    };
    actions.removeFillerWords = [this](Gtk::Widget&, CutToolProgress progress) {
      calls_.emplace_back("fillers", -1);
      running_ = std::move(progress);
    };
    window_.emplace(420, 900);
    panel_ = Gtk::make_managed<AudioPanel>(container_, controller_, "p1", 0, std::move(actions));
    window_->show(*panel_);
    return *panel_;
  }
  const AudioMixSettings& mix() const { return controller_->composition().audioMix; }
  // Moves the slider as a user would, so the panel's own handlers commit the value.
  void dragVolume(double v) { testing::userSlides(panel_->volumeSlider().slider(), v); }

  Container container_;
  std::shared_ptr<testing::ManualClock> clock_ = std::make_shared<testing::ManualClock>();
  std::shared_ptr<TimelineController> controller_;
  std::optional<testing::TestWindow> window_;
  AudioPanel* panel_ = nullptr;
  std::vector<std::pair<std::string, int64_t>> calls_;
  CutToolProgress running_;
};

TEST_F(AudioPanelTest, MuteLeavesTheVolumeShownButInert) {
  AudioPanel& panel = open({.mainVolume = 0.7});
  ASSERT_TRUE(panel.volumeSlider().slider().get_sensitive());
  panel.muteSwitch().toggle().set_active(true);
  EXPECT_TRUE(mix().muteMain);
  EXPECT_FALSE(panel.volumeSlider().slider().get_sensitive());
  EXPECT_DOUBLE_EQ(panel.volumeSlider().slider().get_value(), 0.7);
  EXPECT_EQ(panel.volumeSlider().numberBox().get_text(), "70%");
  panel.muteSwitch().toggle().set_active(false);
  EXPECT_FALSE(mix().muteMain);
  EXPECT_TRUE(panel.volumeSlider().slider().get_sensitive());
  EXPECT_DOUBLE_EQ(panel.volumeSlider().slider().get_value(), 0.7);
  // Both changes commit under the key "mix": one undo step.
  EXPECT_EQ(controller_->undoCount(), 1u);
}

TEST_F(AudioPanelTest, DuckingOffHidesTheDepthAndKeepsIt) {
  AudioPanel& panel = open({.ducking = true, .duckDepth = -7.5});
  auto& depth = panel.ducking().depth();
  ASSERT_TRUE(depth.get_visible());
  EXPECT_EQ(depth.combo().get_active_text(), "−8 dB");
  // Index 0 is −12 in the list −12, −9, −7.5, −6 that the stored depth has produced.
  depth.combo().set_active(0);
  EXPECT_EQ(mix().duckDepth, -12);
  EXPECT_EQ(depth.combo().get_active_text(), "−12 dB");
  panel.ducking().duckSwitch().toggle().set_active(false);
  EXPECT_FALSE(mix().ducking);
  EXPECT_FALSE(depth.get_visible());
  EXPECT_EQ(mix().duckDepth, -12);
  // The depth and the switch share the key "mix": one undo step takes both
  // back.
  controller_->undo();
  EXPECT_TRUE(depth.get_visible());
  EXPECT_EQ(depth.combo().get_active_text(), "−8 dB");
}

// Ten moves, 50 ms apart, take the volume from 1.05 to 1.5 and count as one step.
TEST_F(AudioPanelTest, AVolumeDragIsOneUndoStep) {
  open();
  for (int i = 1; i <= 10; ++i) {
    dragVolume(1 + i * 0.05);
    clock_->advance(50);
  }
  EXPECT_DOUBLE_EQ(mix().mainVolume, 1.5);
  EXPECT_EQ(controller_->undoCount(), 1u);
  // Together with the 50 ms after the last move this makes a pause of 950 ms, long enough for the
  // next drag to begin a step of its own.
  clock_->advance(900);
  dragVolume(0.5);
  EXPECT_EQ(controller_->undoCount(), 2u);
  controller_->undo();
  EXPECT_DOUBLE_EQ(mix().mainVolume, 1.5);
  // The undo has to reach the slider too, or the panel would show a value that is no longer
  // stored.
  EXPECT_DOUBLE_EQ(panel_->volumeSlider().slider().get_value(), 1.5);
}

TEST_F(AudioPanelTest, SwitchesChangeTheirFieldOnly) {
  AudioPanel& panel = open();
  // A copy, since it must keep the old values while the switches change the mix.
  const AudioMixSettings before = mix();
  // Each switch is set to the opposite of its starting value, so the test holds whatever the
  // defaults are. Comparing the whole struct then catches a change to some other field.
  panel.normalizeSwitch().toggle().set_active(!before.normalize);
  panel.denoiseSwitch().toggle().set_active(!before.denoise);
  panel.cutFadesSwitch().toggle().set_active(!before.cutFades);
  AudioMixSettings expected = before;
  expected.normalize = !before.normalize;
  expected.denoise = !before.denoise;
  expected.cutFades = !before.cutFades;
  EXPECT_EQ(mix(), expected);
}

TEST_F(AudioPanelTest, RowsRunTheirActionsAtThePlayhead) {
  AudioPanel& panel = open();
  panel.setPlayhead(1234);
  panel.musicRow().clicked();
  panel.recordRow().clicked();
  panel.speechRow().clicked();
  EXPECT_EQ(calls_, (std::vector<std::pair<std::string, int64_t>>{
                        {"music", 1234}, {"record", 1234}, {"speech", 1234}}));

  // A cut tool disables both until it ends, showing its own progress.
  panel.fillerRow().clicked();
  ASSERT_TRUE(panel.cutToolRunning());
  EXPECT_FALSE(panel.silencesRow().get_sensitive());
  EXPECT_FALSE(panel.fillerRow().get_sensitive());
  EXPECT_TRUE(panel.fillerProgress().get_visible());
  EXPECT_FALSE(panel.silencesProgress().get_visible());
  running_.onProgress(0.4);
  EXPECT_EQ(panel.fillerProgress().fraction(), 0.4);
  // A click on the disabled row must not start a second tool: the count stays at four, three sound
  // rows and the filler tool.
  panel.silencesRow().clicked();
  EXPECT_EQ(calls_.size(), 4u);
  // The end of the tool frees both rows again, which the next click on the other row proves.
  running_.onDone(true);
  EXPECT_FALSE(panel.cutToolRunning());
  EXPECT_TRUE(panel.silencesRow().get_sensitive());
  EXPECT_FALSE(panel.fillerProgress().get_visible());
  panel.silencesRow().clicked();
  EXPECT_EQ(calls_.back().first, "silences");
}

}  // namespace
}  // namespace tandrel
