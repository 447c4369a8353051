/*
 * Checks the editor's screen logic without its widgets, from loading and saving to playback,
 * imports and the data derived from a reel. A test stores rows through the fixture, opens an
 * EditorScreenState on fake players, acts on it or on its TimelineController, and then looks at
 * the state, the recorded UI calls or the stored rows. Work that finishes through the main loop is
 * awaited with waitFor, while checks without a wait require the effect within the call itself.
 * Where something must not happen, the test mostly pumps for a fixed time first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/app_settings.h"
#include "core/job_queue.h"
#include "core/project_repository.h"
#include "core/settings_notifier.h"
#include "core/shell_providers.h"
#include "core/transcript_repository.h"
#include "editor/editor_screen_state.h"
#include "editor_screen_fixture.h"
#include "l10n/current_texts.h"
#include "media/project_providers.h"
#include "preview/preview_layers.h"
#include "preview/preview_player.h"
#include "render/render_options.h"
#include "support/media_fixtures.h"
#include "timeline/caption_cues.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {
namespace {

using Segments = std::vector<std::tuple<std::string, int64_t, int64_t>>;

class EditorState : public testing::EditorScreenFixture {
 protected:
  void transcribe(const std::string& assetId, const std::string& text = "hello there friends") {
    Transcript transcript;
    transcript.segments = {TranscriptSegment::fromText(0, 1500, text)};
    // Blocks until the transcript is stored, but an open state hears of it only when the main loop
    // runs, so tests wait after this call.
    saveTranscript(*container().read(transcriptRepositoryProvider), assetId, transcript).get();
  }

  bool assetExists(const std::string& id) {
    return container().read(projectRepositoryProvider)->findAsset(id).get().has_value();
  }

  ReelComposition storedComposition(const std::string& reelId) {
    return decodeReelComposition(storedCompositionText(reelId));
  }

  // An edit that shows in the stored composition: a gap before the second
  // segment.
  static void commitGap(TimelineController& controller, const std::string& segmentId) {
    ReelComposition next = controller.composition();
    // Replaces the whole map, so a gap set before on another segment is dropped.
    next.gaps = SharedMap<std::string, int64_t>(std::map<std::string, int64_t>{{segmentId, 700}});
    controller.commit(std::move(next));
  }

  AppSettings settings() { return container().read(settingsProvider); }
};

// ---- loading

TEST_F(EditorState, AMissingReelShowsNotFoundAndStartsNothing) {
  auto state = open("nope");
  EXPECT_EQ(state->page(), EditorPage::notFound);
  EXPECT_EQ(state->controller(), nullptr);
  // Gives late work time to appear before the journal is checked for being empty.
  pump(100);
  // Calling front() here is fine on an empty journal, since gtest evaluates the streamed text only
  // when the check fails.
  EXPECT_TRUE(media_.journal.empty()) << media_.journal.front();
  EXPECT_TRUE(recorded_.messages.empty());
}

TEST_F(EditorState, ACompositionThatDoesNotReadShowsTheErrorAndIsNeverSavedOver) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  // Well-formed JSON with a string where the gaps map belongs, so it is the decoding that fails
  // and not the parsing.
  storeCompositionText("r1", "{\"v\":3,\"gaps\":\"none\"}");
  auto state = open("r1");
  EXPECT_EQ(state->page(), EditorPage::loadError);
  EXPECT_FALSE(state->loadErrorMessage().empty());
  EXPECT_EQ(state->controller(), nullptr);
  // Closing is a moment at which edits are written, so the stored text is compared only after it.
  state.reset();
  pump(100);
  EXPECT_EQ(storedCompositionText("r1"), "{\"v\":3,\"gaps\":\"none\"}");
}

TEST_F(EditorState, AnUnreadableTranscriptIsLeftOutAndTheReelOpens) {
  addReel("r1", "reel", {{"a1", 0, 2000}, {"a2", 0, 2000}});
  transcribe("a1");
  // Stored through the repository directly, because the transcribe helper can only write a
  // transcript that reads.
  container()
      .read(transcriptRepositoryProvider)
      ->saveTranscript("a2", StoredTranscript{"whisper", std::nullopt, "{not a document"})
      .get();
  auto state = open("r1");
  ASSERT_EQ(state->page(), EditorPage::editor);
  EXPECT_TRUE(state->transcriptsByAsset().contains("a1"));
  EXPECT_FALSE(state->transcriptsByAsset().contains("a2"));
  // The source of the unreadable transcript is still there; only its words are missing.
  EXPECT_EQ(state->assetsById().size(), 2u);
}

TEST_F(EditorState, ClosedWhileTheDatabaseIsBusyCreatesNothing) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  // Built by hand because open would wait until loading is over, and the close has to fall into
  // the middle of it.
  auto state = std::make_unique<EditorScreenState>(container(), "p1", "r1",
                                                   EditorRoutes{"/p", "/r"}, ui(), fakePlayers());
  state->start();
  EXPECT_EQ(state->page(), EditorPage::loading);
  state->close();
  pump(300);
  EXPECT_EQ(state->controller(), nullptr);
  EXPECT_EQ(state->page(), EditorPage::loading);
  // Other journal lines are allowed; what must not appear is a player opening a file.
  for (const auto& line : media_.journal) EXPECT_EQ(line.find("open"), std::string::npos) << line;
}

// ---- transcripts

TEST_F(EditorState, TranscriptDatesFollowTheProject) {
  addReel("r1", "reel", {{"a1", 0, 2000}, {"a2", 0, 2000}});
  transcribe("a1");
  auto state = open("r1");
  int told = 0;
  auto sub = state->onTranscripts([&] { ++told; });
  // The first delivery finds every transcript loaded.
  pump(200);
  EXPECT_EQ(told, 0);
  // A transcript deleted from the project goes.
  container().read(transcriptRepositoryProvider)->deleteTranscript("a1").get();
  // The deletion was made behind the state's back, in the repository, so the state can learn of it
  // only from the project's listing.
  EXPECT_TRUE(waitFor([&] { return !state->transcriptsByAsset().contains("a1"); }));
  // A new one arrives.
  transcribe("a2");
  EXPECT_TRUE(waitFor([&] { return state->transcriptsByAsset().contains("a2"); }));
  EXPECT_TRUE(recorded_.messages.empty());
}

TEST_F(EditorState, AnAwaitedTranscriptBuildsCaptionsAndSaysHowMany) {
  ReelComposition composition;
  composition.captions.enabled = true;
  addReel("r1", "reel", {{"a1", 0, 2000}, {"a2", 0, 2000}}, composition);
  addAsset("a3");
  auto state = open("r1");
  ASSERT_EQ(state->page(), EditorPage::editor);
  // a3 is not in the reel: its transcript adds no line and says nothing.
  state->awaitCaptionsFor("a3");
  transcribe("a3");
  EXPECT_TRUE(waitFor([&] { return state->transcriptsByAsset().contains("a3"); }));
  // The wait for a3 must end even though it produced no captions, or a later transcript of it
  // would still count as awaited.
  EXPECT_TRUE(state->assetsAwaitingCaptions().empty());
  EXPECT_TRUE(recorded_.messages.empty());

  state->awaitCaptionsFor("a2");
  transcribe("a2", "one two three four five six");
  // No message was recorded up to here, so the first one is the notice about the captions.
  ASSERT_TRUE(waitFor([&] { return !recorded_.messages.empty(); }));
  const auto lines = state->controller()->composition().captions.lines;
  ASSERT_TRUE(lines.has_value());
  EXPECT_GT(lines->size(), 0u);
  // The count is taken from the lines themselves, so the test does not depend on how six words are
  // broken into lines.
  EXPECT_EQ(recorded_.messages.front().first,
            currentTexts().captionLinesAdded(static_cast<int>(lines->size())));
}

// ---- the four switches

TEST_F(EditorState, SwitchesAreStoredAndReachTheController) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto state = open("r1");
  struct Case {
    const char* key;
    bool on;
    std::function<bool()> shown;
  };
  TimelineController& controller = *state->controller();
  // The cases run in order on one state, and the last switches linkage back on after the third
  // turned it off. Its check joins the controller and the stored setting with &&, which proves
  // both only for a switch turned on; for off, one of them being off would be enough.
  const std::vector<Case> cases{
      {"editor_snapping", false, [&] { return settings().editorSnapping; }},
      {"editor_skimming", true, [&] { return settings().editorSkimming; }},
      {"editor_linkage", false, [&] { return controller.linkage(); }},
      {"editor_main_magnet", false, [&] { return controller.mainMagnet(); }},
      {"editor_linkage", true, [&] { return controller.linkage() && settings().editorLinkage; }},
  };
  for (const auto& c : cases) {
    state->setEditorToggle(c.key, c.on);
    EXPECT_TRUE(waitFor([&] { return c.shown() == c.on; })) << c.key << " " << c.on;
  }
  // Switches are settings and not edits, so none of the five may leave an undo step.
  EXPECT_EQ(controller.undoCount(), 0u);
}

TEST_F(EditorState, MagnetOnClosesEveryGapInOneUndoableStep) {
  ReelComposition composition;
  composition.gaps =
      SharedMap<std::string, int64_t>(std::map<std::string, int64_t>{{"r1-s1", 800}});
  addReel("r1", "reel", {{"a1", 0, 2000}, {"a2", 0, 2000}}, composition);
  auto state = open("r1");
  TimelineController& controller = *state->controller();
  // Switched off first, so that switching on is a real change with the 800 ms gap still in place.
  state->setEditorToggle("editor_main_magnet", false);
  ASSERT_TRUE(waitFor([&] { return !controller.mainMagnet(); }));
  state->setEditorToggle("editor_main_magnet", true);
  ASSERT_TRUE(waitFor([&] { return controller.composition().gaps.empty(); }));
  EXPECT_EQ(controller.undoCount(), 1u);
  controller.undo();
  EXPECT_EQ(controller.composition().gaps.size(), 1u);
  // Without gaps switching it on commits nothing.
  state->setEditorToggle("editor_main_magnet", false);
  ASSERT_TRUE(waitFor([&] { return !controller.mainMagnet(); }));
  // Redo removes the gap again and brings the undo count back to 1. If switching the magnet on
  // committed an empty change, the count would be 2.
  controller.redo();
  state->setEditorToggle("editor_main_magnet", true);
  ASSERT_TRUE(waitFor([&] { return controller.mainMagnet(); }));
  EXPECT_EQ(controller.undoCount(), 1u);
}

TEST_F(EditorState, SkimmingOffReturnsThePreviewToThePlayhead) {
  addReel("r1", "reel", {{"a1", 0, 4000}});
  auto state = open("r1");
  state->seekPreview(1000, false);
  state->skimTo(2500);
  // While skimming, the shown time is the skimmed 2500 and the playhead stays at 1000. Ending the
  // skim makes the shown time fall back to the playhead.
  EXPECT_EQ(state->shownTimeMs(), 2500);
  EXPECT_EQ(state->playheadMs(), 1000);
  state->setEditorToggle("editor_skimming", false);
  EXPECT_EQ(state->skimMs(), std::nullopt);
  EXPECT_EQ(state->shownTimeMs(), 1000);
  // The shown time changes at once, but the player reaches 1000 through a seek that has to be
  // awaited.
  EXPECT_TRUE(waitFor([&] {
    return state->previewPlayer().positionMs().state() == 1000 && !state->playback().seekPending();
  }));
}

// ---- closing

TEST_F(EditorState, MediaRemovedWhileEditingGoesOnlyWhenUnusedAndSaved) {
  struct Case {
    const char* name;
    bool undo;
    bool failSave;
    bool deleted;
  };
  // The failing save must stay last: its trigger remains in the database that all the cases share,
  // and would break the saves of any case after it.
  const std::vector<Case> cases{
      {"undone: the clip uses it again", true, false, false},
      {"removed and saved", false, false, true},
      {"the save fails", false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives "r-u", "r-" and "r-f", with media "m-r-u", "m-r-" and "m-r-f", so the cases do not
    // meet in the database.
    const std::string reelId = std::string("r-") + (c.undo ? "u" : "") + (c.failSave ? "f" : "");
    const std::string assetId = "m-" + reelId;
    addAsset(assetId);
    ReelComposition composition;
    AudioClip clip;
    clip.id = "music";
    clip.path = testing::assetPath(assetId);
    clip.duration = 1000;
    composition.audioClips = {clip};
    addReel(reelId, "reel", {{"a1", 0, 2000}}, composition);
    auto state = open(reelId);
    TimelineController& controller = *state->controller();
    // What the library does when media in use is deleted: the clips go at
    // once, the media when the editor closes.
    controller.pendingMediaRemovals()[assetId] = clip.path;
    ReelComposition without = controller.composition();
    without.audioClips = {};
    controller.commit(std::move(without));
    // Undo puts the clip back while the removal is still noted, so closing has to look at the
    // reel's current use and not only at the note.
    if (c.undo) controller.undo();
    // Writes are broken after the commit and before the close, so the save that closing needs is
    // the one that fails.
    if (c.failSave) failReelWrites();
    // Closing saves the reel and then decides about the media. A failed save leaves a stored reel
    // that still names the clip, so its media has to stay.
    state.reset();
    if (c.deleted) {
      EXPECT_TRUE(waitFor([&] { return !assetExists(assetId); }));
      EXPECT_TRUE(storedComposition(reelId).audioClips.empty());
    } else {
      // Media that is kept gives no event to wait for, so a deletion gets 300 ms to show itself.
      pump(300);
      EXPECT_TRUE(assetExists(assetId));
    }
  }
}

TEST_F(EditorState, AnEditLeftUnsavedAtCloseIsInTheReopenedDatabase) {
  addReel("r1", "reel", {{"a1", 0, 2000}, {"a2", 0, 2000}});
  auto state = open("r1");
  commitGap(*state->controller(), "r1-s1");
  // Makes sure the edit is still unsaved; had it been written already, the test would say nothing
  // about closing.
  ASSERT_TRUE(state->controller()->isSaveScheduled());
  state.reset();
  // The container was given the database too, so both have to let go of it before the file is
  // opened again. The gap read below then comes from the file and not from memory.
  container_->read(jobQueueProvider)->dispose();
  container_.reset();
  db_.reset();
  db_ = AppDatabase::open(dir_ / "t.sqlite");
  EXPECT_EQ(storedComposition("r1").gaps.entries(),
            (std::map<std::string, int64_t>{{"r1-s1", 700}}));
}

// ---- the screen's buttons

TEST_F(EditorState, BackSavesThenGoesToThePageOfTheReelsKind) {
  // The fixture's open passes "/projects/p1" and "/reel/" plus the reel's id as routes, so the
  // reel of kind "reel", with id "r-reel", leads to "/reel/r-reel".
  const std::vector<std::pair<const char*, const char*>> cases{{"video", "/projects/p1"},
                                                               {"reel", "/reel/r-reel"}};
  for (const auto& [kind, page] : cases) {
    const std::string reelId = std::string("r-") + kind;
    addReel(reelId, kind, {{"a1", 0, 2000}, {"a2", 0, 2000}});
    auto state = open(reelId);
    // The recorded calls outlive a turn of the loop, so the page of the previous kind is cleared.
    recorded_.navigations.clear();
    commitGap(*state->controller(), reelId + "-s1");
    state->leaveEditor();
    ASSERT_TRUE(waitFor([&] { return !recorded_.navigations.empty(); })) << kind;
    EXPECT_EQ(recorded_.navigations, std::vector<std::string>{page});
    // Read right after the navigation without another wait, so it fails if the page changes before
    // the save is done.
    EXPECT_EQ(storedComposition(reelId).gaps.size(), 1u) << kind;
  }
}

TEST_F(EditorState, ExportAndRenderWorkOnTheSavedReel) {
  addReel("r1", "reel", {{"a1", 0, 2000}, {"a2", 0, 2000}});
  auto state = open("r1");
  commitGap(*state->controller(), "r1-s1");
  state->openExport();
  ASSERT_TRUE(waitFor([&] { return !recorded_.exports.empty(); }));
  EXPECT_EQ(recorded_.exports.front().id, "r1");
  // The dialog has been asked for by now, so the gap must already be stored, or the export would
  // work on an older reel.
  EXPECT_EQ(storedComposition("r1").gaps.size(), 1u);

  // Set before openRender, because the fixture answers the question inside the call that asks it.
  // Without options the answer would be nullopt.
  recorded_.renderAnswer = RenderOptions{};
  state->openRender();
  ASSERT_TRUE(waitFor([&] { return !recorded_.renderAsks.empty(); }));
  const auto jobs = container().read(jobQueueProvider)->jobsOf("r1");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs.front().kind, JobKind::render);
}

TEST_F(EditorState, AFailedSaveShowsItsMessageAndGoesNowhere) {
  addReel("r1", "video", {{"a1", 0, 2000}, {"a2", 0, 2000}});
  auto state = open("r1");
  // The trigger stays for the rest of the test, so the saves of all three actions fail.
  failReelWrites();
  // With an answer ready, a render that wrongly went on would reach the recorded questions and be
  // caught at the end.
  recorded_.renderAnswer = RenderOptions{};
  const std::vector<std::pair<const char*, std::function<void()>>> actions{
      {"back", [&] { state->leaveEditor(); }},
      {"export", [&] { state->openExport(); }},
      {"render", [&] { state->openRender(); }},
  };
  for (const auto& [name, act] : actions) {
    recorded_.messages.clear();
    commitGap(*state->controller(), "r1-s1");
    act();
    ASSERT_TRUE(waitFor([&] { return !recorded_.messages.empty(); })) << name;
    // The second value is the error flag, so the message must be shown as an error and not as a
    // plain notice.
    EXPECT_TRUE(recorded_.messages.front().second) << name;
    // Leaves time for a page or dialog that wrongly follows the message; the lists are checked
    // once after all three actions.
    pump(50);
  }
  EXPECT_TRUE(recorded_.navigations.empty());
  EXPECT_TRUE(recorded_.exports.empty());
  EXPECT_TRUE(recorded_.renderAsks.empty());
}

// ---- playback and insertion

TEST_F(EditorState, PlayFromTheEndStartsAgainAtTheStart) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto state = open("r1");
  // 20 ms before the end of the 2000 ms reel, which already has to count as the end for starting
  // again.
  state->seekPreview(1980, false);
  ASSERT_TRUE(waitFor([&] { return !state->playback().seekPending(); }));
  state->togglePlay();
  ASSERT_TRUE(waitFor([&] { return state->previewPlayer().isPlaying().state(); }));
  // Playing on from 1980 could not give a value below 1000, so this shows the jump to the start.
  EXPECT_LT(state->playheadMs(), 1000);
  state->togglePlay();
  EXPECT_TRUE(waitFor([&] { return !state->previewPlayer().isPlaying().state(); }));
}

// A segment with a voice effect is heard through the file the voice cache
// makes for it: the cache's news brings the layers to that file.
TEST_F(EditorState, AVoiceEffectedSegmentPlaysItsProcessedFileOnceReady) {
  // A real file, because the voice effect is computed from its sound. The players are still fakes
  // and only note what they are told to open.
  const auto source = testing::makeTestClip(dir_.path());
  addAsset("v", 600, source.string());
  SegmentSettings deep;
  deep.voiceEffect = {VoicePreset::deep, 0.5};
  ReelComposition comp;
  comp.settingsBySegment = std::map<std::string, SegmentSettings>{{"r1-s0", deep}};
  addReel("r1", "reel", {{"v", 0, 600}}, comp);
  auto state = open("r1");
  const auto opensProcessedFile = [this] {
    // A line counts only when it is an open and names a .flac file, so opening the source first
    // does not end the wait.
    for (const auto& line : media_.journal) {
      if (line.find(": open ") != std::string::npos && line.find(".flac") != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  // Processing the sound takes real time, so the limit is well above the usual 5 seconds.
  ASSERT_TRUE(waitFor(opensProcessedFile, 20000));
  std::size_t files = 0;
  // One .flac file means that the segment was processed once and that no file of another type was
  // left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "cache" / "voice")) {
    EXPECT_EQ(entry.path().extension(), ".flac");
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(EditorState, ATransitionWithoutTwoClipsIsRefusedWithItsNotice) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto state = open("r1");
  state->addLibraryItem(TransitionDropItem{TransitionType::fadeBlack});
  // Checked without a wait: the refusal has to be reported within the call.
  ASSERT_EQ(recorded_.messages.size(), 1u);
  EXPECT_EQ(recorded_.messages.front().first, currentTexts().transitionNeedsTwoClips());
  EXPECT_EQ(state->controller()->undoCount(), 0u);

  // An item inserted becomes the selection; an empty reel takes a drop at 0.
  addReel("empty", "reel", {});
  // The first state stays open beside this one; both use the same container and recorded UI.
  auto empty = open("empty");
  AssetDropItem asset{"a2", "Source a2", testing::assetPath("a2"), 10'000, 1080, true};
  empty->seekPreview(0, false);
  empty->dropOnEmptyReel(asset);
  TimelineController& controller = *empty->controller();
  ASSERT_EQ(controller.reel().segments.size(), 1u);
  EXPECT_EQ(controller.reel().segments.front().assetId, "a2");
  ASSERT_TRUE(controller.primarySelection().has_value());
  EXPECT_EQ(controller.primarySelection()->id, controller.reel().segments.front().id);
}

// ---- the host of imports, the tool

TEST_F(EditorState, AnImportReachesTheEditorOnlyWhileItIsShown) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto state = open("r1");
  // The calls go through the interface that imports use, while the results are read from the state
  // behind it.
  EditorImportHost& host = *state;
  int assetsTold = 0;
  int transcriptsTold = 0;
  auto assetsSub = state->onAssets([&] { ++assetsTold; });
  auto transcriptsSub = state->onTranscripts([&] { ++transcriptsTold; });

  MediaAsset merged{.id = "m1", .projectId = "p1", .title = "Merged", .durationMs = 3000};
  merged.localPath = testing::assetPath("a2");
  host.addHostAsset(merged);
  // Listeners are told inside the call, so the count is right without running the main loop.
  EXPECT_EQ(assetsTold, 1);
  EXPECT_TRUE(state->assetsById().contains("m1"));
  EXPECT_TRUE(state->assetsById().contains("a1"));

  Transcript transcript;
  transcript.segments = {TranscriptSegment::fromText(0, 1500, "merged words")};
  host.addHostTranscript("m1", std::make_shared<const Transcript>(transcript));
  EXPECT_EQ(transcriptsTold, 1);
  EXPECT_TRUE(state->transcriptsByAsset().contains("m1"));
  // The controller keeps its own view of the transcripts, and it has to get the new one as well as
  // the state.
  EXPECT_TRUE(host.hostController()->transcripts().contains("m1"));

  // 2000 ms is the end of the only segment, so the inserted item becomes the last one.
  host.insertHostItem(AssetDropItem{"m1", "Merged", merged.localPath, 3000, 1080, true}, 2000,
                      "__main__");
  TimelineController& controller = *host.hostController();
  ASSERT_EQ(controller.reel().segments.size(), 2u);
  EXPECT_EQ(controller.reel().segments.back().assetId, "m1");
  host.showHostMessage("imported", false);
  ASSERT_EQ(recorded_.messages.size(), 1u);

  // A merged source and its transcript come in one change: the listeners
  // of either find both.
  bool bothThere = false;
  // Looks at the moment of the notice and not afterwards. If the source were announced before its
  // transcript was in place, the flag would stay false.
  auto seeBoth = state->onAssets([&] {
    bothThere = state->transcriptsByAsset().contains("m3") &&
                host.hostController()->transcripts().contains("m3");
  });
  host.addHostSource(MediaAsset{.id = "m3", .projectId = "p1", .durationMs = 3000},
                     std::make_shared<const Transcript>(transcript));
  EXPECT_TRUE(bothThere);
  EXPECT_TRUE(state->assetsById().contains("m3"));
  // One notice each from the separate calls and one each from the joint one, which makes two and
  // two.
  EXPECT_EQ(std::pair(assetsTold, transcriptsTold), std::pair(2, 2));

  // Once the editor is gone, late steps of an import change nothing.
  state->close();
  EXPECT_FALSE(host.hostShown());
  // A null controller is how a late step can tell that there is no reel to edit any more.
  EXPECT_EQ(host.hostController(), nullptr);
  host.addHostAsset(MediaAsset{.id = "m2", .projectId = "p1"});
  host.addHostTranscript("a1", std::make_shared<const Transcript>(transcript));
  host.addHostSource(MediaAsset{.id = "m4", .projectId = "p1"}, nullptr);
  host.showHostMessage("late", true);
  EXPECT_FALSE(state->assetsById().contains("m2"));
  EXPECT_FALSE(state->assetsById().contains("m4"));
  EXPECT_EQ(std::pair(assetsTold, transcriptsTold), std::pair(2, 2));
  EXPECT_EQ(recorded_.messages.size(), 1u);
}

// The cues are kept across commits that move no segment and leave the
// captions alone, and follow every other change.
TEST_F(EditorState, CaptionCuesFollowThePlacementsAndTheCaptions) {
  addReel("r1", "reel", {{"a1", 0, 2000}, {"a2", 0, 2000}});
  transcribe("a1", "one two three four");
  transcribe("a2", "five six seven eight");
  auto state = open("r1");
  ASSERT_EQ(state->page(), EditorPage::editor);
  TimelineController& controller = *state->controller();
  ASSERT_TRUE(waitFor([&] { return state->transcriptsByAsset().size() == 2; }));
  const std::string second = controller.reel().segments[1].id;

  struct Case {
    const char* name;
    std::function<void()> edit;
  };
  // The cases build on each other, so their order matters: each edit is made to the reel as the
  // previous one left it.
  const std::vector<Case> cases = {
      {"a text overlay added",
       [&] {
         ReelComposition next = controller.composition();
         TextOverlay text;
         text.id = "t1";
         text.text = "title";
         text.end = 1000;
         next.texts = SharedList<TextOverlay>({text});
         controller.commit(std::move(next));
       }},
      {"a gap before the second segment", [&] { commitGap(controller, second); }},
      {"the second segment faster",
       [&] {
         SegmentSettings faster = controller.composition().segmentSettings(second);
         // At double speed the 2000 ms segment takes 1000. With the 700 ms gap it runs from 2700
         // to 3700 instead of 4700, so its cues have to move.
         faster.speed = 2;
         controller.updateSegmentSettings(second, faster);
       }},
      {"lines stored and one edited",
       [&] {
         ReelComposition next = controller.composition();
         CaptionLine line;
         line.id = "l1";
         line.start = 100;
         line.end = 900;
         line.words =
             SharedList<CaptionWord>({CaptionWord{.text = "typed", .start = 0, .end = 800}});
         next.captions.lines = SharedList<CaptionLine>({line});
         // Passes a copy, because next is changed and committed once more below; the second commit
         // can move it.
         controller.commit(next);
         line.words =
             SharedList<CaptionWord>({CaptionWord{.text = "retyped", .start = 0, .end = 800}});
         next.captions.lines = SharedList<CaptionLine>({line});
         controller.commit(std::move(next));
       }},
      {"the second segment slower under lines of their own times",
       [&] {
         SegmentSettings slower = controller.composition().segmentSettings(second);
         // Half speed stretches the segment to 4000 ms, but the stored line has times of its own,
         // so the cues should come out as before.
         slower.speed = 0.5;
         controller.updateSegmentSettings(second, slower);
       }},
      {"undone", [&] { controller.undo(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.edit();
    // Built anew from the same layout, captions and transcripts, so any difference means that the
    // state kept cues it should have replaced.
    const auto fresh =
        buildCaptionCues(controller.effectiveLayout(), controller.effectiveComposition().captions,
                         state->transcriptsByAsset());
    const auto& shown = state->captionCuesFor(controller.effectiveLayoutShared());
    // Keeps two empty results from passing as equal.
    EXPECT_FALSE(shown.first.empty());
    EXPECT_EQ(shown, fresh);
  }
}

// The layer lists the opening made off the main loop serve the first plans:
// the first listing of the sources, equal to what the opening read,
// replaces nothing; a changed source replaces the map and so the lists.
TEST_F(EditorState, TheOpeningsLayerListsStayUntilAListedSourceChanges) {
  addReel("r1", "reel", {{"a1", 0, 2000}, {"a2", 0, 2000}});
  auto state = open("r1");
  ASSERT_EQ(state->page(), EditorPage::editor);
  const EditorPlaybackState& playback = state->playback();
  // These copies keep the old objects alive, so a replacement cannot land at the same address and
  // the pointer comparisons below can be relied on.
  const auto lists = playback.layerLists;
  const auto assets = playback.assets;
  ASSERT_TRUE(lists);
  // The editor listened first: it has each listing when this listener has.
  int listings = 0;
  const Subscription listened = container()
                                    .read(projectAssetsProvider("p1"))
                                    ->listen([&](const Result<std::vector<MediaAsset>>& listed) {
                                      // Only a listing that succeeded counts; an error would prove
                                      // nothing about what the editor kept.
                                      listings += listed.ok() ? 1 : 0;
                                    });
  ASSERT_TRUE(waitFor([&] { return listings > 0; }));
  EXPECT_EQ(playback.assets.get(), assets.get());
  // Planning is the step that would make new lists, so it has to run before the pointers are
  // compared.
  ASSERT_TRUE(planPreviewLayers(playback));
  EXPECT_EQ(playback.layerLists.get(), lists.get());

  // Only the title changes, which no layer needs, yet that is enough to replace the map of
  // sources.
  container()
      .read(projectRepositoryProvider)
      ->updateAsset("a2", MediaAssetsCompanion().set(&MediaAsset::title, std::string("Renamed")))
      .get();
  ASSERT_TRUE(waitFor([&] { return playback.assets->at("a2").title == "Renamed"; }));
  // The new map alone does not change the lists; the next planning notices it and builds them
  // again.
  ASSERT_TRUE(planPreviewLayers(playback));
  EXPECT_NE(playback.layerLists.get(), lists.get());
}

// Asked for on every playhead step, the waveforms in use take in those
// computed meanwhile and follow the reel's edits and undo.
TEST_F(EditorState, TheWaveformsInUseArriveWhenComputedAndFollowTheEdits) {
  // Real files with sound, since a waveform cannot be computed from a path that exists only by
  // name.
  addTestClip("t1", 440);
  addTestClip("t2", 880);
  addReel("r1", "reel", {{"t1", 0, 2000}});
  auto state = open("r1");
  ASSERT_EQ(state->page(), EditorPage::editor);
  TimelineController& controller = *state->controller();
  const std::string first = (dir_ / "t1.mp4").string();
  const std::string second = (dir_ / "t2.mp4").string();
  const auto inUse = [&] {
    std::vector<std::string> paths;
    for (const auto& [path, waveform] : state->waveformsInUse()) {
      // A path in use whose waveform is not there yet has an empty entry; leaving it out makes the
      // list show finished waveforms only.
      if (waveform) paths.push_back(path);
    }
    return paths;
  };
  // Each poll asks again, as a playhead step would, until the computed waveform is taken in. The
  // limit is a minute because the work takes real time.
  ASSERT_TRUE(waitFor([&] { return inUse() == std::vector<std::string>{first}; }, 60000));

  ReelComposition withClip = controller.composition();
  AudioClip clip;
  clip.id = "c1";
  clip.path = second;
  clip.duration = 2000;
  withClip.audioClips = SharedList<AudioClip>({clip});
  controller.commit(std::move(withClip));
  EXPECT_TRUE(waitFor([&] { return inUse() == std::vector<std::string>{first, second}; }, 60000));
  controller.undo();
  // No wait here: the first call after the undo must already leave out the second file.
  EXPECT_EQ(inUse(), std::vector<std::string>{first});

  // A split keeps the media in use; a segment of another source adds its
  // waveform although no overlay or sound clip changed.
  const Reel& reel = controller.reel();
  // Copied, because reel only refers to the controller's current reel and head and tail are both
  // made from this segment.
  const ReelSegment whole = reel.segments[0];
  ReelSegment head = whole;
  head.endMs = 1000;
  ReelSegment tail = whole;
  tail.id = "tail";
  tail.startMs = 1000;
  // The cut at 1000 ms leaves two segments of the same source, so the file must be listed once and
  // not twice.
  controller.commitReel(reel.withSegments({head, tail}));
  EXPECT_EQ(inUse(), std::vector<std::string>{first});
  // Brings in the second file through a segment this time, where the commit above used a sound
  // clip.
  ReelSegment other{.id = "other", .assetId = "t2", .startMs = 0, .endMs = 1000};
  controller.commitReel(controller.reel().withSegments({head, tail, other}));
  EXPECT_TRUE(waitFor([&] { return inUse() == std::vector<std::string>{first, second}; }, 60000));
}

TEST_F(EditorState, TheToolIsKeptAndToldOnlyWhenItChanges) {
  addReel("r1", "reel", {{"a1", 0, 2000}});
  auto state = open("r1");
  EXPECT_EQ(state->tool(), TrimTool::select);
  int told = 0;
  auto sub = state->onTool([&] { ++told; });
  state->setTool(TrimTool::ripple);
  // Setting the same tool again must stay silent, and so must the full preview, which is not a
  // tool. That leaves one notice in all.
  state->setTool(TrimTool::ripple);
  state->setFullPreview(true);
  EXPECT_EQ(state->tool(), TrimTool::ripple);
  EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace tandrel
