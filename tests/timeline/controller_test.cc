/*
 * Drives a TimelineController against a manual clock and a fake store, so that time passes on
 * request and a save can be held or made to fail. A commit takes one path through all of it: it
 * joins or starts an undo step, tells the listeners and schedules a delayed save. The tests follow
 * that path through merging, undo and redo, saving, closing and destruction, then turn to held
 * notifications, the effective composition and layout, and selection. The fixture rebuilds
 * controller, clock and store together, and told counts the notices.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "core/app_failure.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::reelOf;
using testing::seg;

class ControllerTest : public ::testing::Test {
 protected:
  ControllerTest() { reset(); }

  void reset(ReelComposition composition = {}) {
    // The old controller has to go first: destroying it can still write unsaved edits, and that
    // write belongs to the old store. Clock and store are then replaced, so no timer or write
    // carries over into the next case.
    controller.reset();
    told = 0;
    clock = std::make_shared<testing::ManualClock>();
    store = std::make_shared<testing::FakeReelStore>();
    controller = std::make_unique<TimelineController>(
        store, EditorSnapshot{reelOf({seg("a", 0, 1000), seg("b", 0, 1000)}), composition}, clock);
    // Added after construction, so told counts what happens from here on.
    controller->addListener([this] { ++told; });
  }

  // A commit whose composition differs from the current one by its colour.
  void commitColour(int64_t colour, TimelineController::Key key = std::nullopt) {
    // A commit takes a whole composition, so the colour is changed on a copy of the current one.
    // Callers pass distinct colours to tell the states apart.
    ReelComposition next = controller->composition();
    next.backgroundColor = colour;
    controller->commit(next, std::move(key));
  }
  int64_t colour() const { return controller->composition().backgroundColor; }

  std::shared_ptr<testing::ManualClock> clock;
  std::shared_ptr<testing::FakeReelStore> store;
  std::unique_ptr<TimelineController> controller;
  int told = 0;
};

TEST_F(ControllerTest, CoalescingKeysAndTheWindow) {
  struct Case {
    const char* name;
    TimelineController::Key first, second;
    int64_t apartMs;
    size_t steps;
  };
  // The window is 800 ms with its end excluded: 799 joins the step, 800 starts a new one. In the
  // last row both keys are absent and therefore equal as optionals, yet they must not merge.
  const std::vector<Case> cases = {
      {"same key inside the window", "drag-x", "drag-x", 799, 1},
      {"same key at the window's end", "drag-x", "drag-x", 800, 2},
      {"other key", "drag-x", "drag-y", 10, 2},
      {"no key after a key", "drag-x", std::nullopt, 10, 2},
      {"no keys", std::nullopt, std::nullopt, 10, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    commitColour(1, c.first);
    clock->advance(c.apartMs);
    commitColour(2, c.second);
    EXPECT_EQ(controller->undoCount(), c.steps);
    // Merging affects the history alone; listeners hear of both commits even when they form one
    // step.
    EXPECT_EQ(told, 2);
  }
}

TEST_F(ControllerTest, ALongDragIsOneStepAndUndoesToItsStart) {
  const int64_t before = colour();
  // The commits span far more than 800 ms in total, but each comes 500 ms after the one before.
  // The window therefore has to run from the latest commit, not from the start of the step.
  for (int i = 1; i <= 20; ++i) {
    commitColour(i, "nudge");
    clock->advance(500);
  }
  EXPECT_EQ(controller->undoCount(), 1u);
  controller->undo();
  EXPECT_EQ(colour(), before);
  EXPECT_EQ(controller->redoCount(), 1u);
}

TEST_F(ControllerTest, TheGestureKeyHoldsCommitsTogetherPastTheWindow) {
  // While this key is set, commits that carry it merge however far apart they are, here 5000 ms.
  controller->setGestureKey("canvas-move-a-1");
  commitColour(1, "canvas-move-a-1");
  clock->advance(5000);
  commitColour(2, "canvas-move-a-1");
  clock->advance(5000);
  commitColour(3, "other");  // another key still starts a step
  EXPECT_EQ(controller->undoCount(), 2u);
  controller->setGestureKey(std::nullopt);
  clock->advance(5000);
  // Has the same key as the previous commit, but with the gesture over the 800 ms window counts
  // again, and 5000 ms is past it.
  commitColour(4, "other");
  EXPECT_EQ(controller->undoCount(), 3u);
}

TEST_F(ControllerTest, HistoryKeepsTheLastHundredSteps) {
  // Commits without a key do not merge, so this makes 101 steps, one over the limit. A hundred
  // undos from colour 101 then end at colour 1.
  for (int i = 1; i <= 101; ++i) commitColour(i);
  EXPECT_EQ(controller->undoCount(), 100u);
  while (controller->canUndo()) controller->undo();
  EXPECT_EQ(colour(), 1);  // the state before the first commit is gone
}

TEST_F(ControllerTest, UndoRedoRestoreTheExactStates) {
  ReelComposition first = controller->composition();
  first.texts = std::vector<TextOverlay>{{.id = "t", .text = "hi", .start = 0, .end = 500}};
  controller->commit(first, "k");
  // Read back from the controller, because committing puts the text on a default track and so the
  // stored state differs from first.
  const ReelComposition afterFirst = controller->composition();
  EXPECT_FALSE(afterFirst.texts[0].trackId.empty()) << "loading puts items on default tracks";
  commitColour(7, "k");
  const ReelComposition afterSecond = controller->composition();
  // Past the window, so the third commit starts a step. The first two had no time between them and
  // share one, which gives two steps for three commits.
  clock->advance(900);
  commitColour(8, "k");
  const ReelComposition afterThird = controller->composition();
  ASSERT_EQ(controller->undoCount(), 2u);

  controller->undo();
  EXPECT_EQ(controller->composition(), afterSecond);
  EXPECT_EQ(colour(), 7);
  controller->redo();
  EXPECT_EQ(controller->composition(), afterThird);

  // After an undo the same key starts a new step and drops the redo stack.
  controller->undo();
  // No time has passed since the last commit with this key, so the undo in between is all that
  // prevents a merge.
  commitColour(9, "k");
  EXPECT_EQ(controller->redoCount(), 0u);
  EXPECT_EQ(controller->undoCount(), 2u);

  const int toldBefore = told;
  controller->redo();  // nothing to redo
  while (controller->canUndo()) controller->undo();
  controller->undo();  // nothing to undo
  // Two steps were left to undo, and each told once; the redo and undo with nothing to do added no
  // notice.
  EXPECT_EQ(told, toldBefore + 2);
  EXPECT_TRUE(controller->composition().texts.empty());
}

TEST_F(ControllerTest, SavesOnce600MsAfterTheLastEditOfABurst) {
  // Each commit restarts the 600 ms delay, so commits 300 ms apart keep pushing the save back. The
  // last one falls at 1200 ms and the save at 1800 ms.
  for (int i = 1; i <= 5; ++i) {
    commitColour(i, "mix");
    clock->advance(300);
  }
  EXPECT_TRUE(store->writes.empty());
  // The loop ended at 1500 ms, so this stops at 1799, one millisecond short of the save.
  clock->advance(299);
  EXPECT_TRUE(store->writes.empty());
  clock->advance(1);
  ASSERT_EQ(store->writes.size(), 1u) << "reel, segments and composition in one write";
  EXPECT_EQ(store->writes[0].reel, controller->reel());
  EXPECT_EQ(store->writes[0].composition.backgroundColor, 5);
  EXPECT_FALSE(controller->hasUnsavedChanges());
  clock->advance(10000);
  EXPECT_EQ(store->writes.size(), 1u);
}

TEST_F(ControllerTest, AnEditDuringASaveIsWrittenByTheNextSave) {
  // A held write is recorded in writes when it starts but does not complete until releaseHeld.
  store->hold = true;
  commitColour(1);
  clock->advance(600);
  ASSERT_EQ(store->writes.size(), 1u);
  commitColour(2);  // while the write of colour 1 is pending
  store->releaseHeld();
  EXPECT_EQ(store->writes.size(), 1u);
  EXPECT_TRUE(controller->hasUnsavedChanges()) << "the snapshot written was the older one";
  // Completing the first write does not save colour 2; that takes the delay started by its own
  // commit.
  clock->advance(600);
  // The hold is still on, so the second write needs a release of its own before the changes count
  // as saved.
  store->releaseHeld();
  ASSERT_EQ(store->writes.size(), 2u);
  EXPECT_EQ(store->writes[0].composition.backgroundColor, 1);
  EXPECT_EQ(store->writes[1].composition.backgroundColor, 2);
  EXPECT_FALSE(controller->hasUnsavedChanges());
}

TEST_F(ControllerTest, AFailedSaveIsReportedKeptAndRetried) {
  std::vector<std::string> reported;
  controller->setSaveFailureListener([&](const std::string& m) { reported.push_back(m); });
  store->failWith = std::make_exception_ptr(ValidationFailure("disk full"));
  commitColour(3);
  clock->advance(600);
  EXPECT_EQ(reported, std::vector<std::string>{"disk full"});
  // The edit stays in memory and stays marked as unsaved, which is what a later attempt relies on.
  EXPECT_TRUE(controller->hasUnsavedChanges());
  EXPECT_EQ(colour(), 3);

  store->failWith = nullptr;
  store->writes.clear();
  // No commit happens in between, so this write comes from the controller's own retry.
  clock->advance(TimelineController::kSaveRetryDelay.count());
  ASSERT_EQ(store->writes.size(), 1u);
  EXPECT_EQ(store->writes[0].composition.backgroundColor, 3);
  EXPECT_FALSE(controller->hasUnsavedChanges());
}

TEST_F(ControllerTest, CloseWaitsForTheFinalSave) {
  store->hold = true;
  commitColour(4);
  // Keeps three states apart: no answer yet, a failed close and a successful one.
  std::optional<bool> closed;
  // The clock has not moved since the commit, so close writes at once and does not wait out the
  // save delay.
  controller->close([&](Result<void> r) { closed = r.ok(); });
  EXPECT_FALSE(closed);
  store->releaseHeld();
  EXPECT_EQ(closed, true);
  ASSERT_EQ(store->writes.size(), 1u);
  EXPECT_EQ(store->writes[0].composition.backgroundColor, 4);
  // A timer left behind could fire after the controller has closed.
  EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST_F(ControllerTest, CloseReportsAFailedFinalSaveAndKeepsTheState) {
  std::string reported;
  controller->setSaveFailureListener([&](const std::string& m) { reported = m; });
  store->failWith = std::make_exception_ptr(ValidationFailure("database locked"));
  commitColour(4);
  std::optional<bool> closed;
  controller->close([&](Result<void> r) { closed = r.ok(); });
  // The callback has already run here, since a store that is not held answers at once.
  EXPECT_EQ(closed, false);
  EXPECT_EQ(reported, "database locked");
  EXPECT_TRUE(controller->hasUnsavedChanges());
  const int toldBefore = told;
  commitColour(5);
  EXPECT_EQ(told, toldBefore + 1) << "the controller is still open";
  store->failWith = nullptr;
  // A failed close can be tried again, and this attempt saves the edit made in between.
  controller->close([&](Result<void> r) { closed = r.ok(); });
  EXPECT_EQ(closed, true);
  EXPECT_EQ(store->writes.back().composition.backgroundColor, 5);
}

TEST_F(ControllerTest, DisposeWithinTheSaveDelayStillSaves) {
  commitColour(6);
  // Only 100 of the 600 ms have passed, so the write below comes from the destructor and not from
  // the timer.
  clock->advance(100);
  controller.reset();
  ASSERT_EQ(store->writes.size(), 1u);
  EXPECT_EQ(store->writes[0].composition.backgroundColor, 6);
  // The save timer has to be cancelled as well, or it could fire for a controller that no longer
  // exists.
  EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST_F(ControllerTest, DisposeDuringASaveStillWritesTheLastEdit) {
  store->hold = true;
  commitColour(1);
  clock->advance(600);  // the reel write of colour 1 is pending
  commitColour(2);
  controller.reset();
  // Lifted before the release, so that a write started by the release completes at once.
  store->hold = false;
  store->releaseHeld();
  ASSERT_EQ(store->writes.size(), 2u);
  // The order matters: if colour 1 were written last, the store would end up with the older state.
  EXPECT_EQ(store->writes[0].composition.backgroundColor, 1);
  EXPECT_EQ(store->writes.back().composition.backgroundColor, 2);
}

TEST_F(ControllerTest, HeldNoticesAreToldOnceWhenTheLastHoldEnds) {
  struct Case {
    const char* name;
    std::function<void()> edits;
    int toldAfter;
  };
  // The edits run after reset has built the row's controller, and they reach it through the
  // fixture, so the table can be filled beforehand.
  const std::vector<Case> cases = {
      {"nothing changed", [] {}, 0},
      {"a selection equal to the present one", [&] { controller->select(std::nullopt); }, 0},
      {"three commits and a selection",
       [&] {
         commitColour(1);
         commitColour(2);
         controller->select(SelectedItem{SelectionKind::segment, std::string("a")});
         commitColour(3);
       },
       1},
      {"an inner hold",
       [&] {
         // Ends with this lambda while the outer hold is still active, so its end must not tell
         // anyone.
         const auto inner = controller->holdNotifications();
         commitColour(4);
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    // Stays -1 until a notice arrives; afterwards it holds the colour the listener saw, which has
    // to be the final one, 3 for the row with three commits.
    int colourWhenTold = -1;
    controller->addListener([&] { colourWhenTold = int(colour()); });
    // The save state (a save scheduled by the commits) is told once too.
    int saveStatesTold = 0;
    controller->setSaveStateListener([&] { ++saveStatesTold; });
    {
      // The inner braces end this hold before the counts below are read, since its destruction is
      // what sends the notices.
      const auto hold = controller->holdNotifications();
      c.edits();
      EXPECT_EQ(told, 0);
      EXPECT_EQ(saveStatesTold, 0);
    }
    EXPECT_EQ(told, c.toldAfter);
    EXPECT_EQ(saveStatesTold, c.toldAfter);
    if (c.toldAfter > 0) EXPECT_EQ(colourWhenTold, int(colour()));
  }
  // Each commit stays its own undo step.
  reset();
  {
    const auto hold = controller->holdNotifications();
    commitColour(1);
    commitColour(2);
  }
  EXPECT_EQ(controller->undoCount(), 2u);
  commitColour(3);
  // One notice for both held commits and one for the commit made after the hold ended.
  EXPECT_EQ(told, 2);
}

TEST_F(ControllerTest, NothingIsSavedOrToldAtCreation) {
  // Far longer than the save delay, so a save scheduled at creation would show up here.
  clock->advance(5000);
  EXPECT_TRUE(store->writes.empty());
  EXPECT_EQ(told, 0);
  controller.reset();
  EXPECT_TRUE(store->writes.empty());
}

TEST_F(ControllerTest, EffectiveCompositionAppliesSoloAndTrackGains) {
  ReelComposition c;
  c.tracks = std::vector<Track>{{.id = "v", .kind = TrackKind::video},
                                {.id = "m", .kind = TrackKind::audio, .gain = 0.5},
                                {.id = "t", .kind = TrackKind::text}};
  // The first clip sits on the track with gain 0.5, so its volume becomes 0.8 * 0.5 = 0.4. The
  // second names a track that does not exist and keeps its 0.8.
  c.audioClips = std::vector<AudioClip>{{.id = "on-m", .trackId = "m", .volume = 0.8},
                                        {.id = "lost", .trackId = "gone", .volume = 0.8}};
  reset(c);
  const ReelComposition& gained = controller->effectiveComposition();
  EXPECT_DOUBLE_EQ(gained.audioClips[0].volume, 0.4);
  EXPECT_DOUBLE_EQ(gained.audioClips[1].volume, 0.8);
  // Compares addresses: as long as nothing is committed, the computed composition is reused.
  EXPECT_EQ(&controller->effectiveComposition(), &gained) << "kept for the same source";

  auto tracks = c.tracks.toVector();
  tracks[0].solo = true;
  // Back to 1, so that the second part shows the solo rule without a gain.
  tracks[1].gain = 1;
  c.tracks = tracks;
  controller->commit(c);
  const ReelComposition& solo = controller->effectiveComposition();
  EXPECT_TRUE(solo.mainTrack.hidden && solo.mainTrack.muted);
  EXPECT_EQ(solo.tracks[0], controller->composition().tracks[0]);
  EXPECT_TRUE(solo.tracks[1].muted);
  EXPECT_FALSE(solo.tracks[1].hidden);
  EXPECT_EQ(solo.tracks[2], controller->composition().tracks[2]);

  controller->commit(ReelComposition{});
  // With no solo and no gain to apply, the controller's own composition is returned and no copy is
  // made.
  EXPECT_EQ(&controller->effectiveComposition(), &controller->composition());
}

TEST_F(ControllerTest, PreviewOverrideHasItsOwnLayoutUntilTheNextLoad) {
  EXPECT_EQ(&controller->effectiveLayout(), &controller->layout());
  auto override = std::make_shared<PreviewOverride>();
  // Ends at 9000, far past the two segments of 1000 each, so the two layouts can be told apart by
  // their end.
  override->composition.texts = std::vector<TextOverlay>{{.id = "t", .start = 0, .end = 9000}};
  controller->setPreviewOverride(override);
  EXPECT_EQ(told, 1);
  // Setting the same override again is no change and tells nobody.
  controller->setPreviewOverride(override);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(controller->effectiveLayout().layerEndMs(), 9000);
  EXPECT_EQ(controller->layout().layerEndMs(), 2000);
  EXPECT_EQ(&controller->effectiveComposition(), &override->composition);
  commitColour(1);
  // A commit loads a new state, which drops the override, and the effective layout falls back to
  // 2000.
  EXPECT_EQ(controller->previewOverride(), nullptr);
  EXPECT_EQ(controller->effectiveLayout().layerEndMs(), 2000);
}

TEST_F(ControllerTest, SelectionTakesGroupsAndLinksAlong) {
  ReelComposition c;
  c.videos = std::vector<VideoClip>{{.linkId = "L", .id = "v1"}, {.id = "v2"}};
  c.audioClips = std::vector<AudioClip>{{.linkId = "L", .id = "a1"}};
  c.images = std::vector<ImageOverlay>{{.id = "i1"}};
  // Two relations are set up: v1, a1 and segment b share the link L, while v2 and i1 form a group
  // without a link.
  c.groups = SharedList<SharedList<std::string>>{SharedList<std::string>{"v2", "i1"}};
  c = testing::withSettings(c, "b", [](SegmentSettings& s) { s.linkId = "L"; });
  reset(c);

  using Items = std::vector<SelectedItem>;
  // The companions come back without the item that was asked for.
  EXPECT_EQ(controller->selectionWithGroup(SelectedItem{SelectionKind::video, "v1"}),
            (Items{{SelectionKind::audio, "a1"}, {SelectionKind::segment, "b"}}));
  EXPECT_EQ(controller->selectionWithGroup(SelectedItem{SelectionKind::image, "i1"}),
            (Items{{SelectionKind::video, "v2"}}));
  // The captions selection has no id, so nothing can be grouped or linked with it.
  EXPECT_TRUE(
      controller->selectionWithGroup(SelectedItem{SelectionKind::captions, std::nullopt}).empty());

  controller->select(SelectedItem{SelectionKind::segment, "b"});
  EXPECT_EQ(told, 1);
  // The selected segment is the primary selection, so the set holds just the items it takes along.
  EXPECT_EQ(controller->selectionSet(),
            (Items{{SelectionKind::video, "v1"}, {SelectionKind::audio, "a1"}}));
  controller->select(SelectedItem{SelectionKind::segment, "b"});
  EXPECT_EQ(told, 1) << "an unchanged selection tells nobody";

  controller->setLinkage(false);
  // Turning linkage off stops items from taking each other along but leaves the stored link ids,
  // so b still reports L.
  EXPECT_TRUE(controller->linkedItemIds("v1").empty());
  EXPECT_EQ(controller->linkIdOf("b"), "L");
  EXPECT_EQ(controller->linkIdOf("a"), std::nullopt);
}

}  // namespace
}  // namespace tandrel
