/*
 * Tests the beat tools panel on a generated click track whose tempo is known, so marker counts and
 * remix lengths can be predicted. The suite decodes the track once with the real ffmpeg, and
 * slowFfmpeg later hands out those samples after a delay. Each open() builds a new controller,
 * panel and window. The panel's analysis finishes while the main loop runs, so tests start an
 * action, check the busy state, and then wait with waitIdle before they read the clip, the markers
 * or the status.
 */
#include "editor/ui/audio/beat_tools_panel.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/pcm_decode.h"
#include "audio_fixtures.h"
#include "controls/ui/inspector_action_row.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/text_input_dialog.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"
#include "edit_fixtures.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"
#include "support/ui/widgets.h"
#include "timeline/ops/audio_clips.h"
#include "timeline/ops/audio_remix.h"
#include "timeline/timed_clips.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"
#include "tool_test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Tests pick buttons by position, so their order in a row matters: fitting comes first and the
// reset third among the remix actions, and snapping is third among the beat actions.
std::vector<Gtk::Button*> buttonsOf(Gtk::Widget& row) {
  return testing::findWidgets<Gtk::Button>(row);
}

// A 60 s click track at 120 BPM, decoded once per test program, and an
// ffmpeg stand-in that takes a moment and then hands those samples over, so
// tests can act while the "decode" runs.
class BeatToolsPanelTest : public ::testing::Test {
 protected:
  // Tests share the track and its samples. The folder is held by a plain pointer so that it is
  // removed in TearDownTestSuite and not during static destruction.
  static void SetUpTestSuite() {
    media_ = new testing::TempDir();
    clickFile_ = testing::makeClickTrack(media_->path(), 120, 60);
    const auto samples = decodeMonoPcm(FfmpegService(testing::locatorWith()), clickFile_.string());
    std::ofstream out(media_->path() / "click.f32", std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(float)));
  }
  static void TearDownTestSuite() {
    delete media_;
    media_ = nullptr;
  }

  BeatToolsPanelTest() {
    testing::ensureThemedGtk();
    setCurrentTexts(AppLocalizations::forLocale("en"));
  }
  ~BeatToolsPanelTest() override {
    window_.reset();  // the panel goes before its controller
  }

  // An ffmpeg that sleeps, then writes the decoded click track (or fails
  // with an error line), and touches "<name>.done" when finished.
  std::shared_ptr<const FfmpegService> slowFfmpeg(const std::string& name, bool fail = false) {
    const auto done = (dir_ / (name + ".done")).string();
    // The empty shell loop leaves the last argument in $last, which is where ffmpeg is told to
    // write its output. The ".done" file is touched after the copy, so once it exists the samples
    // are complete. The failing form does not sleep.
    const std::string body =
        fail ? "echo 'Invalid data found when processing input' >&2; touch '" + done + "'; exit 1"
             : "sleep 0.3; for last; do :; done; cp '" + (media_->path() / "click.f32").string() +
                   "' \"$last\"; touch '" + done + "'";
    return std::make_shared<FfmpegService>(
        testing::locatorWith({{Tool::ffmpeg, testing::script(dir_, name, body)}}));
  }
  bool finished(const std::string& name) { return fs::exists(dir_ / (name + ".done")); }

  // A reel whose main sequence ends at mainEnd and a 45 s music clip of the
  // click track at `start`, in a window with a message bar.
  BeatToolsPanel& open(int64_t mainEnd, int64_t start,
                       std::shared_ptr<const FfmpegService> ffmpeg = nullptr,
                       const std::vector<int64_t>& markers = {}) {
    // Several tests call open() in a loop. The old panel has to go before the controller it uses
    // is replaced below.
    window_.reset();
    ReelComposition composition;
    composition.tracks = {testing::trackOf("a1", TrackKind::audio)};
    composition.audioClips = {AudioClip{.id = "music",
                                        .path = clickFile_.string(),
                                        .trackId = "a1",
                                        .start = start,
                                        .duration = 45000}};
    composition.markers = markers;
    controller_ = std::make_shared<TimelineController>(
        std::make_shared<testing::FakeReelStore>(),
        EditorSnapshot{testing::reelOf({testing::seg("s", 0, mainEnd)}), composition},
        std::make_shared<testing::ManualClock>());
    window_.emplace(480, 400);
    host_ = Gtk::make_managed<MessageBarHost>();
    panel_ = Gtk::make_managed<BeatToolsPanel>(
        controller_, "music",
        ffmpeg ? ffmpeg : std::make_shared<FfmpegService>(testing::locatorWith()));
    host_->add(*panel_);
    window_->show(*host_);
    return *panel_;
  }

  // Dereferences the lookup, so the music clip must still be on the timeline.
  AudioClip clip() const { return *currentAudioClip(*controller_, "music"); }
  // Returns false if the panel is still busy after 20 s.
  bool waitIdle() {
    return runMainLoopUntil([&] { return !panel_->busy(); }, 20000);
  }

  static testing::TempDir* media_;
  static fs::path clickFile_;
  testing::TempDir dir_;
  std::shared_ptr<TimelineController> controller_;
  std::optional<testing::TestWindow> window_;
  MessageBarHost* host_ = nullptr;
  BeatToolsPanel* panel_ = nullptr;
};

