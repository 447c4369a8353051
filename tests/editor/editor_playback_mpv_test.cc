/*
 * Plays stored reels through real libmpv players on the real main loop, so waits here pass in
 * wall-clock time and not on the manual clock. Each test stores a reel over the generated clips,
 * opens it with openWithMpv, which waits for a playlist and a settled seek, then drives the state
 * or its TimelineController and polls with until. Every test ends in closeState, which requires
 * that the player collected no errors.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/main_loop.h"
#include "core/timer_clock.h"
#include "editor/editor_screen_state.h"
#include "editor_screen_fixture.h"
#include "preview/media_player.h"
#include "preview/mpv_media_player.h"
#include "preview/preview_player.h"
#include "support/media_fixtures.h"
#include "timeline/editor_snapshot.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Reels of the real database played by libmpv: sources "c1" and "c2" are
// 2-second 160x90 clips at 25 fps with a tone.
class EditorPlaybackMpv : public testing::EditorScreenFixture {
 protected:
  EditorPlaybackMpv() {
    addTestClip("c1", 440);
    addTestClip("c2", 660);
  }

  std::unique_ptr<EditorScreenState> openWithMpv(const std::string& reelId) {
    auto state = std::make_unique<EditorScreenState>(container(), "p1", reelId,
                                                     EditorRoutes{"/p", "/r"}, ui(), mpvPlayers());
    state->start();
    // Waits for the editor page itself, so a reel that ends on another page fails here after 5
    // seconds. EXPECT is used because ASSERT cannot return from a function with a result.
    EXPECT_TRUE(runMainLoopUntil([&] { return state->page() == EditorPage::editor; }, 5000));
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return state->previewPlayer().playlist() && !state->playback().seekPending(); },
        5000));
    return state;
  }

  static bool until(const std::function<bool()>& pred, int ms = 6000) {
    return runMainLoopUntil(pred, ms);
  }

  // Closes the state and waits for its players to go.
  void closeState(std::unique_ptr<EditorScreenState>& state) {
    // Read before the reset, because the player is reached through the state.
    EXPECT_EQ(state->previewPlayer().errors(), std::vector<std::string>{});
    state.reset();
    // The predicate never holds, so the main loop runs for the full 200 ms.
    runMainLoopUntil([] { return false; }, 200);
  }
};

TEST_F(EditorPlaybackMpv, ThePlayheadFollowsPlaybackAcrossACut) {
  // The main track panned left: a filter on the main media player.
  ReelComposition composition;
  composition.mainTrack.pan = -0.5;
  // Both segments last 900 ms, so the cut lies at 900 and the reel ends at 1800. A playhead of
  // 1100 is 200 ms into the second segment, which is 700 ms in c2.
  addReel("r1", "reel", {{"c1", 0, 900}, {"c2", 500, 1400}}, composition);
  auto state = openWithMpv("r1");
  PreviewPlayer& player = state->previewPlayer();
  ASSERT_TRUE(until([&] { return !player.currentPlayer().appliedAudioFilter().empty(); }));
  const std::string filter = player.currentPlayer().appliedAudioFilter();
  MediaPlayer* first = &player.currentPlayer();
  state->togglePlay();
  ASSERT_TRUE(until([&] { return player.isPlaying().state(); }));
  // Past the cut at 900 ms the second entry plays on the preloaded player,
  // with the segment's filter.
  std::vector<std::string> seen;
  // Each poll is noted as playhead@entry/position, with 99 for no entry, so a timeout prints the
  // whole course.
  ASSERT_TRUE(until([&] {
    seen.push_back(std::to_string(state->playheadMs()) + "@" +
                   std::to_string(player.currentEntry().state().value_or(99)) + "/" +
                   std::to_string(player.positionMs().state()));
    return state->playheadMs() > 1100;
  })) << testing::joinedText(seen);
  EXPECT_EQ(player.currentEntry().state(), 1u);
  // Another address shows that playback moved to a second player and did not reopen the first.
  EXPECT_NE(&player.currentPlayer(), first);
  EXPECT_TRUE(until([&] { return player.currentPlayer().appliedAudioFilter() == filter; }));
  closeState(state);
}

TEST_F(EditorPlaybackMpv, ATriedOutRangePlaysInALoopAndReturns) {
  addReel("r1", "reel", {{"c1", 0, 2000}});
  auto state = openWithMpv("r1");
  state->seekPreview(300, false);
  ASSERT_TRUE(until([&] { return !state->playback().seekPending(); }));
  TimelineController& controller = *state->controller();
  auto tried = std::make_shared<PreviewOverride>();
  tried->composition = controller.composition();
  tried->startMs = 1000;
  tried->endMs = 1400;
  controller.setPreviewOverride(tried);
  ASSERT_TRUE(until([&] { return state->previewPlayer().isPlaying().state(); }));
  // Reaching 1300 has to come first: the playhead was at 300 before the range, so a value below
  // 1200 proves a loop only afterwards.
  ASSERT_TRUE(until([&] { return state->playheadMs() >= 1300; }));
  // The end of the range goes back to its start.
  EXPECT_TRUE(until([&] { return state->playheadMs() < 1200; }));
  EXPECT_TRUE(state->previewPlayer().isPlaying().state());
  controller.clearPreviewOverride();
  // All three must hold in the same poll: paused, back at the 300 ms sought before the range, and
  // no seek under way.
  EXPECT_TRUE(until([&] {
    return !state->previewPlayer().isPlaying().state() && state->playheadMs() == 300 &&
           !state->playback().seekPending();
  }));
  closeState(state);
}

TEST_F(EditorPlaybackMpv, ACaptionOnlyEditDoesNotReloadThePreview) {
  addReel("r1", "reel", {{"c1", 0, 2000}});
  auto state = openWithMpv("r1");
  const auto* loaded = state->previewPlayer().playlist();
  TimelineController& controller = *state->controller();
  ReelComposition next = controller.composition();
  next.captions.enabled = !next.captions.enabled;
  next.captions.y = 0.3;
  controller.commit(std::move(next));
  // An absent reload gives nothing to wait for, so the loop runs a fixed 300 ms before the
  // playlist's address is compared.
  runMainLoopUntil([] { return false; }, 300);
  EXPECT_EQ(state->previewPlayer().playlist(), loaded);
  // A cut does.
  Reel shorter = controller.reel();
  auto segments = shorter.segments.toVector();
  segments.front().endMs = 1200;
  shorter.segments = SharedList<ReelSegment>(segments);
  controller.commitReel(shorter);
  EXPECT_TRUE(until([&] { return state->previewPlayer().playlist() != loaded; }));
  closeState(state);
}

}  // namespace
}  // namespace tandrel
