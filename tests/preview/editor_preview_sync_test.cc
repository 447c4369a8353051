/*
 * Checks how the editor state and the preview player keep each other up to date: positions
 * reported by the player move the playhead and make ranges loop, while edits of the timeline
 * reload the playlist only when it really changes. Most tests load one segment into a fake
 * preview, call one sync function or attach the listener, and then advance the manual clock so
 * that the answers arrive. What happened is read from the state, from the recorded layer runs and
 * from the journal of calls that the fake players keep.
 */
#include "preview/editor_preview_sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/work_cpu.h"
#include "editor_playback_fixture.h"
#include "preview/editor_playback.h"
#include "preview/media_player.h"
#include "preview/preview_player.h"
#include "preview/preview_playlist.h"
#include "preview/preview_sources.h"
#include "support/test_support.h"
#include "timeline/editor_snapshot.h"
#include "timeline/timeline_controller.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::EditorPlaybackFixture;
using testing::FakePreview;
using testing::seg;
using testing::withSettings;

// The composition in the override is left at its default; only the range matters to these tests.
std::shared_ptr<const PreviewOverride> tryOut(int64_t startMs, int64_t endMs) {
  return std::make_shared<const PreviewOverride>(PreviewOverride{{}, startMs, endMs});
}

bool playing(const FakePreview& preview) { return preview.player->isPlaying().state(); }

// Callers pass a part such as ": open ", with the colon and the spaces, so that it matches the
// call's name after the player's number and not a piece of a file name.
long countOf(const std::vector<std::string>& journal, const std::string& part) {
  return std::count_if(journal.begin(), journal.end(), [&part](const std::string& line) {
    return line.find(part) != std::string::npos;
  });
}

// A reel of one 8 s segment of "a" in a fake preview, loaded at a time.
struct OneSegment {
  EditorPlaybackFixture f;
  FakePreview preview;

  // The seek is finished before the constructor returns, so a test starts with the file open, the
  // playhead at the given time and the first layer runs already recorded.
  explicit OneSegment(int64_t atMs, ReelComposition composition = {}, bool play = false)
      : f({seg("s", 0, 8000, SegmentType::clip, "a")}, std::move(composition)) {
    f.state.preview = preview.player.get();
    preview.finish(seekPreview(f.state, atMs, play));
  }
};

TEST(EditorPreviewSync, ATriedOutRangeLoopsUntilClearedThenReturnsPaused) {
  OneSegment r(700);
  std::vector<int64_t> seen;
  // Keeps every playhead position, since a look at the end of the run would show neither the
  // overshoot nor the jump back.
  r.f.state.onPlayhead = [&] { seen.push_back(r.f.state.playheadMs); };
  auto listening = listenToPreviewPlayer(r.f.state, *r.preview.player);

  applyPreviewOverride(r.f.state, tryOut(2000, 5000));
  // The range takes 3000 ms, so 4500 ms cover one full pass and about half of the next.
  r.preview.run(4500);
  EXPECT_TRUE(playing(r.preview));
  ASSERT_FALSE(seen.empty());
  EXPECT_LT(*std::max_element(seen.begin(), seen.end()), 5100) << "never plays on past the end";
  // The search for the restart begins at the first position at or past the end; positions near
  // 2000 from the first pass would otherwise satisfy it.
  const auto end = std::find_if(seen.begin(), seen.end(), [](int64_t t) { return t >= 5000; });
  ASSERT_NE(end, seen.end()) << "reaches the end";
  EXPECT_TRUE(std::any_of(end, seen.end(), [](int64_t t) { return t >= 2000 && t < 2100; }))
      << "and starts again at 2000";

  applyPreviewOverride(r.f.state, nullptr);
  r.preview.run(300);
  EXPECT_FALSE(playing(r.preview));
  // The time the preview stood at before the range was tried out, not a place inside the range.
  EXPECT_EQ(r.f.state.playheadMs, 700);
  EXPECT_EQ(r.f.state.activeOverride, nullptr);
}