testing::TempDir* BeatToolsPanelTest::media_ = nullptr;
fs::path BeatToolsPanelTest::clickFile_;

TEST_F(BeatToolsPanelTest, ButtonsFollowTheReelAndTheClip) {
  struct Case {
    const char* name;
    int64_t mainEnd;
    std::vector<int64_t> markers;
    bool fit;
    bool snap;
  };
  // The music starts at 10000, so a main sequence ending at 12500 leaves 2500 ms and one ending at
  // 13000 leaves 3000 ms, which is enough to fit. Snapping needs a marker, and only the second
  // case has one.
  const std::vector<Case> cases{
      {"2500 ms to the end: too short to fit", 12500, {}, false, false},
      {"3000 ms to the end, with a marker", 13000, {11000}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& panel = open(c.mainEnd, 10000, nullptr, c.markers);
    const auto remix = buttonsOf(panel.remixActions());
    ASSERT_EQ(remix.size(), 2u);
    EXPECT_EQ(remix[0]->is_sensitive(), c.fit);
    EXPECT_TRUE(remix[1]->is_sensitive());
    const auto beats = buttonsOf(panel.beatActions());
    ASSERT_EQ(beats.size(), 3u);
    EXPECT_TRUE(beats[0]->is_sensitive());
    EXPECT_TRUE(beats[1]->is_sensitive());
    EXPECT_EQ(beats[2]->is_sensitive(), c.snap);
  }
  auto labels = testing::findWidgets<Gtk::Label>(panel_->remixActions());
  // The panel left from the last case is still open: 13000 - 10000 is 3000 ms, shown as 00:03.
  EXPECT_EQ(labels[0]->get_text(), "Fit to the end of the reel (00:03)");

  // A remix adds the reset, always enabled, and a commit updates in place.
  Gtk::Button* fit = buttonsOf(panel_->remixActions())[0];
  // The plan goes straight to the controller, so the panel has to notice the change by itself.
  ASSERT_TRUE(applyRemixPlan(*controller_, "music", {{0, 8000}, {4000, 30000}}));
  auto remix = buttonsOf(panel_->remixActions());
  ASSERT_EQ(remix.size(), 3u);
  // The same button object shows that the row was extended and not rebuilt, which would drop focus
  // and any pointer held to it.
  EXPECT_EQ(remix[0], fit);
  EXPECT_TRUE(remix[2]->is_sensitive());
  remix[2]->clicked();
  EXPECT_TRUE(clip().remixPieces.empty());
  EXPECT_EQ(clip().sourceOffset, 0);
  EXPECT_EQ(buttonsOf(panel_->remixActions()).size(), 2u);
}

TEST_F(BeatToolsPanelTest, MarksBeatsThenBarsAndSnapsCuts) {
  auto& panel = open(60000, 5000);
  panel.addBeatMarkers(1);
  EXPECT_TRUE(panel.busy());
  EXPECT_TRUE(panel.progress().get_visible());
  for (auto* button : buttonsOf(panel.beatActions())) EXPECT_FALSE(button->is_sensitive());
  ASSERT_TRUE(waitIdle());
  EXPECT_FALSE(panel.progress().get_visible());
  const auto markers = controller_->composition().markers;
  // 45 s of 120 BPM music from 5000 ms: a marker every 500 ms.
  ASSERT_GE(markers.size(), 88u);
  // 45000 / 500 gives 90 beats at most, and the lower bound allows for two missing ones.
  EXPECT_LE(markers.size(), 90u);
  EXPECT_GE(markers.front(), 5000);
  EXPECT_LT(markers.back(), 50000);
  EXPECT_EQ(panel.status(), currentTexts().beatMarkersAdded(static_cast<int>(markers.size())));
  const size_t steps = controller_->undoCount();

  // The bars fall on beats that already have markers, so nothing is added and no undo step is
  // made.
  panel.addBeatMarkers(4);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(panel.status(), currentTexts().beatMarkersAdded(0));
  EXPECT_EQ(controller_->undoCount(), steps);

  buttonsOf(panel.beatActions())[2]->clicked();
  EXPECT_EQ(panel.status(), currentTexts().beatCutsMoved(0));  // one segment: no cut
}

// A comma works as the decimal sign, and lengths below the minimum or empty input are refused. The
// track is 60 s long, so 59.8 s can be taken as one piece from its start, while 45.5 s is put
// together from several.
TEST_F(BeatToolsPanelTest, RemixLengthIsTypedInSeconds) {
  struct Case {
    const char* typed;
    std::optional<int64_t> duration;
    bool cut;  // the plan is one piece of the music's start
  };
  for (const Case& c : {Case{"45,5", 45500, false}, Case{"59.8", 59800, true},
                        Case{"2.9", std::nullopt, false}, Case{"", std::nullopt, false}}) {
    SCOPED_TRACE(c.typed);
    auto& panel = open(60000, 0, slowFfmpeg("ffmpeg"));
    TextInputDialog* dialog = panel.askRemixLength();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(runMainLoopUntil([&] { return dialog->field().is_focus(); }, 2000));
    EXPECT_EQ(dialog->field().get_text(), "45.0");
    dialog->field().set_text(c.typed);
    dialog->field().activate();  // Enter confirms
    // An accepted length makes the panel busy at once, so an idle panel right after Enter means
    // that the input was refused.
    if (!c.duration) {
      EXPECT_FALSE(panel.busy());
      EXPECT_EQ(clip().duration, 45000);
      continue;
    }
    EXPECT_TRUE(panel.busy());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(clip().duration, *c.duration);
    EXPECT_EQ(clip().sourceOffset, 0);
    // The single piece stops before the music ends and gets a fade of 1500 ms. A joined remix gets
    // none.
    EXPECT_EQ(clip().fadeOut, c.cut ? 1500 : 0);
    EXPECT_EQ(clip().remixPieces.empty(), c.cut);
    if (c.cut) {
      EXPECT_EQ(panel.status(), currentTexts().remixNoSmoothJoin(120));
    }
  }
}

// The error goes to the message bar and leaves the status empty. The clip keeps its length and the
// buttons can be used again.
TEST_F(BeatToolsPanelTest, AFailingDecodeShowsTheErrorAndNoStatus) {
  auto& panel = open(60000, 0, slowFfmpeg("ffmpeg", true));
  panel.remixClipToLength(30000);
  ASSERT_TRUE(waitIdle());
  ASSERT_TRUE(host_->shownMessage().has_value());
  EXPECT_TRUE(host_->shownMessage()->error);
  EXPECT_FALSE(panel.status().has_value());
  EXPECT_EQ(clip().duration, 45000);
  EXPECT_TRUE(buttonsOf(panel.beatActions())[0]->is_sensitive());
}

TEST_F(BeatToolsPanelTest, EditsDuringTheAnalysisSurviveAndAClosedPanelDropsItsRemix) {
  auto& panel = open(60000, 0, slowFfmpeg("remix"));
  panel.remixClipToLength(30000);
  // The long actions wait while one runs.
  EXPECT_FALSE(buttonsOf(panel.remixActions())[1]->is_sensitive());
  AudioClip quieter = clip();
  quieter.volume = 0.3;
  quieter.fadeIn = 200;
  // This edit is committed while the decode runs. The remix has to be applied to the clip as it is
  // then, since writing back a copy taken at the start would lose the volume and the fade.
  updateAudioClip(*controller_, quieter);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(clip().duration, 30000);
  EXPECT_EQ(clip().volume, 0.3);
  EXPECT_EQ(clip().fadeIn, 200);

  // Closed mid-run: markers still arrive, a remix does not.
  open(60000, 0, slowFfmpeg("markers")).addBeatMarkers(4);
  // Destroys the panel in the middle of its work. The fixture still holds the controller, so the
  // markers have somewhere to go.
  window_.reset();
  ASSERT_TRUE(runMainLoopUntil([&] { return !controller_->composition().markers.empty(); }, 20000));

  open(60000, 0, slowFfmpeg("late")).remixClipToLength(30000);
  window_.reset();
  ASSERT_TRUE(runMainLoopUntil([&] { return finished("late"); }, 20000));
  testing::pumpFor(1500);
  EXPECT_EQ(clip().duration, 45000);
  EXPECT_TRUE(clip().remixPieces.empty());
}

}  // namespace
}  // namespace tandrel
