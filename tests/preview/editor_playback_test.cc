/*
 * Checks how a timeline becomes a list of playback entries, how a time on it becomes a place in
 * that list, and what seeking and stopping do to the editor's state. The playlist tests compare
 * plain values from the fixture's state and need no player. The playback tests connect the state
 * to a fake preview whose manual clock moves only when the test advances it, so the outcome does
 * not depend on real time.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/logging.h"
#include "editor_playback_fixture.h"
#include "fake_media_player.h"
#include "preview/editor_playback.h"
#include "preview/preview_player.h"
#include "preview/preview_playlist.h"
#include "support/test_support.h"
#include "task_outcome.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::EditorPlaybackFixture;
using testing::FakePreview;
using testing::seg;
using testing::withSettings;

const std::string kA = "/m/a.mp4";
const std::string kB = "/m/b.mp4";

// The gap lies before the segment with this id. Any gaps already in the composition are replaced,
// not added to.
ReelComposition withGap(ReelComposition comp, const std::string& id, int64_t gapMs) {
  comp.gaps = SharedMap<std::string, int64_t>(std::map<std::string, int64_t>{{id, gapMs}});
  return comp;
}

VideoClip overlayUntil(int64_t endMs) {
  VideoClip clip;
  clip.id = "v";
  clip.path = "/m/v.mp4";
  clip.duration = endMs;
  return clip;
}

// A seek and where it lands.
struct SeekCase {
  // The time on the timeline, with gaps, holds and overlays counted in.
  int64_t timeMs;
  std::size_t entry;
  // Counted from the entry's own start, not from the start of the file: 300 in an entry that
  // begins at 1000 means 1300 in the source.
  int64_t seekOffsetMs;
  // How far the seek reaches into the still time that follows the entry's moving part; 0 while the
  // segment itself plays.
  int64_t tailOffsetMs;
  // Empty for an entry that is only a still, which has no speed to follow.
  std::optional<double> rate;
};

void expectSeeks(const EditorPlaybackFixture& f, const std::vector<SeekCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE("seek to " + std::to_string(c.timeMs));
    const auto plan = planPreviewSeek(f.state, c.timeMs);
    // Stops at the first time without a plan, since the checks below read through it.
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->playlist, buildPreviewPlaylist(f.state));
    EXPECT_EQ(plan->entryIndex, c.entry);
    EXPECT_EQ(plan->seekOffsetMs, c.seekOffsetMs);
    EXPECT_EQ(plan->tailOffsetMs, c.tailOffsetMs);
    EXPECT_EQ(plan->rate, c.rate);
  }
}

TEST(PreviewPlaylist, AGapBeforeTheFirstSegmentIsALeadingStillOnItsFirstFrame) {
  EditorPlaybackFixture f(
      {seg("s1", 0, 3000, SegmentType::clip, "a"), seg("s2", 1000, 2000, SegmentType::clip, "b")},
      withGap({}, "s1", 2000));
  // The still has an empty range (0 to 0) and lasts only through its tail of 2000. It uses the
  // file of s1, so the picture shown in the gap is the one the segment starts with.
  EXPECT_EQ(buildPreviewPlaylist(f.state),
            (std::vector<PlaybackEntry>{
                {kA, 0, 0, 1.0, 2000}, {kA, 0, 3000, 1.0, 0}, {kB, 1000, 2000, 1.0, 0}}));
  // The entries start at 0, 2000 and 5000, so 5300 is 300 into the third. A time exactly on a
  // border, such as 2000, belongs to the entry that starts there. A seek to 0 inside the leading
  // still lands at 1 ms, not 0.
  expectSeeks(f, {{500, 0, 0, 500, std::nullopt},
                  {0, 0, 0, 1, std::nullopt},
                  {2000, 1, 0, 0, 1.0},
                  {2500, 1, 500, 0, 1.0},
                  {5300, 2, 300, 0, 1.0}});
}

TEST(PreviewPlaylist, OverlaysAloneAreOneStillAsLongAsTheOverlays) {
  ReelComposition comp;
  comp.videos = SharedList<VideoClip>(std::vector<VideoClip>{overlayUntil(4000)});
  EditorPlaybackFixture f({}, comp);
  // With no segment there is no file to show, so the path is empty and the tail alone gives the
  // 4000 ms.
  EXPECT_EQ(buildPreviewPlaylist(f.state), (std::vector<PlaybackEntry>{{"", 0, 0, 1.0, 4000}}));
  expectSeeks(f, {{1500, 0, 0, 1500, std::nullopt}, {0, 0, 0, 1, std::nullopt}});

  EditorPlaybackFixture empty({});
  EXPECT_EQ(planPreviewSeek(empty.state, 0), std::nullopt) << "an empty timeline";
  empty.state.timeline = nullptr;
  EXPECT_TRUE(buildPreviewPlaylist(empty.state).empty());
}

TEST(PreviewPlaylist, HoldsGapsAndTrailingOverlaysAreTailsOfTheSegmentBefore) {
  ReelComposition comp = withGap({}, "s2", 1000);
  comp = withSettings(comp, "s1", [](SegmentSettings& s) { s.holdMs = 500; });
  // s1 plays 0..3000 and holds to 3500; s2 plays 4500..5500; overlays to 7000.
  comp.videos = SharedList<VideoClip>(std::vector<VideoClip>{overlayUntil(7000)});
  EditorPlaybackFixture f(
      {seg("s1", 0, 3000, SegmentType::clip, "a"), seg("s2", 0, 1000, SegmentType::clip, "b")},
      comp);
  // Each tail adds up what follows the segment: for s1 a hold of 500 and the gap of 1000 make
  // 1500, and for s2 the overlays run from 5500 to 7000, again 1500.
  EXPECT_EQ(buildPreviewPlaylist(f.state),
            (std::vector<PlaybackEntry>{{kA, 0, 3000, 1.0, 1500}, {kB, 0, 1000, 1.0, 1500}}));
  expectSeeks(f, {{3200, 0, 3000, 200, 1.0},   // in the hold: at the out point
                  {4000, 0, 3000, 1000, 1.0},  // in the gap after it
                  {4600, 1, 100, 0, 1.0},
                  {6000, 1, 1000, 500, 1.0}});  // past the main sequence
}

TEST(PreviewPlaylist, InsideATransitionTheOutgoingSegmentIsLoaded) {
  const auto comp = withSettings({}, "s2", [](SegmentSettings& s) {
    s.transition = TransitionType::fade;
    s.transitionMs = 400;
  });
  EditorPlaybackFixture f(
      {seg("s1", 0, 3000, SegmentType::clip, "a"), seg("s2", 1000, 3000, SegmentType::clip, "b")},
      comp);
  // s2 starts 400 ms before s1 ends; its entry starts after the overlap.
  EXPECT_EQ(buildPreviewPlaylist(f.state),
            (std::vector<PlaybackEntry>{{kA, 0, 3000, 1.0, 0}, {kB, 1400, 3000, 1.0, 0}}));
  // The overlap runs from 2600 to 3000. At 2800 the entry of s1 is still the one loaded, and 3000
  // is the start of s2's entry, which is 1400 in its source because the 400 ms of overlap are
  // already over.
  expectSeeks(f, {{2800, 0, 2800, 0, 1.0}, {3000, 1, 0, 0, 1.0}, {3100, 1, 100, 0, 1.0}});
}

TEST(PreviewPlaylist, EntriesPlayTheReversedCopyOnlyWhenItExistsAndPreferTheProxy) {
  testing::TempDir dir;
  const std::string reversedFile = (dir.path() / "s_rev.mp4").string();
  // The file only has to exist for the entry to choose it; nothing here decodes it.
  std::ofstream(reversedFile) << "x";
  struct Case {
    std::string name;
    std::string asset;
    std::optional<std::string> reversedPath;
    PlaybackEntry expected;
  };
  const std::vector<Case> cases{
      {"forward", "a", std::nullopt, {kA, 1000, 3000, 1.0, 0}},
      {"reversed copy missing", "a", "/m/gone_rev.mp4", {kA, 1000, 3000, 1.0, 0}},
      {"reversed copy", "a", reversedFile, {reversedFile, 0, 2000, 1.0, 0}},
      {"proxy", "p", std::nullopt, {"/m/p_proxy.mp4", 1000, 3000, 1.0, 0}},
      {"unknown asset", "x", std::nullopt, {"", 1000, 3000, 1.0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto comp = withSettings({}, "s", [&](SegmentSettings& s) {
      // A path that is set but missing on disk still marks the segment as reversed, which is the
      // case that must fall back to the forward file.
      s.reversed = c.reversedPath.has_value();
      s.reversedPath = c.reversedPath;
    });
    EditorPlaybackFixture f({seg("s", 1000, 3000, SegmentType::clip, c.asset)}, comp);
    auto proxied = testing::assetOf("p", "/m/p.mp4");
    proxied.proxyPath = "/m/p_proxy.mp4";
    f.setAsset(proxied);
    EXPECT_EQ(buildPreviewPlaylist(f.state), std::vector<PlaybackEntry>{c.expected});
  }
}

TEST(PreviewPlaylist, ASpeedCurveSetsTheRateTheEditorFollows) {
  const auto comp = withSettings({}, "s", [](SegmentSettings& s) {
    s.speed = 2;
    s.speedCurve = SpeedCurve::montage;
  });
  EditorPlaybackFixture f({seg("s", 0, 4000, SegmentType::clip, "a")}, comp);
  // The montage curve starts at 1.8 times the speed.
  const double expected = 2 * 1.8;
  // The same product on both sides allows an exact comparison of doubles (3.6).
  EXPECT_EQ(buildPreviewPlaylist(f.state).at(0).rate, expected);
  testing::watch(seekPreviewTo(f.state, 0));
  EXPECT_EQ(f.state.currentRate, expected);
}

TEST(EditorPlayback, ASeekMovesThePlayheadSyncsTheLayersAndLoadsThePreview) {
  EditorPlaybackFixture f(
      {seg("s1", 0, 3000, SegmentType::clip, "a"), seg("s2", 1000, 2000, SegmentType::clip, "b")},
      withGap({}, "s1", 2000));
  FakePreview preview;
  f.state.preview = preview.player.get();
  // A leftover seek target, so that the check below shows the seek clearing it and not merely
  // leaving it empty.
  f.state.pendingSeekMs = 900;

  preview.finish(seekPreview(f.state, 5300));
  EXPECT_EQ(f.state.pendingSeekMs, std::nullopt);
  EXPECT_EQ(f.state.playheadMs, 5300);
  EXPECT_EQ(f.rebuilds, 1);
  ASSERT_EQ(f.videoRuns.size(), 1u);
  EXPECT_EQ(f.videoRuns[0].timeMs, 5300);
  ASSERT_EQ(f.audioRuns.size(), 1u);
  ASSERT_NE(preview.player->playlist(), nullptr);
  EXPECT_EQ(*preview.player->playlist(), f.state.lastPlaylist);
  EXPECT_EQ(f.state.lastPlaylist, buildPreviewPlaylist(f.state));
  // The layout is compared with the one the controller shares now; later edits are recognised by
  // it.
  EXPECT_EQ(f.state.lastPlaylistLayout, f.controller->effectiveLayoutShared());
  EXPECT_EQ(preview.player->currentEntry().state(), 2u);
  EXPECT_FALSE(preview.player->isPlaying().state()) << "a paused preview stays paused";

  // Playing on from the playing state; the playhead may stay where it is.
  preview.finish(seekPreviewTo(f.state, 500, true, true));
  EXPECT_EQ(f.state.playheadMs, 5300);
  EXPECT_EQ(f.videoRuns.back().timeMs, 5300) << "the layers follow the playhead";
  EXPECT_EQ(preview.player->currentEntry().state(), 0u);
  EXPECT_EQ(preview.player->stillPositionMs().state(), 500);
  EXPECT_TRUE(preview.player->isPlaying().state());

  // 2100 is 100 ms past the still, so the second entry comes on. No play flag is given, and the
  // player has to carry on from the state it was in.
  preview.finish(seekPreviewTo(f.state, 2100));
  EXPECT_EQ(preview.player->currentEntry().state(), 1u);
  EXPECT_TRUE(preview.player->isPlaying().state()) << "a playing preview plays on";
}

TEST(EditorPlayback, NothingIsLoadedWithoutAReelOrOnAnEmptyTimeline) {
  FakePreview preview;
  EditorPlaybackFixture empty({});
  empty.state.preview = preview.player.get();
  preview.finish(seekPreviewTo(empty.state, 100));
  EXPECT_EQ(preview.player->playlist(), nullptr);
  // The playhead has not moved to 100 either: without a plan the seek changes nothing.
  EXPECT_EQ(empty.state.playheadMs, 0);
  EXPECT_TRUE(empty.videoRuns.empty());

  EditorPlaybackFixture none({seg("s", 0, 1000, SegmentType::clip, "a")});
  // Here the segments are there but the timeline is not. The player is the one from above and is
  // still without a playlist, so the same check serves again.
  none.state.timeline = nullptr;
  none.state.preview = preview.player.get();
  preview.finish(seekPreviewTo(none.state, 100));
  EXPECT_EQ(preview.player->playlist(), nullptr);
  EXPECT_TRUE(none.audioRuns.empty());
}

TEST(EditorPlayback, StopPlaybackEndsTheShuttleAndPausesThePreview) {
  EditorPlaybackFixture f({seg("s", 0, 3000, SegmentType::clip, "a")});
  FakePreview preview;
  f.state.preview = preview.player.get();
  // The shuttle timer below is started on this clock, and stopping has to cancel it on the same
  // one.
  f.state.clock = preview.clock;
  preview.finish(seekPreviewTo(f.state, 0, true));
  ASSERT_TRUE(preview.player->isPlaying().state());
  bool fired = false;
  f.state.shuttleTimer =
      preview.clock->startTimer(std::chrono::milliseconds(50), [&] { fired = true; });
  f.state.shuttleStopwatch.start(preview.clock->now());
  f.state.shuttleRate = -2;
  // The seek above may already have asked for rebuilds, so the count from here shows what stopping
  // adds.
  const int rebuilds = f.rebuilds;

  stopPlayback(f.state);
  // Four times the timer's 50 ms, so a timer that was left running would have fired.
  preview.clock->advance(200);
  EXPECT_FALSE(fired);
  EXPECT_EQ(f.state.shuttleTimer, 0u);
  EXPECT_FALSE(f.state.shuttleStopwatch.startedAt.has_value());
  EXPECT_EQ(f.state.shuttleRate, 0);
  EXPECT_EQ(f.rebuilds, rebuilds + 1);
  EXPECT_FALSE(preview.player->isPlaying().state());

  // A screen that is gone keeps its rate and is not rebuilt; the player may
  // keep playing.
  preview.finish(preview.player->play());
  f.state.shown = false;
  f.state.shuttleRate = 2;
  stopPlayback(f.state, false);
  preview.clock->advance(50);
  EXPECT_EQ(f.state.shuttleRate, 2);
  EXPECT_EQ(f.rebuilds, rebuilds + 1);
  EXPECT_TRUE(preview.player->isPlaying().state());
}

}  // namespace
}  // namespace tandrel