TEST(EditorPreviewSync, AStoppedOverrideLoopsOnlyCloseToItsEnd) {
  struct Case {
    int64_t playheadMs;
    bool loops;
  };
  // With the end at 5000, being 100 ms away counts as having arrived and 200 ms away does not. A
  // playhead before the range does not loop either.
  for (const auto& c : {Case{4900, true}, Case{4800, false}, Case{5000, true}, Case{1000, false}}) {
    SCOPED_TRACE(c.playheadMs);
    OneSegment r(1000);
    // Set directly and not through applyPreviewOverride, which would seek and start playing; the
    // player here has to be stopped.
    r.f.state.activeOverride = tryOut(2000, 5000);
    r.f.state.playheadMs = c.playheadMs;
    loopPreviewOverride(r.f.state);
    // The flag is up at once and comes down when the loop's seek has ended, so a second loop
    // cannot begin in between.
    EXPECT_EQ(r.f.state.overrideLoopBusy, c.loops);
    r.preview.run(300);
    EXPECT_FALSE(r.f.state.overrideLoopBusy);
    EXPECT_EQ(playing(r.preview), c.loops);
    // No listener is attached in this test, so the playhead keeps the value the loop gave it
    // although the player runs on.
    if (c.loops) EXPECT_EQ(r.f.state.playheadMs, 2000);
  }
}

TEST(EditorPreviewSync, SpeedCurvesSetThePlayersRateBeyondFivePercent) {
  struct Case {
    double speed;
    SpeedCurve curve;
    std::optional<double> rate;  // none: kept
  };
  // Measured from the rate of 1 set below: 1.04 is only 4 percent away and sends nothing, 1.06 is
  // 6 percent away and sends one command.
  for (const auto& c : {Case{1.04, SpeedCurve::hero, std::nullopt},
                        Case{1.06, SpeedCurve::hero, 1.06}, Case{3, SpeedCurve::flashIn, 8.0}}) {
    SCOPED_TRACE(c.speed);
    OneSegment r(0,
                 withSettings({}, "s",
                              [&c](SegmentSettings& s) {
                                s.speed = c.speed;
                                s.speedCurve = c.curve;
                              }),
                 true);
    ASSERT_TRUE(playing(r.preview));
    // Loading has already set the segment's own rate; going back to 1 creates the difference that
    // the next position has to notice.
    r.f.state.currentRate = 1;
    auto& journal = r.preview.media.journal;
    // Loading may have sent rates of its own, so only what is added after this counts.
    const long rates = countOf(journal, ": rate ");
    onPreviewPosition(r.f.state);
    r.preview.run(20);
    if (c.rate) {
      EXPECT_EQ(r.preview.player->currentPlayer().state().rate, *c.rate);
      EXPECT_EQ(countOf(journal, ": rate "), rates + 1);
    } else {
      EXPECT_EQ(r.f.state.currentRate, 1);
      EXPECT_EQ(countOf(journal, ": rate "), rates);
    }
  }
}

