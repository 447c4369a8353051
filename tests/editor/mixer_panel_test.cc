/*
 * Checks that the mixer panel shows a strip for the main sequence and for the audio and video
 * tracks, and that strip edits reach the composition as the right undo steps. The fixture puts the
 * panel over a real controller, and both share one manual clock, so a test decides how much time
 * lies between edits. Meter levels come in separately through setLevels and do not pass through
 * the controller.
 */
#include "editor/ui/audio/mixer_panel.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/ui/level_meter.h"
#include "edit_fixtures.h"
#include "l10n/current_texts.h"
#include "support/manual_clock.h"
#include "support/ui/widgets.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

// The mixer over tracks of every kind, on a controller with a manual clock.
class MixerPanelTest : public ::testing::Test {
 protected:
  // The texts are set to English before the panel is built, because its labels take their words
  // from them.
  MixerPanelTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
    ReelComposition composition;
    // The text track is there to prove that it gets no strip, and the named video track shows that
    // a given name is used as the label.
    composition.tracks =
        std::vector<Track>{testing::trackOf("a1", TrackKind::audio),
                           testing::trackOf("t1", TrackKind::text),
                           {.id = "v1", .kind = TrackKind::video, .name = "B-roll"}};
    controller_ = std::make_shared<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{testing::reelOf({testing::seg("s", 0, 4000)}), composition}, clock_);
    MixerLevels levels;
    levels.byTrack = {{"a1", StereoLevel{0.5, 0.25, 0.1, 0.1}}};
    window_.emplace(640, 320);
    panel_ = Gtk::make_managed<MixerPanel>(*controller_, levels, clock_);
    window_->show(*panel_);
  }
  // Closes the window, and the panel in it, while the controller and the clock it refers to still
  // exist.
  ~MixerPanelTest() override { window_.reset(); }

  std::vector<std::string> stripNames() {
    std::vector<std::string> names;
    for (Gtk::Widget* child : panel_->row().get_children()) names.push_back(child->get_name());
    return names;
  }
  // Returns a copy of the track at this moment, so call it again after an edit. The id must exist,
  // since the result is dereferenced unchecked.
  Track track(const std::string& id) const { return *controller_->composition().trackById(id); }

  std::shared_ptr<testing::ManualClock> clock_ = std::make_shared<testing::ManualClock>();
  std::shared_ptr<TimelineController> controller_;
  std::optional<testing::TestWindow> window_;
  MixerPanel* panel_ = nullptr;
};

TEST_F(MixerPanelTest, StripsForTheMainSequenceAndSoundTracks) {
  EXPECT_EQ(stripNames(), (std::vector<std::string>{"mix-__main__", "mix-a1", "mix-v1"}));
  EXPECT_EQ(panel_->strip("__main__")->nameLabel().get_text(), currentTexts().mainVideo());
  EXPECT_EQ(panel_->strip("a1")->nameLabel().get_text(), currentTexts().trackKindAudio());
  EXPECT_EQ(panel_->strip("v1")->nameLabel().get_text(), "B-roll");
  EXPECT_EQ(panel_->strip("a1")->meter().painter().level, (StereoLevel{0.5, 0.25, 0.1, 0.1}));
  EXPECT_EQ(panel_->strip("v1")->meter().painter().level, StereoLevel::silent);
  EXPECT_EQ(panel_->strip("a1")->gainLabel().get_text(), "+0.0 dB");
  EXPECT_EQ(panel_->strip("a1")->panLabel().get_text(), "C");
  EXPECT_EQ(panel_->strip("a1")->fader().get_name(), "fader-a1");
  EXPECT_EQ(panel_->strip("a1")->pan().get_name(), "pan-a1");
}

