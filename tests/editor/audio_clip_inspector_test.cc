/*
 * Drives the inspector of one audio clip over a real timeline controller with a fake store. The
 * tests move sliders and click buttons, then read the clip back from the controller, so they check
 * the committed state as well as what is shown. Keyframe times count from the start of the clip
 * while playheads are timeline times: with the clip starting at 1000, a playhead of 2030 is 1030
 * within the clip. The fixture's open builds a new controller and window each time.
 */
#include "editor/ui/audio/audio_clip_inspector.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ui/compact_slider.h"
#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/value_entry.h"
#include "core/container.h"
#include "core/ffmpeg_service.h"
#include "edit_fixtures.h"
#include "l10n/current_texts.h"
#include "panel_test_support.h"
#include "support/manual_clock.h"
#include "support/ui/widgets.h"
#include "timeline/ops/audio_remix.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using Keys = std::vector<VolumeKeyframe>;

// One audio clip "c" from 1000 to 5000 ms, in the inspector over a
// controller on a manual clock.
class AudioClipInspectorTest : public ::testing::Test {
 protected:
  // The expected texts are English, and the current texts are shared by the whole program, so they
  // are set for each test.
  AudioClipInspectorTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  // Closes the window while the controller and the clock still exist, then sets English again
  // because one test switches to Arabic.
  ~AudioClipInspectorTest() override {
    window_.reset();
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }

  // Overwrites the id, path, track, start and duration of the given clip, so a test sets only the
  // fields it is about. A test may call it repeatedly, but must not use the inspector of an
  // earlier call, whose window is closed here.
  AudioClipInspector& open(AudioClip clip, int64_t playheadMs) {
    window_.reset();
    clip.id = "c";
    clip.path = "/media/song.mp3";
    clip.trackId = "a1";
    clip.start = 1000;
    clip.duration = 4000;
    ReelComposition composition;
    composition.tracks = std::vector<Track>{testing::trackOf("a1", TrackKind::audio)};
    composition.audioClips = std::vector<AudioClip>{clip};
    controller_ = std::make_shared<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{testing::reelOf({testing::seg("s", 0, 8000)}), composition}, clock_);
    window_.emplace(420, 900);
    // Managed by GTK, so the window it is shown in owns it and inspector_ is only a reference to
    // it.
    inspector_ = Gtk::make_managed<AudioClipInspector>(
        container_, controller_, "c", playheadMs, std::make_shared<FfmpegService>(ToolLocator{}));
    window_->show(*inspector_);
    return *inspector_;
  }
  // A fresh copy of the controller's current state; the clip must exist, as the result is
  // dereferenced unchecked.
  AudioClip clip() const { return *currentAudioClip(*controller_, "c"); }
  void slide(double v) { testing::userSlides(inspector_->keyframes().slider(), v); }

  Container container_;
  std::shared_ptr<testing::ManualClock> clock_ = std::make_shared<testing::ManualClock>();
  std::shared_ptr<TimelineController> controller_;
  std::optional<testing::TestWindow> window_;
  AudioClipInspector* inspector_ = nullptr;
};

TEST_F(AudioClipInspectorTest, TheSliderSetsTheKeyframeWithinFortyMs) {
  // The playhead is 1030 within the clip, 30 ms from the keyframe at 1000, so the slider changes
  // that keyframe and adds none.
  AudioClipInspector& inspector = open({.volumeKeyframes = Keys{{1000, 0.8}}}, 2030);
  EXPECT_TRUE(inspector.keyframes().onKeyframe());
  slide(0.5);
  EXPECT_EQ(clip().volumeKeyframes.items(), (Keys{{1000, 0.5}}));
  // Now 1045 within the clip, 45 ms away and beyond the limit, so the next slide adds a keyframe
  // at 1045.
  inspector.setPlayhead(2045);
  EXPECT_FALSE(inspector.keyframes().onKeyframe());
  slide(0.3);
  EXPECT_EQ(clip().volumeKeyframes.items(), (Keys{{1000, 0.5}, {1045, 0.3}}));
  EXPECT_TRUE(inspector.keyframes().onKeyframe());
  EXPECT_EQ(inspector.keyframes().note().get_text(), currentTexts().volumeKeyframeCount(2));
}

TEST_F(AudioClipInspectorTest, AddingAKeyframeKeepsTheLevel) {
  // The playhead is 1000 within the clip, halfway between the two keyframes, so the level is
  // halfway from 1.0 to 0.2, which is 0.6.
  AudioClipInspector& inspector = open({.volumeKeyframes = Keys{{0, 1.0}, {2000, 0.2}}}, 2000);
  EXPECT_EQ(inspector.keyframes().levelLabel().get_text(), "60%");
  inspector.keyframes().toggleButton().clicked();
  const Keys keys = clip().volumeKeyframes.items();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[1].time, 1000);
  // The level is interpolated in floating point, so it is compared with a tolerance.
  EXPECT_NEAR(keys[1].level, 0.6, 1e-9);
  EXPECT_EQ(inspector.keyframes().levelLabel().get_text(), "60%");
  // Again: the keyframe goes.
  inspector.keyframes().toggleButton().clicked();
  // The added keyframe is gone and the two from the start are left.
  EXPECT_EQ(clip().volumeKeyframes.size(), 2u);
  inspector.keyframes().clearButton().clicked();
  EXPECT_TRUE(clip().volumeKeyframes.empty());
  EXPECT_FALSE(inspector.keyframes().clearButton().get_visible());
  EXPECT_EQ(inspector.keyframes().note().get_text(), currentTexts().volumeKeyframeDragHint());
  // The two toggles share their key: one step, then the clear.
  EXPECT_EQ(controller_->undoCount(), 2u);
}