// A paused seek and the position mapping agree: the player's place in the
// playlist maps back to the time sought.
TEST(EditorPreviewSync, PlayerPositionsMapBackToTheTimeSought) {
  testing::TempDir dir;
  const auto reversedFile = (dir / "s.rev.mp4").string();
  // Empty, because the playlist needs the copy to exist while the fake player never reads it.
  testing::writeFile(reversedFile, "");
  struct Case {
    const char* name;
    ReelComposition composition;
    int64_t timeMs;
  };
  ReelComposition gap;
  gap.gaps = SharedMap<std::string, int64_t>(std::map<std::string, int64_t>{{"s", 2000}});
  // The times cover different mappings: 3300 is 1300 into the segment after a still of 2000, 8500
  // is 500 into the hold that follows 8000, and 1500 at speed 2 stands for 3000 in the source.
  const std::vector<Case> cases = {
      {"leading still", gap, 500},
      {"after the leading still", gap, 3300},
      {"hold", withSettings({}, "s", [](SegmentSettings& s) { s.holdMs = 1000; }), 8500},
      {"reversed",
       withSettings({}, "s",
                    [&](SegmentSettings& s) {
                      s.reversed = true;
                      s.reversedPath = reversedFile;
                    }),
       1200},
      {"speed 2", withSettings({}, "s", [](SegmentSettings& s) { s.speed = 2; }), 1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorPlaybackFixture f({seg("s", 0, 8000, SegmentType::clip, "a")}, c.composition);
    FakePreview preview;
    // The fake players refuse a path without a known duration, so the reversed copy has to be
    // registered before it can be opened.
    preview.media.durationsMs[reversedFile] = 8000;
    f.state.preview = preview.player.get();
    preview.finish(seekPreview(f.state, c.timeMs, false));
    // A value no mapping returns. Without it the check would pass on the playhead the seek itself
    // had set.
    f.state.playheadMs = -1;
    onPreviewPosition(f.state);
    EXPECT_EQ(f.state.playheadMs, c.timeMs);
  }
}

TEST(EditorPreviewSync, APendingSeekHoldsMappingAndReload) {
  OneSegment r(1000);
  const auto loaded = r.f.state.lastPlaylist;
  r.f.state.pendingSeekMs = 3000;
  // An arbitrary mark that shows whether the position was mapped; the player stands at 1000.
  r.f.state.playheadMs = 42;
  onPreviewPosition(r.f.state);
  EXPECT_EQ(r.f.state.playheadMs, 42);

  r.f.controller->commit(
      withSettings(r.f.controller->composition(), "s", [](SegmentSettings& s) { s.speed = 2; }));
  // If the layout were noted as checked during the pending seek, the later call would find nothing
  // new and the edit would never be loaded.
  const auto checked = r.f.state.lastCheckedLayout;
  reloadIfLayoutChanged(r.f.state);
  EXPECT_EQ(r.f.state.lastCheckedLayout, checked) << "the check waits for the seek";
  EXPECT_EQ(r.f.state.lastPlaylist, loaded);

  r.f.state.pendingSeekMs.reset();
  // Puts the playhead back from the mark; at speed 2 the reel lasts 4000 ms, so 1000 is still
  // inside it.
  r.f.state.playheadMs = 1000;
  reloadIfLayoutChanged(r.f.state);
  r.preview.run(300);
  EXPECT_EQ(r.f.state.lastCheckedLayout, r.f.controller->effectiveLayoutShared());
  EXPECT_NE(r.f.state.lastPlaylist, loaded) << "the new speed is loaded";
}

TEST(EditorPreviewSync, AnEditThatKeepsThePlaylistDoesNotReload) {
  OneSegment r(1000);
  // Taken after the first load, so an equal count later means that no file was opened again.
  const long opens = countOf(r.preview.media.journal, ": open ");
  ReelComposition edited = r.f.controller->composition();
  TextOverlay caption;
  caption.id = "t";
  caption.text = "hi";
  caption.end = 2000;
  edited.texts = SharedList<TextOverlay>(std::vector<TextOverlay>{caption});
  r.f.controller->commit(edited);
  onTimelineChanged(r.f.state);
  r.preview.run(300);
  // The layout is noted even though nothing was reloaded, which saves comparing the playlists
  // again until the next edit.
  EXPECT_EQ(r.f.state.lastCheckedLayout, r.f.controller->effectiveLayoutShared());
  EXPECT_EQ(countOf(r.preview.media.journal, ": open "), opens);
  EXPECT_EQ(countOf(r.preview.media.journal, ": seek "), 1) << "only the first load's seek";
}

// An edit of OneSegment's reel, and whether it changes the playlist.
struct EditCase {
  const char* name;
  // Takes the current composition, so that the edit builds on what the controller holds when it is
  // committed.
  std::function<ReelComposition(const ReelComposition&)> edit;
  bool reloads;
};

// A new speed (a reload) and a text added (none).
std::vector<EditCase> editsWithAndWithoutReload() {
  return {
      {"speed (reload)",
       [](const ReelComposition& c) {
         return withSettings(c, "s", [](SegmentSettings& s) { s.speed = 2; });
       },
       true},
      {"text added",
       [](const ReelComposition& c) {
         ReelComposition edited = c;
         TextOverlay caption;
         caption.id = "t";
         caption.end = 2000;
         edited.texts = SharedList<TextOverlay>(std::vector<TextOverlay>{caption});
         return edited;
       },
       false},
  };
}

// Each change of the reel starts one run of each layer set, whether or not
// it reloads the playlist.
TEST(EditorPreviewSync, AnEditSyncsTheLayersOnce) {
  const std::vector<EditCase> cases = editsWithAndWithoutReload();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OneSegment r(1000);
    const auto loaded = r.f.state.lastPlaylist;
    // The loading seek has already run the layers, so the counts are compared with these and not
    // with zero.
    const size_t videoRuns = r.f.videoRuns.size();
    const size_t audioRuns = r.f.audioRuns.size();
    r.f.controller->commit(c.edit(r.f.controller->composition()));
    onTimelineChanged(r.f.state);
    r.preview.run(300);
    EXPECT_EQ(r.f.state.lastPlaylist != loaded, c.reloads);
    // A reload seeks as well, and a seek syncs the layers; together with the edit's own sync this
    // still has to be a single run.
    EXPECT_EQ(r.f.videoRuns.size(), videoRuns + 1);
    ASSERT_EQ(r.f.audioRuns.size(), audioRuns + 1);
    EXPECT_EQ(r.f.audioRuns.back().timeMs, 1000);
  }
}

