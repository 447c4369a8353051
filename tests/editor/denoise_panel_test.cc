// The clearer-voice control: what it sends, what it shows of the model file,
// and its place in the Audio panel.
#include "editor/ui/audio/denoise_panel.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "audio/mix_filters.h"
#include "audio_tools_fixture.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/toggle_row.h"
#include "controls/ui/value_entry.h"
#include "core/app_paths.h"
#include "editor/ui/audio/audio_panel.h"
#include "l10n/current_texts.h"
#include "panel_test_support.h"
#include "support/manual_clock.h"
#include "support/rnnoise_model.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// A panel in a window with the test as its host. The callback given to the panel records each
// level it sends in sent_, keeps the mix in mix_ and hands it straight back through setMix, so a
// test sees the panel as it looks after a full round trip.
class DenoisePanelTest : public testing::AudioToolsFixture {
 protected:
  DenoisePanel& show(AudioMixSettings mix) {
    mix_ = mix;
    // The callback reads panel_ when it runs, not when it is made, so the panel must not send
    // anything before this assignment is done.
    panel_ = Gtk::make_managed<DenoisePanel>(container(), mix, [this](const AudioMixSettings& m) {
      sent_.push_back(m.speechEnhance);
      mix_ = m;
      panel_->setMix(m);  // as the host does on its commit
    });
    context_->pack_start(*panel_);
    panel_->show_all();
    testing::settle();
    return *panel_;
  }
  fs::path model() const { return denoiseModelFile(AppPaths(dir_ / "data", dir_ / "work")); }
  // The button may hold labels without text; the first one with text counts, and a button with
  // none gives an empty string.
  std::string buttonText() {
    for (auto* label : testing::findWidgets<Gtk::Label>(panel_->modelButton()))
      if (!label->get_text().empty()) return label->get_text();
    return "";
  }

  DenoisePanel* panel_ = nullptr;
  AudioMixSettings mix_;
  std::vector<double> sent_;
};

// Switching on from 0 sends 0.7, which the number box shows as 70%; switching off sends 0 and
// hides the slider.
TEST_F(DenoisePanelTest, TheSwitchSendsItsLevelsAndTheSliderStaysInRange) {
  auto& panel = show({.speechEnhance = 0});
  EXPECT_FALSE(panel.toggle().value());
  EXPECT_FALSE(panel.strength().get_visible());
  panel.toggle().toggle().set_active(true);
  EXPECT_EQ(sent_, std::vector<double>{0.7});
  EXPECT_TRUE(panel.strength().get_visible());
  EXPECT_EQ(panel.strength().numberBox().get_text(), "70%");

  sent_.clear();
  // 0.0 and 0.01 lie below the lowest level of 0.05. Whatever is sent for them must not fall under
  // it, since 0 is what the switch sends for off.
  for (double v : {0.0, 0.01, 0.5, 1.0}) testing::userSlides(panel.strength().slider(), v);
  ASSERT_FALSE(sent_.empty());
  for (double level : sent_) {
    EXPECT_GE(level, 0.05);
    EXPECT_LE(level, 1.0);
  }
  EXPECT_DOUBLE_EQ(sent_.back(), 1.0);

  sent_.clear();
  panel.toggle().toggle().set_active(false);
  EXPECT_EQ(sent_, std::vector<double>{0.0});
  EXPECT_FALSE(panel.strength().get_visible());
  // Other fields of the mix stay as they were.
  EXPECT_EQ(mix_.duckDepth, AudioMixSettings{}.duckDepth);
}

TEST_F(DenoisePanelTest, TheModelLineFollowsTheFileAndTheButtonInstallsOne) {
  auto& panel = show({.speechEnhance = 0.4});
  EXPECT_EQ(panel.modelLine().get_text(), currentTexts().denoiseWithoutModelHint());
  EXPECT_EQ(buttonText(), currentTexts().denoiseAddModel());

  const fs::path good = media_ / "good.rnnn";
  testing::writeRnnoiseModel(good);
  // The chosen file has to be in place before the click that asks for it.
  chooserAnswer_ = {{"path", good.string()}, {"name", "good.rnnn"}};
  panel.modelButton().clicked();
  // The message marks the end of the install, so the model file and the panel's texts are read
  // only after it.
  ASSERT_TRUE(waitFor([&] { return !message().empty(); }));
  EXPECT_EQ(message(), currentTexts().denoiseModelInstalled());
  EXPECT_TRUE(fs::exists(model()));
  EXPECT_EQ(panel.modelLine().get_text(), currentTexts().denoiseUsesModelHint());
  EXPECT_EQ(buttonText(), currentTexts().denoiseChangeModel());

  // Deleted outside: the next update says so.
  fs::remove(model());
  // The mix is the same as before, so the new texts can only come from the panel looking at the
  // file again.
  panel.setMix(mix_);
  EXPECT_EQ(panel.modelLine().get_text(), currentTexts().denoiseWithoutModelHint());
  EXPECT_EQ(buttonText(), currentTexts().denoiseAddModel());
}

TEST_F(DenoisePanelTest, TheAudioPanelHoldsItAndCommitsTheLevel) {
  auto clock = std::make_shared<testing::ManualClock>();
  ReelComposition composition;
  // A field the voice control doesn't own; it shows below that the commit changes the level and
  // keeps the rest of the mix.
  composition.audioMix.ducking = true;
  auto controller = std::make_shared<TimelineController>(
      std::make_shared<testing::FakeReelStore>(),
      EditorSnapshot{testing::reelOf({testing::seg("s", 0, 4000)}), composition}, clock);
  auto* audio = Gtk::make_managed<AudioPanel>(container(), controller, "p1", 0,
                                              audioPanelActions(container(), controller));
  context_->pack_start(*audio);
  audio->show_all();
  testing::settle();
  ASSERT_NE(audio->voiceCleanUp(), nullptr);
  DenoisePanel& voice = *audio->voiceCleanUp();
  voice.toggle().toggle().set_active(true);
  EXPECT_DOUBLE_EQ(controller->composition().audioMix.speechEnhance, 0.7);
  EXPECT_TRUE(controller->composition().audioMix.ducking);
  // The undo goes past the panel, straight to the controller, so the switch and the slider have to
  // follow the controller's change.
  controller->undo();
  EXPECT_FALSE(voice.toggle().value());
  EXPECT_FALSE(voice.strength().get_visible());
  // The panel leaves the window while the clock and the controller are still in scope.
  context_->remove(*audio);
  testing::settle();
}

}  // namespace
}  // namespace tandrel