TEST_F(AudioClipInspectorTest, OutsideTheClipTheControlsAreInert) {
  // The playhead at 500 is before the clip's start at 1000. The slider still shows a level, that
  // of the first keyframe, but cannot be moved.
  AudioClipInspector& inspector = open({.volumeKeyframes = Keys{{0, 0.4}, {1000, 1.0}}}, 500);
  EXPECT_DOUBLE_EQ(inspector.keyframes().slider().get_value(), 0.4);
  EXPECT_FALSE(inspector.keyframes().slider().get_sensitive());
  EXPECT_FALSE(inspector.keyframes().toggleButton().get_sensitive());
  inspector.setPlayhead(1500);
  EXPECT_TRUE(inspector.keyframes().slider().get_sensitive());
  // The clip runs from 1000 for 4000 ms, so 5000 is its end, which no longer belongs to it.
  inspector.setPlayhead(5000);
  EXPECT_FALSE(inspector.keyframes().toggleButton().get_sensitive());
}

TEST_F(AudioClipInspectorTest, VolumeResetAndFades) {
  AudioClipInspector& inspector =
      open({.volumeKeyframes = Keys{{0, 0.4}}, .volume = 1.5, .fadeIn = 0, .fadeOut = 5000}, 1500);
  EXPECT_EQ(inspector.fadeInSlider().numberBox().get_text(), "0.0 s");
  // Shown as stored, although the clip itself lasts only 4 seconds.
  EXPECT_EQ(inspector.fadeOutSlider().numberBox().get_text(), "5.0 s");
  ASSERT_NE(inspector.volumeSection().resetButton(), nullptr);
  inspector.volumeSection().resetButton()->clicked();
  const AudioClip reset = clip();
  EXPECT_EQ(reset.volume, 1);
  EXPECT_EQ(reset.fadeIn, 0);
  EXPECT_EQ(reset.fadeOut, 0);
  EXPECT_TRUE(reset.volumeKeyframes.empty());
  EXPECT_EQ(inspector.fadeOutSlider().numberBox().get_text(), "0.0 s");
  // Volume, fades and keyframes are reset in one step, so a single undo brings them all back.
  EXPECT_EQ(controller_->undoCount(), 1u);
}

TEST_F(AudioClipInspectorTest, DuckingOnlyForMusicAndRoleLabels) {
  struct Case {
    AudioRole role;
    bool ducking;
  };
  // Each role gets its own inspector, as open builds everything anew.
  for (const Case c : {Case{AudioRole::music, true}, Case{AudioRole::sfx, false},
                       Case{AudioRole::voiceOver, false}}) {
    SCOPED_TRACE(static_cast<int>(c.role));
    AudioClipInspector& inspector = open({.role = c.role}, 1500);
    EXPECT_EQ(inspector.duckingSection() != nullptr, c.ducking);
    // The pointer alone does not show that the section was placed, so the widget tree is searched
    // as well.
    EXPECT_EQ(testing::findWidgetByName(inspector, "music-ducking") != nullptr, c.ducking);
  }
  AudioClipInspector& music = open({.role = AudioRole::music}, 1500);
  EXPECT_EQ(music.header().titleLabel().get_text(), "Music");
  // Without a label of its own the clip goes by its file name; below, the label takes that place.
  EXPECT_EQ(music.header().subtitleLabel().get_text(), "song.mp3");
  // Set before open, so that the inspector is built with the Arabic texts.
  setCurrentTexts(AppLocalizations::forLocale("ar"));
  AudioClipInspector& arabic = open({.role = AudioRole::voiceOver, .label = "Intro"}, 1500);
  EXPECT_EQ(arabic.header().titleLabel().get_text(),
            AppLocalizations::forLocale("ar").audioRoleVoiceOver());
  EXPECT_EQ(arabic.header().subtitleLabel().get_text(), "Intro");
}

TEST_F(AudioClipInspectorTest, ARemovedClipLeavesItEmpty) {
  AudioClipInspector& inspector = open({}, 1500);
  ASSERT_TRUE(inspector.showsClip());
  // A copy of the composition, changed and then committed, so that removing the clip is a step
  // that can be undone.
  ReelComposition without = controller_->composition();
  without.audioClips = {};
  controller_->commit(without);
  EXPECT_FALSE(inspector.showsClip());
  // Moving the playhead must be accepted while there is no clip to show.
  inspector.setPlayhead(2000);
  controller_->undo();
  // The same inspector follows the controller and shows the clip again after the undo.
  EXPECT_TRUE(inspector.showsClip());

  window_.reset();
  window_.emplace(420, 600);
  // Removes the clip once more, this time before the inspector is built, so that it starts out
  // without one.
  controller_->commit(without);
  auto* missing = Gtk::make_managed<AudioClipInspector>(
      container_, controller_, "c", 0, std::make_shared<FfmpegService>(ToolLocator{}));
  window_->show(*missing);
  EXPECT_FALSE(missing->showsClip());
}

}  // namespace
}  // namespace tandrel