// A reload's main-thread work counts to the preview player (benches read
// it apart from the edit's own), in the call and in what the player's
// answers resume later; the layers' sync, which every edit starts, and the
// look at an edit that keeps the playlist do not.
TEST(EditorPreviewSync, AReloadCountsAsThePreviewPlayersWork) {
  const std::vector<EditCase> cases = editsWithAndWithoutReload();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OneSegment r(1000);
    std::vector<WorkKind> layerKinds;
    // Replaces the fixture's recorder for the video layers: what counts here is the kind of work
    // current during the call, not the request.
    r.f.state.layerSyncs.video = [&layerKinds](VideoLayerRequest) {
      layerKinds.push_back(currentWorkKind());
    };
    // The fakes add to the journal and to callKinds together, so the journal's size is also the
    // index of the first kind that belongs to this edit.
    const size_t calls = r.preview.media.journal.size();
    countWorkCpu(true);
    // The total only grows while counting is on, so the edit's share is the difference from this
    // value.
    const double before = workCpuMs(WorkKind::previewPlayer);
    r.f.controller->commit(c.edit(r.f.controller->composition()));
    onTimelineChanged(r.f.state);
    r.preview.run(300);
    const double spent = workCpuMs(WorkKind::previewPlayer) - before;
    countWorkCpu(false);
    EXPECT_EQ(layerKinds, std::vector<WorkKind>{WorkKind::other});
    const std::vector<WorkKind> callKinds(r.preview.media.callKinds.begin() + long(calls),
                                          r.preview.media.callKinds.end());
    if (c.reloads) {
      // The open, and the seek and pause made after its answer.
      EXPECT_GE(callKinds.size(), 2u);
      // Compares with a list of the same length filled with one kind, so a single call made under
      // another kind fails the test.
      EXPECT_EQ(callKinds, std::vector<WorkKind>(callKinds.size(), WorkKind::previewPlayer));
      EXPECT_GT(spent, 0);
    } else {
      EXPECT_TRUE(callKinds.empty());
      EXPECT_NEAR(spent, 0, 1e-9);
    }
  }
}

