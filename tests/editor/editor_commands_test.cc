/*
 * Drives an opened editor through its transport keys and named commands, then reads back the
 * playhead, the shuttle rate, the players' journal, the stored reel and the messages shown. Seeks
 * finish later than the calls that ask for them, so a test adds a reel, opens it, acts, and lets
 * the preview settle before it relies on a position. Saving and settings are asynchronous too and
 * are waited for by their message or their new value.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/main_loop.h"
#include "core/shell_providers.h"
#include "editor/editor_screen_state.h"
#include "editor_screen_fixture.h"
#include "l10n/current_texts.h"
#include "preview/preview_player.h"
#include "timeline/ops/markers.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

// The editor's transport and commands on a real database with fake media
// players on the manual clock. Reel "r1" is one 10-second segment.
class EditorCommands : public testing::EditorScreenFixture {
 protected:
  // Returns only after the seeks of opening are done, so a test starts from a preview at rest.
  std::unique_ptr<EditorScreenState> openTen(const std::optional<ReelComposition>& comp = {}) {
    addReel("r1", "reel", {{"a1", 0, 10000}}, comp);
    auto state = open("r1");
    settle(*state);
    return state;
  }
  // Waits until no seek of the preview is loading.
  void settle(EditorScreenState& state) {
    EXPECT_TRUE(waitFor([&] { return !state.playback().seekPending(); }));
  }
  void seekTo(EditorScreenState& state, int64_t ms) {
    state.seekPreview(ms, false);
    settle(state);
  }
  static bool playing(EditorScreenState& state) {
    return state.previewPlayer().isPlaying().state();
  }
  // The last position a media player was asked to seek to, in ms.
  std::optional<int64_t> lastSeekMs() const {
    // Walks the journal from its newest line back. The number starts 7 characters after the match,
    // the length of ": seek ", and is divided by 1000: "seek 3000000" gives 3000.
    for (auto it = media_.journal.rbegin(); it != media_.journal.rend(); ++it) {
      const auto at = it->find(": seek ");
      if (at != std::string::npos) return std::stoll(it->substr(at + 7)) / 1000;
    }
    return std::nullopt;
  }
  // Counts from the start of the journal, opening included, so a caller compares two counts
  // instead of using one.
  int seeks() const {
    int count = 0;
    for (const auto& line : media_.journal) count += line.find(": seek ") != std::string::npos;
    return count;
  }
};

// ---- the shuttle

TEST_F(EditorCommands, AReverseShuttleStopsPausedAtTheStart) {
  // The first press of the reverse key runs at -1 and the second doubles it to -2. Nobody stops
  // this shuttle: it has to reach 0 ms, end there and clear its timer by itself.
  auto state = openTen();
  seekTo(*state, 300);
  state->shuttleReverseKey();
  EXPECT_EQ(state->shuttleRate(), -1);
  state->shuttleReverseKey();
  EXPECT_EQ(state->shuttleRate(), -2);
  EXPECT_EQ(state->currentShuttleRate(), -2);
  ASSERT_TRUE(waitFor([&] { return state->shuttleRate() == 0; }));
  settle(*state);
  EXPECT_EQ(state->playheadMs(), 0);
  EXPECT_FALSE(playing(*state));
  EXPECT_EQ(state->playback().shuttleTimer, 0u);
}

TEST_F(EditorCommands, TheShuttleWrapsInsideTheLoopedMarks) {
  auto state = openTen();
  TimelineController& controller = *state->controller();
  setMarkIn(controller, 2000);
  setMarkOut(controller, 5000);
  // The playhead is still at 0, outside the marks, so turning the loop on takes it to 2000.
  state->toggleLoopMarkedRange();
  settle(*state);
  EXPECT_EQ(state->playheadMs(), 2000) << "the loop starts at the range";

  struct Run {
    int rate;
    int64_t from;
  };
  // Both runs start 500 ms from the edge they are heading for, so at four times the speed they
  // cross it soon.
  for (const Run run : {Run{4, 4500}, Run{-4, 2500}}) {
    seekTo(*state, run.from);
    std::vector<int64_t> seen;
    // Subscribed after the seek, so only positions of the shuttle are collected. The subscription
    // is declared after the list it fills and therefore ends before it.
    auto sub = state->onPlayhead([&] { seen.push_back(state->playheadMs()); });
    state->startShuttle(run.rate);
    // Forwards: passes 5 s and goes on from 2 s; backwards the reverse.
    const auto wrapped = [&] {
      // Going forwards from 4500, a position under 3000 can only come from the jump back to 2000;
      // going backwards from 2500, one over 4000 only from the jump to 5000.
      return run.rate > 0 ? state->playheadMs() < 3000 : state->playheadMs() > 4000;
    };
    ASSERT_TRUE(waitFor(wrapped)) << run.rate;
    state->stopKey();
    settle(*state);
    for (int64_t t : seen) {
      EXPECT_GE(t, 2000) << run.rate;
      EXPECT_LE(t, 5000) << run.rate;
    }
    EXPECT_EQ(state->shuttleRate(), 0);
  }
}

TEST_F(EditorCommands, JAndLDoNothingOnAnEmptyTimeline) {
  addReel("empty", "reel", {});
  auto state = open("empty");
  state->shuttleForwardKey();
  state->shuttleReverseKey();
  // Gives a timer or a player time to start, had one of the keys asked for it.
  pump(100);
  EXPECT_EQ(state->shuttleRate(), 0);
  EXPECT_EQ(state->playback().shuttleTimer, 0u);
  EXPECT_FALSE(playing(*state));
}

TEST_F(EditorCommands, LDuringAReverseShuttlePlaysNormally) {
  auto state = openTen();
  seekTo(*state, 5000);
  state->startShuttle(-4);
  pump(150);
  // Forwards during a reverse run doesn't slow it down step by step: the shuttle ends and the
  // player takes over.
  state->shuttleForwardKey();
  EXPECT_EQ(state->shuttleRate(), 0);
  ASSERT_TRUE(waitFor([&] { return playing(*state); }));
  // Normal playback counts as 1 here while shuttleRate() stays 0, since that one covers the
  // shuttle alone. The next press goes from this 1 to 2.
  EXPECT_EQ(state->currentShuttleRate(), 1);
  state->shuttleForwardKey();
  EXPECT_EQ(state->shuttleRate(), 2);
  EXPECT_TRUE(waitFor([&] { return !playing(*state); })) << "a shuttle pauses the player";
  state->togglePlay();
  EXPECT_EQ(state->shuttleRate(), 0) << "play/pause ends the shuttle";
}

TEST_F(EditorCommands, HoldingKTheArrowsOfTheShuttleStepOneFrame) {
  auto state = openTen();
  bool held = false;
  // Reads the local flag by reference, so the key goes down for the editor as soon as held is set.
  state->ui().isFrameStepKeyHeld = [&] { return held; };
  seekTo(*state, 3000);
  state->startShuttle(4);
  pump(100);
  settle(*state);
  // The main loop doesn't run between this reading and the key below, so the running shuttle can't
  // move the playhead in between.
  const int64_t at = state->playheadMs();
  held = true;
  state->shuttleForwardKey();
  EXPECT_EQ(state->shuttleRate(), 0);
  settle(*state);
  // With the key held, the press ends the shuttle and moves one frame, 33 ms, instead of changing
  // the speed.
  EXPECT_EQ(state->playheadMs(), at + 33);
  state->shuttleReverseKey();
  settle(*state);
  EXPECT_EQ(state->playheadMs(), at);
  EXPECT_FALSE(playing(*state));
}

TEST_F(EditorCommands, PlayAfterAStopLoadsThePreviewAtThePlayhead) {
  auto state = openTen();
  seekTo(*state, 3000);
  // The stop is started without waiting for it; the empty playlist on the next line tells that it
  // is done.
  detach(state->previewPlayer().stop());
  ASSERT_TRUE(waitFor([&] { return state->previewPlayer().playlist() == nullptr; }));
  state->togglePlay();
  ASSERT_TRUE(waitFor([&] { return playing(*state); }));
  // The player is already running when this is read, so the position may be up to half a second
  // further on. The exact start is checked by the seek below.
  EXPECT_GE(state->playheadMs(), 3000);
  EXPECT_LT(state->playheadMs(), 3500);
  EXPECT_EQ(lastSeekMs(), 3000);
}

// ---- steps, jumps and markers

TEST_F(EditorCommands, StepsMoveByFramesWithinTheTimeline) {
  auto state = openTen();
  seekTo(*state, 1000);
  // Each step starts where the one before ended. One frame shows as 33 ms, but 30 of them are
  // exactly 1000 ms, so single steps don't add up rounding errors. The last step would go below 0
  // and stays there.
  const std::vector<std::pair<int, int64_t>> steps{{1, 1033},   {-1, 1000}, {30, 2000},
                                                   {-30, 1000}, {-30, 0},   {-1, 0}};
  for (const auto& [frames, expected] : steps) {
    state->stepFrames(frames);
    EXPECT_EQ(state->playheadMs(), expected) << frames;
  }
  // A frame from here would be 10023 ms, past the end, so the step stops at 10000.
  seekTo(*state, 9990);
  state->stepFrames(1);
  EXPECT_EQ(state->playheadMs(), 10000);
}

TEST_F(EditorCommands, CutsAndMarkersAreJumpedToAndMarkersToggleWithinFiftyMs) {
  ReelComposition comp;
  comp.markers = SharedList<int64_t>(std::vector<int64_t>{1000, 4000, 4030});
  // The clips last 2000 and 3000 ms, which puts the cuts at 0, 2000 and 5000.
  addReel("r2", "reel", {{"a1", 0, 2000}, {"a2", 0, 3000}}, comp);
  auto state = open("r2");
  settle(*state);
  // Commands are looked up by id with at(), which throws on an id the editor doesn't offer.
  const std::map<std::string, std::function<void()>> actions = [&] {
    const auto list = state->commandActions();
    return std::map<std::string, std::function<void()>>(list.begin(), list.end());
  }();
  struct Jump {
    int64_t from;
    const char* id;
    int64_t to;
  };
  // A position 1 ms beside a cut counts as being on it: from 1999 the next cut is 5000, and from
  // 2001 the previous one is 0. Markers only 30 ms apart are still separate stops, as from 4030
  // back to 4000.
  const std::vector<Jump> jumps{
      {1999, "play.nextCut", 5000},        {2001, "play.prevCut", 0},
      {2000, "play.prevCut", 0},           {0, "play.nextCut", 2000},
      {1000, "timeline.nextMarker", 4000}, {4000, "timeline.prevMarker", 1000},
      {4030, "timeline.prevMarker", 4000}, {1001, "timeline.nextMarker", 4000},
      {4031, "timeline.nextMarker", 4031},  // none after: stays
  };
  for (const auto& jump : jumps) {
    seekTo(*state, jump.from);
    actions.at(jump.id)();
    EXPECT_EQ(state->playheadMs(), jump.to) << jump.id << " from " << jump.from;
  }
  // 4010 is 10 ms from one marker and 20 ms from another. Both are within reach, so the toggle
  // removes both, as one undo step, and adds none.
  seekTo(*state, 4010);
  actions.at("timeline.marker")();
  EXPECT_EQ(state->controller()->composition().markers.toVector(), std::vector<int64_t>{1000});
  EXPECT_EQ(state->controller()->undoCount(), 1u);
}

// ---- skimming

TEST_F(EditorCommands, FastHoverKeepsOneSkimSeekAndEndsOnTheLastTime) {
  auto state = openTen();
  seekTo(*state, 1000);
  const int before = seeks();
  int most = 0;
  // The pointer moves 200 times in steps of 37 ms, but the main loop runs only at every tenth
  // move. Requests therefore pile up between two turns, and seeksInFlight is sampled after each
  // one.
  for (int i = 0; i < 200; ++i) {
    state->skimTo(2000 + i * 37);
    most = std::max(most, *state->playback().seeksInFlight);
    if (i % 10 == 0) {
      clock_->advance(10);
      runMainLoopUntil([] { return false; }, 1);
    }
  }
  settle(*state);
  EXPECT_LE(most, 1);
  // Far fewer seeks than moves: times overtaken by a newer one are dropped, while the last, 2000 +
  // 199 * 37 = 9363, must still be reached.
  EXPECT_LT(seeks() - before, 60);
  EXPECT_EQ(lastSeekMs(), 2000 + 199 * 37);
  EXPECT_EQ(state->skimMs(), 2000 + 199 * 37);
  EXPECT_EQ(state->playheadMs(), 1000) << "skimming never moves the playhead";

  // No time means the pointer has left; the preview then goes back to the playhead at 1000.
  state->skimTo(std::nullopt);
  settle(*state);
  EXPECT_FALSE(state->skimMs().has_value());
  EXPECT_EQ(lastSeekMs(), 1000);

  state->togglePlay();
  ASSERT_TRUE(waitFor([&] { return playing(*state); }));
  state->skimTo(6000);
  EXPECT_FALSE(state->skimMs().has_value()) << "no skimming while playing";
}

// ---- marks, snapping, saving

TEST_F(EditorCommands, MarksStayOutOfTheSavedReelAndTheHistory) {
  auto state = openTen();
  const auto list = state->commandActions();
  const std::map<std::string, std::function<void()>> actions(list.begin(), list.end());
  // Writes the reel once before a mark is set, so the text read next is a fair base for the
  // comparison.
  state->saveNow();
  ASSERT_TRUE(waitFor([&] { return !recorded_.messages.empty(); }));
  const std::string stored = storedCompositionText("r1");
  seekTo(*state, 5000);
  actions.at("play.markOut")();
  // The in mark lands after the out mark at 5000. The out mark is dropped, and the range runs from
  // 8000 to the end of the reel.
  seekTo(*state, 8000);
  actions.at("play.markIn")();
  TimelineController& controller = *state->controller();
  EXPECT_EQ(controller.markIn(), 8000);
  EXPECT_FALSE(controller.markOut().has_value());
  EXPECT_EQ(markedRange(controller), (std::pair<int64_t, int64_t>(8000, 10000)));
  // Setting marks neither adds an undo step nor schedules a save.
  EXPECT_FALSE(controller.canUndo());
  EXPECT_FALSE(controller.isSaveScheduled());
  // Emptied so that the wait below ends on the message of this save, not on the earlier one.
  recorded_.messages.clear();
  state->saveNow();
  ASSERT_TRUE(waitFor([&] { return !recorded_.messages.empty(); }));
  EXPECT_EQ(storedCompositionText("r1"), stored);
  actions.at("play.clearMarks")();
  EXPECT_FALSE(controller.markIn().has_value());
}

TEST_F(EditorCommands, SnappingFlipsTheSettingAndSaysSo) {
  auto state = openTen();
  state->toggleSnapping();
  // The setting changes some time after the call. Waiting here keeps the second toggle from
  // starting on the old value.
  ASSERT_TRUE(waitFor([&] { return !container().read(settingsProvider).editorSnapping; }));
  state->toggleSnapping();
  ASSERT_TRUE(waitFor([&] { return container().read(settingsProvider).editorSnapping; }));
  ASSERT_EQ(recorded_.messages.size(), 2u);
  EXPECT_EQ(recorded_.messages[0].first, currentTexts().snappingOff());
  EXPECT_EQ(recorded_.messages[1].first, currentTexts().snappingOn());
}

TEST_F(EditorCommands, SaveSaysSavedAlreadySavedOrTheFailure) {
  auto state = openTen();
  TimelineController& controller = *state->controller();
  // Puts a single marker at a place derived from the current count: 100 when there are none, 200
  // when there is one. Two edits in a row thus differ, and each leaves something to save.
  auto edit = [&] {
    ReelComposition next = controller.composition();
    next.markers = SharedList<int64_t>(
        std::vector<int64_t>{static_cast<int64_t>(next.markers.size()) * 100 + 100});
    controller.commit(std::move(next));
  };
  auto saveAndWait = [&] {
    recorded_.messages.clear();
    state->saveNow();
    EXPECT_TRUE(waitFor([&] { return !recorded_.messages.empty(); }));
    // Leaves time for a second message, so the comparisons also show that a save speaks once.
    pump(30);
    return recorded_.messages;
  };
  edit();
  using Messages = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(saveAndWait(), (Messages{{currentTexts().allChangesSaved(), false}}));
  EXPECT_EQ(saveAndWait(), (Messages{{currentTexts().allChangesAlreadySaved(), false}}));

  // Later writes of the reel fail. The message must then carry the error flag, and the edit must
  // stay marked as unsaved.
  failReelWrites();
  edit();
  const Messages failed = saveAndWait();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_TRUE(failed.front().second) << failed.front().first;
  EXPECT_NE(failed.front().first, currentTexts().allChangesSaved());
  EXPECT_TRUE(controller.hasUnsavedChanges());
}

}  // namespace
}  // namespace tandrel