TEST_F(MixerPanelTest, TheMainFaderSetsTheMixVolumeInOneStep) {
  Gtk::Scale& fader = panel_->strip("__main__")->fader();
  // Four values 50 ms apart count as one drag, so they must end up as a single undo step holding
  // the last value.
  for (double v : {0.9, 0.8, 0.7, 0.6}) {
    fader.set_value(v);
    clock_->advance(50);
  }
  EXPECT_DOUBLE_EQ(controller_->composition().audioMix.mainVolume, 0.6);
  // The main fader writes the mix volume and leaves the gain of the main track at 1. The label
  // shows it in decibels: 20 * log10(0.6) is about -4.4.
  EXPECT_EQ(track("__main__").gain, 1);
  EXPECT_EQ(controller_->undoCount(), 1u);
  EXPECT_EQ(panel_->strip("__main__")->gainLabel().get_text(), "-4.4 dB");
}

TEST_F(MixerPanelTest, StripEditsReachTheTrackAsItIsNow) {
  MixerStrip& strip = *panel_->strip("a1");
  strip.fader().set_value(0.5);
  // The pan is stored in steps of a hundredth, so -0.254 becomes -0.25 and the label reads L25.
  strip.pan().set_value(-0.254);
  EXPECT_EQ(track("a1").gain, 0.5);
  EXPECT_EQ(track("a1").pan, -0.25);
  EXPECT_EQ(strip.panLabel().get_text(), "L25");

  // GTK reports a double click as its own event type, so one made event is enough. It centres the
  // pan and must leave the gain of 0.5 alone.
  GdkEventButton twice{};
  twice.type = GDK_2BUTTON_PRESS;
  twice.window = strip.pan().get_window()->gobj();
  twice.button = 1;
  twice.send_event = TRUE;
  strip.pan().event(reinterpret_cast<GdkEvent*>(&twice));
  EXPECT_EQ(track("a1").pan, 0);
  EXPECT_EQ(track("a1").gain, 0.5);

  // Counted from here, so the check does not depend on how many steps the fader and pan edits
  // made.
  const size_t steps = controller_->undoCount();
  strip.muteButton().clicked();
  strip.soloButton().clicked();
  EXPECT_TRUE(track("a1").muted);
  EXPECT_TRUE(track("a1").solo);
  EXPECT_EQ(controller_->undoCount(), steps + 2);
  EXPECT_EQ(strip.muteButton().get_tooltip_text(), currentTexts().unmuteTrack());
  EXPECT_EQ(strip.soloButton().get_tooltip_text(), currentTexts().unsoloTrack());
  // Solo shows on its own strip only.
  EXPECT_FALSE(panel_->strip("v1")->track().muted);
}

TEST_F(MixerPanelTest, StripsKeepTheirWidgetsAcrossUpdates) {
  MixerStrip* a1 = panel_->strip("a1");
  LevelMeter* meter = &a1->meter();
  ReelComposition next = controller_->composition();
  std::vector<Track> tracks = next.tracks.items();
  // The new track goes in front of a1, so a1's strip moves one place. It must still be the same
  // object, with the same meter, and not a rebuilt one.
  tracks.insert(tracks.begin(), testing::trackOf("a0", TrackKind::audio));
  next.tracks = tracks;
  controller_->commit(next);
  EXPECT_EQ(stripNames(), (std::vector<std::string>{"mix-__main__", "mix-a0", "mix-a1", "mix-v1"}));
  EXPECT_EQ(panel_->strip("a1"), a1);
  EXPECT_EQ(&panel_->strip("a1")->meter(), meter);

  MixerLevels levels;
  // These levels leave out a1, whose meter must then fall to silence and not keep an earlier
  // value. The full level of 1.0 on a0 marks its meter as clipped.
  levels.byTrack = {{"a0", StereoLevel{1.0, 1.0, 0.5, 0.5}}};
  panel_->setLevels(levels);
  EXPECT_TRUE(panel_->strip("a0")->meter().clipped());
  EXPECT_EQ(panel_->strip("a1")->meter().painter().level, StereoLevel::silent);
  EXPECT_EQ(panel_->stripCount(), 4u);
}

}  // namespace
}  // namespace tandrel