TEST(EditorPreviewSync, TheMarkedRangeLoopsOnlyWithTheOption) {
  OneSegment r(0, {}, true);
  auto listening = listenToPreviewPlayer(r.f.state, *r.preview.player);
  r.f.controller->setMarks(1000, 3000);
  // From 0 this ends near 3200, past the end mark at 3000.
  r.preview.run(3200);
  EXPECT_GT(r.f.state.playheadMs, 3000) << "with the option off playback runs past the range";
  EXPECT_FALSE(r.f.state.markedLoopBusy);

  // Turning it on outside the range goes to its start; playback then loops.
  setLoopMarkedRange(r.f.state, true);
  r.preview.run(200);
  // The jump goes to 1000 and the 200 ms since then play on from there; the upper limit leaves 100
  // ms to spare.
  EXPECT_GE(r.f.state.playheadMs, 1000);
  EXPECT_LT(r.f.state.playheadMs, 1300);
  std::vector<int64_t> seen;
  // Attached only after the jump, since the positions beyond 3000 from the first run would break
  // the upper limit below.
  r.f.state.onPlayhead = [&] { seen.push_back(r.f.state.playheadMs); };
  // From about 1200 the end mark comes after 1800 ms, so the remaining 1200 ms have to be played
  // in a second pass.
  r.preview.run(3000);
  ASSERT_FALSE(seen.empty());
  EXPECT_LT(*std::max_element(seen.begin(), seen.end()), 3100);
  EXPECT_TRUE(playing(r.preview));

  // Inside the range turning it on does not move the playhead.
  setLoopMarkedRange(r.f.state, false);
  r.f.state.playheadMs = 2000;
  setLoopMarkedRange(r.f.state, true);
  // Read without advancing the clock, so a seek that had been started would still show as pending
  // or in flight.
  EXPECT_FALSE(r.f.state.pendingSeekMs.has_value());
  EXPECT_EQ(*r.f.state.seeksInFlight, 0);
}

TEST(EditorPreviewSync, PlaylistsAreEqualEntryByEntry) {
  EditorPlaybackFixture f(
      {seg("s1", 0, 3000, SegmentType::clip, "a"), seg("s2", 0, 2000, SegmentType::clip, "b")});
  const auto list = buildPreviewPlaylist(f.state);
  EXPECT_TRUE(playlistsEqual(list, &list));
  // A null list stands for nothing loaded yet and differs from any list, so the first load is not
  // skipped.
  EXPECT_FALSE(playlistsEqual(list, nullptr));
  // Equal in every entry it has, so only the comparison of lengths can tell it apart.
  const std::vector<PlaybackEntry> shorter(list.begin(), list.end() - 1);
  EXPECT_FALSE(playlistsEqual(list, &shorter));
  auto faster = list;
  // The change is in the last entry, which shows that the comparison does not stop after the
  // first.
  faster[1].rate = 2;
  EXPECT_FALSE(playlistsEqual(list, &faster));
}

TEST(EditorPreviewSync, SourceResolvers) {
  testing::TempDir dir;
  const auto proxy = (dir / "proxy.mp4").string();
  testing::writeFile(proxy, "");
  MediaAsset asset = testing::assetOf("x", "/m/x.mp4");
  asset.proxyPath = proxy;
  const MediaAssets assets{{"x", asset}};
  VideoClip clip;
  clip.path = "/m/own.mp4";
  clip.assetId = "x";
  // The clip has its own path too, and the asset's proxy comes before it while the file exists.
  EXPECT_EQ(overlayPlayPath(assets, clip), proxy);
  std::filesystem::remove(proxy);
  EXPECT_EQ(overlayPlayPath(assets, clip), "/m/own.mp4") << "a deleted proxy is not played";
  clip.assetId = "unknown";
  EXPECT_EQ(overlayPlayPath(assets, clip), "/m/own.mp4");

  EXPECT_EQ(lookupAssetPath(assets, "x"), "/m/x.mp4");
  // An unknown id gives no value here, while the path for a transition layer turns the same case
  // into an empty string.
  EXPECT_EQ(lookupAssetPath(assets, "y"), std::nullopt);
  EXPECT_EQ(transitionLayerPath(assets, "y"), "");

  AudioClip voice;
  voice.id = "voice:s1";
  EXPECT_TRUE(isVoiceClipOf(voice, "s1"));
  // The whole segment id has to match: "s" is only the beginning of "s1".
  EXPECT_FALSE(isVoiceClipOf(voice, "s"));
  // The role alone decides whether a clip is music; the id still names a voice.
  voice.role = AudioRole::music;
  EXPECT_TRUE(isMusicClip(voice));
  voice.role = AudioRole::voiceOver;
  EXPECT_FALSE(isMusicClip(voice));
}

}  // namespace
}  // namespace tandrel
