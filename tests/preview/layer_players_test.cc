/*
 * Checks how the video overlay and audio clip classes share out, steer and release media players,
 * with fakes in place of real playback. A test starts a sync, moves the manual clock until the
 * task ends, and then reads the journal of calls or the number of players made. A journal line
 * begins with the player's index, counted from 0 in the order of making. The fixture has to be
 * declared before the players under test, since the fakes keep a reference to its media until they
 * are destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/remix_plan.h"
#include "audio/voice_effect_controller.h"
#include "audio/voice_filters.h"
#include "fake_media_player.h"
#include "preview/audio_clip_players.h"
#include "preview/preview_sources.h"
#include "preview/video_layer_players.h"
#include "support/test_support.h"
#include "task_outcome.h"
#include "timeline/overlay_items.h"
#include "timeline/timed_clips.h"

namespace tandrel {
namespace {

using testing::FakeMedia;
using testing::ManualClock;

VideoClip overlay(std::string id, int64_t start, int64_t duration) {
  VideoClip clip;
  clip.id = id;
  // The path follows from the id, so an id that the fixture doesn't list gives a file that fails
  // to open.
  clip.path = "/m/" + id + ".mp4";
  clip.start = start;
  clip.duration = duration;
  return clip;
}

bool has(const std::vector<std::string>& journal, const std::string& line) {
  // Compares whole lines: "0: volume 5" is not found in "0: volume 50".
  return std::find(journal.begin(), journal.end(), line) != journal.end();
}

// A fake media world in which every file of the tests plays for 20 s.
struct Fixture {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  FakeMedia media;

  Fixture() {
    for (const char* name : {"v1", "v2", "v3", "v4", "v5", "a", "b", "voice"}) {
      media.durationsMs["/m/" + std::string(name) + ".mp4"] = 20000;
    }
  }
  // Each factory works on the same media, so indexes go on counting when a test builds a second
  // set of players.
  MediaPlayerFactory players() { return testing::fakeMediaPlayers(clock, media); }
  // Advances the clock until the task ended.
  std::shared_ptr<testing::TaskOutcome> finish(Task<void> task) {
    auto outcome = testing::watch(std::move(task));
    // A fake call ends only when the clock moves, so waiting means advancing. 2000 steps of 10 ms
    // allow 20 s of clock time; a run that hangs then fails the test instead of blocking it.
    for (int i = 0; i < 2000 && !outcome->done; ++i) clock->advance(10);
    EXPECT_TRUE(outcome->done);
    if (outcome->failure) ADD_FAILURE() << "the run failed";
    return outcome;
  }
};

Task<void> syncVideo(VideoLayerPlayers& players, const std::vector<VideoClip>& items, int64_t time,
                     bool playing, std::set<std::string> silent = {},
                     VideoLayerPlayers::PathResolver resolve = {}) {
  // With the default, empty resolver the items' own paths are opened.
  return players.sync(items, time, std::move(silent), {}, std::move(resolve), playing);
}

TEST(VideoLayerPlayers, TheFourNearestStartsGetPlayersAndTheFifthWaits) {
  Fixture f;
  VideoLayerPlayers players(f.players());
  int changes = 0;
  auto subscription = players.listen([&] { ++changes; });
  std::vector<VideoClip> items{overlay("v1", 0, 5000), overlay("v2", 100, 1000),
                               overlay("v3", 200, 5000), overlay("v4", 300, 5000),
                               overlay("v5", 400, 5000)};
  // At 350 ms the starts of v4 and v5 are 50 ms away, v3's 150, v2's 250 and v1's 350. So v1 goes
  // without, though it is first in the list and under the playhead, and v2 is served last, by
  // player 3.
  f.finish(syncVideo(players, items, 350, false));
  EXPECT_EQ(players.videoOutputFor("v1"), nullptr);
  for (const char* id : {"v2", "v3", "v4", "v5"}) EXPECT_NE(players.videoOutputFor(id), nullptr);
  // Four items became ready in this run, but listeners hear of it once.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(f.media.playersMade, 4);

  // v2 leaves its window at 100 + 1000 + 2000 ms: v1 takes its place, on
  // the player v2 left (no new engine).
  f.finish(syncVideo(players, items, 3100, false));
  EXPECT_EQ(players.videoOutputFor("v2"), nullptr);
  EXPECT_NE(players.videoOutputFor("v1"), nullptr);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(f.media.playersMade, 4);
  EXPECT_TRUE(has(f.media.journal, "3: open v1.mp4 paused")) << "v2's player";

  // Nothing new: no notification, no new players.
  f.finish(syncVideo(players, items, 3120, false));
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(f.media.playersMade, 4);
}

// A playing item left behind by a jump: its player goes quiet first, then
// opens the item now near and plays it; no engine is started for it.
TEST(VideoLayerPlayers, APlayerThatLeftPlaysTheNextItem) {
  Fixture f;
  VideoLayerPlayers players(f.players());
  const std::vector<VideoClip> items{overlay("v1", 0, 3000), overlay("v2", 9000, 3000)};
  f.finish(syncVideo(players, items, 100, true));
  ASSERT_TRUE(has(f.media.journal, "0: play"));
  // Clearing the journal makes sure that the pause and play found below belong to the jump.
  f.media.journal.clear();
  // At 9500 ms v1 ended 6500 ms ago, far beyond the 2000 ms that an item keeps its player. v2
  // began 500 ms ago, hence the seek to 500000 us.
  f.finish(syncVideo(players, items, 9500, true));
  EXPECT_EQ(players.videoOutputFor("v1"), nullptr);
  EXPECT_NE(players.videoOutputFor("v2"), nullptr);
  EXPECT_EQ(f.media.playersMade, 1);
  const auto& journal = f.media.journal;
  const auto paused = std::find(journal.begin(), journal.end(), "0: pause");
  const auto opened = std::find(journal.begin(), journal.end(), "0: open v2.mp4 paused");
  const auto played = std::find(journal.begin(), journal.end(), "0: play");
  ASSERT_NE(opened, journal.end());
  // Without a pause in the journal, paused would be the end iterator and this check would fail
  // too.
  EXPECT_LT(paused, opened) << "the player was still playing v1";
  EXPECT_LT(opened, played) << "v2 plays from its place";
  EXPECT_TRUE(has(journal, "0: seek 500000"));
}

TEST(VideoLayerPlayers, AnItemAheadOpensPausedAtItsInPointAndPlaysFromItsStart) {
  Fixture f;
  VideoLayerPlayers players(f.players());
  auto item = overlay("v1", 2000, 3000);
  item.sourceIn = 700;
  item.speed = 2;
  // The item starts in 1400 ms. It is opened ahead of time and waits at its in point, 700 ms into
  // the source, even though the playhead is moving.
  f.finish(syncVideo(players, {item}, 600, true));
  EXPECT_TRUE(has(f.media.journal, "0: open v1.mp4 paused"));
  EXPECT_TRUE(has(f.media.journal, "0: seek 700000"));
  EXPECT_FALSE(has(f.media.journal, "0: play"));
  ASSERT_NE(players.videoOutputFor("v1"), nullptr);

  f.media.journal.clear();
  f.finish(syncVideo(players, {item}, 2000, true));
  // The whole journal is compared, so order matters: rate and place are set first and play comes
  // last, which keeps the player from running at the wrong speed or from the wrong place.
  EXPECT_EQ(f.media.journal, (std::vector<std::string>{"0: rate 2", "0: seek 700000", "0: play"}));

  // Half a second in at speed 2, the player is a second into the source.
  f.media.journal.clear();
  f.finish(syncVideo(players, {item}, 2500, false));
  EXPECT_EQ(f.media.journal[0], "0: pause");
  // 500 ms into the item at speed 2 is 1000 ms of source, plus the in point of 700 ms: 1700000 us.
  EXPECT_TRUE(has(f.media.journal, "0: seek 1700000")) << "paused far from the target";

  // Past the end it pauses and stays open for 2 s.
  f.finish(syncVideo(players, {item}, 2600, true));
  f.media.journal.clear();
  // The item ends at 2000 + 3000 = 5000 ms, so this is 100 ms past its end.
  f.finish(syncVideo(players, {item}, 5100, true));
  EXPECT_TRUE(has(f.media.journal, "0: pause"));
  EXPECT_NE(players.videoOutputFor("v1"), nullptr);
}

TEST(VideoLayerPlayers, VolumesFollowTheItemsAndSilence) {
  Fixture f;
  VideoLayerPlayers players(f.players());
  auto loud = overlay("v1", 0, 5000);
  loud.volume = 0.5;
  auto quiet = overlay("v2", 0, 5000);
  quiet.volume = 0.3;
  auto silenced = overlay("v3", 0, 5000);
  // v3 has no volume set by the test; its id in the silent set is what brings it to 0.
  f.finish(syncVideo(players, {loud, quiet, silenced}, 100, false, {"v3"}));
  EXPECT_TRUE(has(f.media.journal, "0: volume 50"));
  EXPECT_TRUE(has(f.media.journal, "1: volume 30"));
  EXPECT_TRUE(has(f.media.journal, "2: volume 0"));
  // Item volumes are sent as percent and held at 100, so 1.5 gives 100 and not 150.
  loud.volume = 1.5;
  f.finish(syncVideo(players, {loud, quiet, silenced}, 110, false, {"v3"}));
  EXPECT_TRUE(has(f.media.journal, "0: volume 100"));
  EXPECT_FALSE(has(f.media.journal, "0: volume 150"));

  // Unchanged volumes are not sent again.
  f.media.journal.clear();
  f.finish(syncVideo(players, {loud, quiet, silenced}, 120, false, {"v3"}));
  for (const auto& line : f.media.journal)
    EXPECT_EQ(line.find("volume"), std::string::npos) << line;
}

TEST(VideoLayerPlayers, AChangedFileReplacesThePlayer) {
  Fixture f;
  VideoLayerPlayers players(f.players());
  std::string file = "/m/a.mp4";
  // Holds file by reference: assigning to it below changes the path that the next sync gets, while
  // the item itself stays the same.
  const auto resolve = [&file](const VideoClip&) { return file; };
  const auto item = overlay("v1", 0, 5000);
  f.finish(syncVideo(players, {item}, 0, false, {}, resolve));
  // Kept only to compare addresses. The output is part of its player and must not be used once
  // that player is replaced.
  auto* first = players.videoOutputFor("v1");
  ASSERT_NE(first, nullptr);
  file = "/m/b.mp4";
  f.finish(syncVideo(players, {item}, 0, false, {}, resolve));
  EXPECT_TRUE(has(f.media.journal, "1: open b.mp4 paused"));
  EXPECT_NE(players.videoOutputFor("v1"), first);
  // The old player is gone: it takes no more calls.
  const auto lines = f.media.journal.size();
  // A jump of one second gives the layer a reason to send calls, so one that still went to the old
  // player would show up.
  f.finish(syncVideo(players, {item}, 1000, false, {}, resolve));
  for (size_t i = lines; i < f.media.journal.size(); ++i) {
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a test for the prefix.
    EXPECT_EQ(f.media.journal[i].rfind("0:", 0), std::string::npos) << f.media.journal[i];
  }
}

TEST(VideoLayerPlayers, DisposeStopsRunsAndFreesNothingInUse) {
  Fixture f;
  // The slow open makes sure that dispose, 100 ms in, falls in the middle of it.
  f.media.openDelayMs["/m/v1.mp4"] = 500;
  VideoLayerPlayers players(f.players());
  auto running = testing::watch(syncVideo(players, {overlay("v1", 0, 5000)}, 0, false));
  // Comes in while the first run is still opening its file, so it has to wait for its turn.
  auto parked = testing::watch(syncVideo(players, {overlay("v2", 0, 5000)}, 0, false));
  f.clock->advance(100);
  players.dispose();
  // Another 1000 ms, well past the 500 ms of the slow open, so both runs have had time to end.
  for (int i = 0; i < 100; ++i) f.clock->advance(10);
  EXPECT_TRUE(running->done);
  EXPECT_FALSE(running->failure) << "a run cut short by dispose ends quietly";
  EXPECT_TRUE(parked->done);
  EXPECT_FALSE(has(f.media.journal, "1: open v2.mp4 paused")) << "the parked run saw the flag";
  EXPECT_EQ(players.videoOutputFor("v1"), nullptr);

  const auto lines = f.media.journal.size();
  auto after = testing::watch(syncVideo(players, {overlay("v3", 0, 5000)}, 0, false));
  // Done without any move of the clock: after dispose a sync ends at once and sends nothing.
  EXPECT_TRUE(after->done);
  EXPECT_EQ(f.media.journal.size(), lines);
  EXPECT_EQ(f.media.playersMade, 1);
}

AudioClip sound(std::string id, VoiceEffect effect = {}) {
  AudioClip clip;
  clip.id = id;
  clip.path = "/m/a.mp4";
  clip.start = 1000;
  clip.duration = 4000;
  // Timeline and source times differ on purpose, to expose a mix-up. At 1500 ms the clip is 500 ms
  // in, which is 4000 + 500 = 4500 ms into the source.
  clip.sourceOffset = 4000;
  clip.voiceEffect = effect;
  return clip;
}

Task<void> syncAudio(AudioClipPlayers& players, const std::vector<AudioClip>& items, int64_t time,
                     AudioClipPlayers::SourceResolver resolve) {
  return players.sync(items, time, {}, {}, {}, false, false, std::move(resolve));
}

TEST(AudioClipPlayers, AProcessedFilePlaysFromItsOwnStartWithoutALiveFilter) {
  Fixture f;
  // Makes the fakes pass for libmpv players, so that filter commands are accepted and journalled.
  f.media.libmpv = true;
  const VoiceEffect cave{VoicePreset::cave, 0.5};
  const std::string live = playerAudioFilterText(cave, 0);

  AudioClipPlayers processed(f.players());
  f.finish(syncAudio(processed, {sound("c1", cave)}, 1500, [](const AudioClip&) {
    // The processed file begins at 3000 ms of the source, so source time 4500 ms is found at 1500
    // ms in it.
    return std::optional<ProcessedAudio>(ProcessedAudio{"/m/voice.mp4", 3000});
  }));
  EXPECT_TRUE(has(f.media.journal, "0: open voice.mp4 paused"));
  EXPECT_TRUE(has(f.media.journal, "0: seek 1500000")) << "source 4500 ms is 1500 ms into the file";
  // The effect is already in the processed file; a live filter would apply it a second time.
  EXPECT_FALSE(has(f.media.journal, "0: command af set " + live));

  AudioClipPlayers plain(f.players());
  // With no processed file the original is opened at its source time and the effect is left to the
  // live filter.
  f.finish(syncAudio(plain, {sound("c1", cave)}, 1500,
                     [](const AudioClip&) { return std::optional<ProcessedAudio>(); }));
  EXPECT_TRUE(has(f.media.journal, "1: open a.mp4 paused"));
  EXPECT_TRUE(has(f.media.journal, "1: seek 4500000"));
  EXPECT_TRUE(has(f.media.journal, "1: command af set " + live));
}

// A remixed clip plays source times through its pieces, so its processed
// voice covers the pieces' whole span and plays from the piece's time.
TEST(AudioClipPlayers, ARemixedClipPlaysItsProcessedVoiceThroughItsPieces) {
  Fixture f;
  testing::TempDir dir;
  const auto clock = std::make_shared<ManualClock>();
  // Runs on a clock of its own, which finish() doesn't move.
  auto cache = std::make_shared<VoiceEffectController>(clock);
  cache->init([] { return std::optional<std::string>("/usr/bin/ffmpeg"); },
              [&dir] { return std::optional<std::string>(dir.path().string()); });
  const VoiceEffect deep{VoicePreset::deep, 0.5};
  AudioClip clip = sound("r", deep);
  clip.start = 0;
  // The pieces last 30 s and 15 s and overlap by one crossfade, so the clip is that much shorter
  // than 45 s.
  clip.duration = 45000 - kRemixCrossfadeMs;
  clip.sourceOffset = 0;
  clip.remixPieces = {{0, 30000}, {45000, 60000}};
  // The range runs from the first piece's start to the last one's end and takes in the unused
  // source between 30 and 45 s.
  EXPECT_EQ(voiceSourceRange(clip), (std::pair<int64_t, int64_t>{0, 60000}));
  // The file of the window 0..61000 ms is ready.
  const auto window = voiceWindowFor(0, 60000);
  // Must be built from the same path, effect and window as the resolver uses, or the file written
  // below won't be found.
  const auto key = voiceCacheKey(clip.path, deep, window.startMs, window.lengthMs);
  testing::writeFile(dir / (key + ".flac"), "flac");
  // The fake looks durations up by full path and never reads the file, so the few bytes written
  // above are enough.
  f.media.durationsMs[(dir / (key + ".flac")).string()] = 61000;

  AudioClipPlayers players(f.players());
  f.finish(syncAudio(players, {clip}, 40000, voiceCacheResolver(cache)));
  EXPECT_TRUE(has(f.media.journal, "0: open " + key + ".flac paused")) << f.media.journal.at(0);
  // 40 s into the clip is 10 s (plus the crossfade) into the second piece.
  const int64_t source = 45000 + 40000 - (30000 - kRemixCrossfadeMs);
  EXPECT_TRUE(has(f.media.journal, "0: seek " + std::to_string(source * 1000)));
  // The file was found ready, so no job to make one was queued.
  EXPECT_EQ(cache->pendingJobs(), 0u);
}

TEST(AudioClipPlayers, ARefusedFilterIsNeverSentAgain) {
  Fixture f;
  f.media.libmpv = true;
  const VoiceEffect radio{VoicePreset::radio, 0.5};
  const std::string text = playerAudioFilterText(radio, -0.5);
  f.media.refusedFilters.insert(text);
  AudioClipPlayers players(f.players());
  const auto none = [](const AudioClip&) { return std::optional<ProcessedAudio>(); };
  auto first = sound("c1", radio);
  auto second = sound("c2", radio);
  second.start = 1100;
  const auto run = [&](int64_t time) {
    // Both clips have the same effect and the same -0.5, and so share one filter text.
    return players.sync({first, second}, time, {}, {}, {{"c1", -0.5}, {"c2", -0.5}}, false, false,
                        none);
  };
  f.finish(run(1500));
  f.finish(run(1600));
  // Two runs, one command: the refusal is remembered by text. That also keeps player 1 from
  // sending it, though it was never refused anything itself.
  EXPECT_EQ(std::count(f.media.journal.begin(), f.media.journal.end(), "0: command af set " + text),
            1);
  EXPECT_FALSE(has(f.media.journal, "1: command af set " + text));
  // After the refusal the filter is set to empty, so the clip plays on without one.
  EXPECT_TRUE(has(f.media.journal, "0: set af="));
}

}  // namespace
}  // namespace tandrel
