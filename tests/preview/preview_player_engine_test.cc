/*
 * Runs PreviewPlayer through playlists, stills, preloads, stepping, shuttling and opening, with no
 * real media and no real waiting. Engine joins a manual clock, a FakeMedia description and a log
 * listener to one player, so a test starts an operation, advances the clock and then reads the
 * player's observable state. Two records show which path was taken: the logged steps, reduced by
 * modes(), and the fake players' journal, searched by calls(). Most playlist behaviour sits in the
 * kCases table, which a single test walks with a fresh Engine per row; the other tests cover what
 * does not fit that shape. Time moves only through the clock, so positions can be checked to the
 * millisecond.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/logging.h"
#include "fake_media_player.h"
#include "preview/preview_player.h"
#include "task_outcome.h"

namespace tandrel {
namespace {

using testing::FakeMedia;
using testing::ManualClock;

// Keys into the FakeMedia tables rather than files on disk; kSlow differs from the others only in
// its open delay.
const std::string kA = "/media/a.mp4";
const std::string kB = "/media/b.mp4";
const std::string kSlow = "/media/slow.mp4";

// A preview player on fake media players and a manual clock, with the
// "MediaPlayer" lines it logs.
class Engine {
 public:
  explicit Engine(bool preload = false) {
    media.durationsMs = {{kA, 10000}, {kB, 10000}, {kSlow, 10000}};
    // An open of kSlow takes 1000 ms of clock time, long enough for a cut to arrive while its
    // preload is still under way.
    media.openDelayMs = {{kSlow, 1000}};
    // The steps that modes() reads are logged at a fine level, so the root level has to be lowered
    // before the player is made.
    setRootLogLevel(log_level::kFine);
    // The callback keeps a pointer to this Engine, so it must be removed before the Engine's
    // members go.
    listener_ = addLogListener([this](const LogRecord& record) {
      if (record.loggerName == "MediaPlayer") lines.push_back(record.message);
    });
    // The fakes keep using this media object: rows change it after construction, as with
    // failingPlayers, and read its journal afterwards.
    player = std::make_unique<PreviewPlayer>(PreviewPlayerOptions{
        .preload = preload, .clock = clock, .makePlayer = testing::fakeMediaPlayers(clock, media)});
  }
  ~Engine() {
    // The player goes first, while the clock, the media and the listener it may still reach are
    // alive.
    player.reset();
    removeLogListener(listener_);
    setRootLogLevel(log_level::kInfo);
  }

  // Starts the operation and lets the players answer; expects success.
  void run(Task<void> task, int64_t ms = 0) {
    // ADD_FAILURE marks the test as failed but lets it go on. A task still running after the given
    // time passes here too, since its failure is null.
    if (auto failure = attempt(std::move(task), ms)) {
      ADD_FAILURE() << describeException(failure);
    }
  }
  // As run(), for an operation that may fail: its failure, or null while it
  // runs on or when it succeeded.
  std::exception_ptr attempt(Task<void> task, int64_t ms = 0) {
    // The task is started before the clock moves, so that timers it sets count from the present
    // time.
    const auto outcome = testing::watch(std::move(task));
    clock->advance(ms);
    return outcome->failure;
  }
  void advance(int64_t ms) { clock->advance(ms); }
  // Spends no clock time, so in a row that begins with load() the later advances count from the
  // start of playback.
  void load(std::vector<PlaybackEntry> entries, std::size_t start = 0, bool autoplay = true,
            int64_t tailOffsetMs = 0, int64_t seekOffsetMs = 0) {
    run(player->loadPlaylist(std::move(entries), start, autoplay, tailOffsetMs, seekOffsetMs));
  }

  // The logged steps without their timings: "range 1: carry on",
  // "range 1: preload ready".
  std::vector<std::string> modes() const {
    std::vector<std::string> out;
    for (const auto& line : lines) {
      if (!line.starts_with("range ")) continue;
      // Two line endings are cut. Text from " after " on goes; otherwise the number before " ms ("
      // goes with it, so "range 1: preload ready 12 ms (x)" becomes "range 1: preload ready". The
      // rfind starts just before " ms (" and so stops at the space in front of the number. With
      // neither ending, end stays npos and substr keeps the whole line.
      auto end = line.find(" after ");
      if (end == std::string::npos) {
        end = line.find(" ms (");
        if (end != std::string::npos) end = line.rfind(' ', end - 1);
      }
      out.push_back(line.substr(0, end));
    }
    return out;
  }
  // Journal entries that contain the text.
  std::vector<std::string> calls(const std::string& text) const {
    // Matches anywhere in an entry, so a text may be as wide as "seek" or narrowed to one player
    // and call, as in "0: pause".
    std::vector<std::string> out;
    for (const auto& call : media.journal) {
      if (call.find(text) != std::string::npos) out.push_back(call);
    }
    return out;
  }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  FakeMedia media;
  std::unique_ptr<PreviewPlayer> player;
  std::vector<std::string> lines;

 private:
  int listener_ = 0;
};

// What the observers see.
struct Seen {
  // Empty once a playlist has ended, and also when a file was opened without a playlist.
  std::optional<std::size_t> currentEntry;
  bool isPlaying = false;
  // Has a value only during a still, and counts milliseconds from the still's beginning, including
  // any tail offset.
  std::optional<int64_t> stillPositionMs;
  bool operator==(const Seen&) const = default;
};

// Lets GoogleTest print readable values when a comparison of two Seen fails.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  out << "{entry ";
  if (seen.currentEntry) {
    out << *seen.currentEntry;
  } else {
    out << "none";
  }
  out << ", " << (seen.isPlaying ? "playing" : "paused") << ", still ";
  if (seen.stillPositionMs) {
    out << *seen.stillPositionMs;
  } else {
    out << "none";
  }
  return out << "}";
}

Seen seen(PreviewPlayer& player) {
  return {player.currentEntry().state(), player.isPlaying().state(),
          player.stillPositionMs().state()};
}

// A tailMs above 0 holds the picture for that long after outMs, before the next entry; with 0 the
// entry ends at outMs.
PlaybackEntry range(const std::string& path, int64_t inMs, int64_t outMs, int64_t tailMs = 0) {
  return {path, inMs, outMs, 1.0, tailMs};
}

struct Case {
  const char* name;
  bool preload;
  // Drives the engine; returns the position the row expects (or none).
  std::function<std::optional<int64_t>(Engine&)> act;
  // Compared after act returns, so it describes the state at the last moment act advanced to.
  Seen expected;
  // The complete list in logged order: an extra, missing or swapped step fails the row.
  std::vector<std::string> modes;
};

// The expected numbers rest on two rhythms: a playing position moves in steps of 10 ms, a still's
// position in steps of 33 ms. A still therefore reads 990 after 1000 ms (30 steps) and 297 after
// 300 ms (9 steps).
const std::vector<Case> kCases = {
    {"a continuation within 120 ms carries on",
     false,
     [](Engine& e) {
       // The gap is 1120 - 1000 = 120 ms, the largest that plays straight through; the next row
       // has 121.
       e.load({range(kA, 0, 1000), range(kA, 1120, 2000)});
       e.advance(1500);
       EXPECT_EQ(e.calls("seek").size(), 1u) << "only the first entry seeks";
       return std::nullopt;
     },
     {1, true, std::nullopt},
     {"range 0: open+seek", "range 1: carry on"}},
    {"121 ms apart opens and seeks",
     false,
     [](Engine& e) {
       e.load({range(kA, 0, 1000), range(kA, 1121, 2000)});
       e.advance(1010);
       // The journal gives seeks in microseconds, so 1121 ms appears as 1121000.
       EXPECT_EQ(e.calls("seek 1121000").size(), 1u);
       EXPECT_EQ(e.calls("open").size(), 1u) << "the loaded file is not opened again";
       return std::optional<int64_t>(1121 + 10);  // one tick after the seek
     },
     {1, true, std::nullopt},
     {"range 0: open+seek", "range 1: open+seek"}},
    {"a still with tail 0 goes on to the next entry at once",
     false,
     [](Engine& e) {
       e.load({range(kA, 0, 500), range("", 0, 0), range(kB, 0, 500)});
       // Entry 0 ends at 500 ms, so 20 ms later entry 2 must already play; entry 1 leaves no
       // logged step.
       e.advance(520);
       return std::nullopt;
     },
     {2, true, std::nullopt},
     {"range 0: open+seek", "range 2: open+seek"}},
    {"in = out with a tail holds the frame for the tail",
     false,
     [](Engine& e) {
       e.load({range(kA, 1000, 1000, 2000), range(kB, 0, 1000)});
       e.advance(1000);
       // A still counts as playing, although the media position below stays at 1010, the first
       // tick past the out point.
       EXPECT_EQ(seen(*e.player), (Seen{0, true, 990}));
       EXPECT_EQ(e.player->positionMs().state(), 1010);
       // The still began at 10 ms; the first tick past 2000 ms of it opens b
       // at 2023 ms, which has played 7 ticks by 2100 ms.
       e.advance(1100);
       return std::optional<int64_t>(70);
     },
     {1, true, std::nullopt},
     {"range 0: open+seek", "range 1: open+seek"}},
    {"the last entry's tail ends the playlist paused",
     false,
     [](Engine& e) {
       e.load({range(kA, 0, 500, 1000)});
       e.advance(600);
       EXPECT_TRUE(e.player->stillPositionMs().state().has_value());
       // The still began at 500 ms and its first tick past 1000 ms of tail comes at 1023, so by
       // 1600 ms the playlist is over and dropped.
       e.advance(1000);
       EXPECT_EQ(e.player->playlist(), nullptr);
       EXPECT_EQ(e.player->stopAtMs(), std::nullopt);
       return std::nullopt;
     },
     {std::nullopt, false, std::nullopt},
     {"range 0: open+seek"}},
    {"an empty playlist changes nothing",
     false,
     [](Engine& e) {
       e.load({range(kA, 0, 5000)});
       e.advance(300);
       e.load({});
       EXPECT_NE(e.player->playlist(), nullptr);
       return std::optional<int64_t>(300);
     },
     {0, true, std::nullopt},
     {"range 0: open+seek"}},
    {"a tail offset starts the still there and counts on",
     false,
     [](Engine& e) {
       e.load({range(kA, 0, 500, 2000), range(kB, 0, 500)}, 0, true, 500);
       EXPECT_EQ(seen(*e.player), (Seen{0, true, 500}));
       EXPECT_EQ(e.player->stopAtMs(), std::nullopt);
       e.advance(1000);
       EXPECT_EQ(e.player->stillPositionMs().state(), 1490);
       // With 500 ms skipped, 1500 ms of tail remain. The first still tick past that is at 46 * 33
       // = 1518 ms, so entry 1 is playing at 1600 ms.
       e.advance(600);
       return std::nullopt;
     },
     {1, true, std::nullopt},
     {"range 0: open+seek", "range 1: open+seek"}},
    {"a tail offset without autoplay shows the still paused",
     false,
     [](Engine& e) {
       e.load({range(kA, 0, 500, 2000)}, 0, false, 700);
       // The clock runs on without moving the still from 700, and no file step is logged.
       e.advance(1000);
       return std::nullopt;
     },
     {0, false, 700},
     {}},
    {"pause and play in a still resume where it paused",
     false,
     [](Engine& e) {
       e.load({range(kA, 0, 200, 2000), range(kB, 0, 500)});
       e.advance(500);  // 300 ms into the tail, the last tick at 297
       e.run(e.player->pause());
       EXPECT_EQ(e.player->stillPositionMs().state(), 297);
       EXPECT_FALSE(e.player->isPlaying().state());
       e.advance(5000);
       EXPECT_EQ(e.player->stillPositionMs().state(), 297);
       // A second pause adds nothing.
       e.run(e.player->pause());
       e.run(e.player->play());
       e.advance(1000);
       return std::nullopt;
     },
     // 300 ms before the pause, 990 ms of ticks after it.
     {0, true, 300 + 990},
     {"range 0: open+seek"}},
    {"playRange pauses at its end",
     false,
     [](Engine& e) {
       e.run(e.player->openSource(kA));
       e.run(e.player->playRange(1000, 3000));
       // The range lasts 2000 ms; the extra 500 ms show that the position stays at 3000 and the
       // stop point is cleared.
       e.advance(2500);
       EXPECT_EQ(e.player->stopAtMs(), std::nullopt);
       return std::optional<int64_t>(3000);
     },
     {std::nullopt, false, std::nullopt},
     {}},
    {"a failed preload cuts by open and seek",
     true,
     [](Engine& e) {
       // Player 1 is the second slot, the one that preloads; the cut then falls back to the player
       // already showing entry 0.
       e.media.failingPlayers = {1};
       e.load({range(kA, 0, 500), range(kB, 0, 500)});
       e.advance(600);
       EXPECT_EQ(e.player->loadedSources()[1], std::nullopt);
       return std::nullopt;
     },
     {1, true, std::nullopt},
     {"range 0: open+seek", "range 1: preload failed", "range 1: open+seek"}},
    {"a preloaded cut swaps players",
     true,
     [](Engine& e) {
       e.load({range(kA, 0, 500), range(kB, 2000, 2500)});
       // The preload is under way as soon as the first entry plays, well before the cut at 500 ms.
       EXPECT_EQ(e.player->pendingPreloadIndex(), 1u);
       e.advance(600);
       EXPECT_EQ(e.player->currentSlot(), 1u);
       EXPECT_EQ(e.player->playerSwitches().state(), 1);
       EXPECT_EQ(e.calls("0: pause").size(), 1u) << "the old player pauses";
       return std::optional<int64_t>(2100);
     },
     {1, true, std::nullopt},
     {"range 0: open+seek", "range 1: preload ready", "range 1: swap"}},
    {"the entry after a still opens by open and seek",
     true,
     [](Engine& e) {
       e.load({range(kA, 0, 300), range("", 0, 0, 500), range(kB, 0, 500)});
       // The entry next in line is the still, so nothing is preloaded while entry 0 plays.
       EXPECT_EQ(e.player->pendingPreloadIndex(), std::nullopt);
       e.advance(900);
       return std::nullopt;
     },
     {2, true, std::nullopt},
     {"range 0: open+seek", "range 2: open+seek"}},
    {"play during the still preloads the entry after it",
     true,
     [](Engine& e) {
       e.load({range(kA, 0, 300), range("", 0, 0, 500), range(kB, 0, 500)});
       // 100 ms into the still. Calling play() here looks for the next entry anew and finds entry
       // 2, which the run without a pause does not preload.
       e.advance(400);
       e.run(e.player->pause());
       e.run(e.player->play());
       EXPECT_EQ(e.player->pendingPreloadIndex(), 2u);
       e.advance(600);
       return std::nullopt;
     },
     {2, true, std::nullopt},
     {"range 0: open+seek", "range 2: preload ready", "range 2: swap"}},
    {"a load during a swap wait makes the older open give up",
     true,
     [](Engine& e) {
       // The cut comes at 300 ms but the preload needs until 1000 ms, so the player waits at the
       // cut with entry 0 still current.
       e.load({range(kA, 0, 300), range(kSlow, 0, 5000)});
       e.advance(320);  // at the cut; the slow preload is still opening
       EXPECT_EQ(e.player->currentEntry().state(), 0u);
       // Replaces the playlist at 320 ms. The old preload still finishes and is logged, but it
       // must not swap slots or move the new playlist's position.
       e.load({range(kB, 4000, 5000)});
       e.advance(780);  // the slow preload was ready at 1000 ms
       EXPECT_EQ(e.player->currentSlot(), 0u);
       if (e.player->playlist()) EXPECT_EQ(e.player->playlist()->front().path, kB);
       EXPECT_EQ(e.player->positionMs().state(), 4000 + 780);
       return std::nullopt;
     },
     {0, true, std::nullopt},
     {"range 0: open+seek", "range 0: open+seek", "range 1: preload ready"}},
};

TEST(PreviewPlayerEngineTest, PlaysPlaylistsAsTheEdgeCasesAsk) {
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    // A new Engine per row keeps the clock at its start and the log and journal empty.
    Engine engine(row.preload);
    const auto position = row.act(engine);
    EXPECT_EQ(seen(*engine.player), row.expected);
    EXPECT_EQ(engine.modes(), row.modes);
    if (position) {
      EXPECT_EQ(engine.player->positionMs().state(), *position);
    }
  }
}

TEST(PreviewPlayerEngineTest, StepsFramesAtTheFrameRate) {
  struct Step {
    double frameRate;
    int frames;
    int64_t from;
    int64_t to;
  };
  // A step is one frame's duration in whole milliseconds: 1000 / 30 gives 33, 1000 / 25 gives 40,
  // and two frames back at 25 go from 1000 to 920. Stepping back from 0 stays at 0.
  for (const auto& step : std::vector<Step>{{30, 1, 1000, 1033},
                                            {25, 1, 1000, 1040},
                                            {30, -1, 0, 0},
                                            {25, -2, 1000, 920},
                                            // Without a frame rate: as at 30.
                                            {0, 1, 1000, 1033}}) {
    SCOPED_TRACE(std::to_string(step.frameRate) + " fps, " + std::to_string(step.frames) +
                 " frames");
    Engine engine;
    engine.run(engine.player->openSource(kA, step.from));
    // Stepping has to work from a playing player and leave it paused, so playback is started
    // first.
    engine.run(engine.player->playCurrentPlayer(), 100);
    // The 100 ms of playback moved the position on; this puts it back where the step is to begin.
    engine.run(engine.player->seekTo(step.from));
    engine.player->setFrameRate(step.frameRate);
    // The 100 ms after the step would show up in the position if the player were still running.
    engine.run(engine.player->stepFrames(step.frames), 100);
    EXPECT_FALSE(engine.player->isPlaying().state());
    EXPECT_EQ(engine.player->positionMs().state(), step.to);
  }
}

TEST(PreviewPlayerEngineTest, ShuttlesForwardDoublingUpToEight) {
  Engine engine;
  engine.run(engine.player->openSource(kA));
  std::vector<int> speeds;
  for (int press = 0; press < 5; ++press) {
    engine.run(engine.player->shuttleForward(), 10);
    speeds.push_back(engine.player->shuttleSpeed());
  }
  // The first press plays at normal speed, later ones double it, and the fifth shows that 8 is the
  // limit.
  EXPECT_EQ(speeds, (std::vector<int>{1, 2, 4, 8, 8}));
  EXPECT_EQ(engine.player->currentPlayer().state().rate, 8);

  // From a forward shuttle, one press back stops; it neither halves the speed nor plays in
  // reverse.
  engine.run(engine.player->shuttleBack(), 0);
  EXPECT_EQ(engine.player->shuttleSpeed(), 0);
  EXPECT_FALSE(engine.player->isPlaying().state());
  EXPECT_EQ(engine.player->currentPlayer().state().rate, 1) << "stopping resets the rate";

  engine.run(engine.player->goToEnd());
  // The end is one frame before the file's length, 33 ms as no frame rate was set.
  EXPECT_EQ(engine.player->positionMs().state(), 10000 - 33);
}

TEST(PreviewPlayerEngineTest, EndOfFileEndsAnEntryThatRunsToTheEndOfItsFile) {
  Engine engine;
  // The out point equals the file's length of 10000 ms, so there is nothing to play beyond it.
  // Entry 0 takes 1000 ms, which leaves entry 1 current at 1200.
  engine.load({range(kA, 9000, 10000), range(kB, 0, 1000)});
  engine.advance(1200);
  EXPECT_EQ(engine.player->currentEntry().state(), 1u);
  EXPECT_EQ(engine.modes(), (std::vector<std::string>{"range 0: open+seek", "range 1: open+seek"}));
}

TEST(PreviewPlayerEngineTest, OpensFilesThatFailOrNeverReportADuration) {
  struct Open {
    std::string path;
    int64_t waitMs;  // until the open is done
    bool fails;
    // Whether slot 0 names the path afterwards: a failed open leaves it empty, while one that
    // ended by the time-out counts as loaded.
    bool keptAsLoaded;
  };
  for (const auto& open : std::vector<Open>{{"/media/missing.mp4", 0, true, false},
                                            {"/media/still.mp4", 5000, false, true}}) {
    SCOPED_TRACE(open.path);
    Engine engine;
    engine.media.durationsMs[open.path] = 10000;
    // A path without an entry in durationsMs is one the fake cannot open; withoutDuration instead
    // lets it open but stay silent about its length.
    if (open.fails) engine.media.durationsMs.erase(open.path);
    if (!open.fails) engine.media.withoutDuration.insert(open.path);
    // Watched rather than run, because the outcome is inspected both before and after the open
    // finishes.
    const auto outcome = testing::watch(engine.player->openSource(open.path, 0));
    // Stops 1 ms short of the wait, at 4999 of 5000, so that the next 1 ms shows the exact moment
    // the open ends. With no wait it must be done already.
    engine.advance(open.waitMs > 0 ? open.waitMs - 1 : 0);
    EXPECT_EQ(outcome->done, open.waitMs == 0) << "not before the time-out";
    engine.advance(1);
    EXPECT_TRUE(outcome->done);
    EXPECT_EQ(outcome->failure != nullptr, open.fails);
    EXPECT_EQ(engine.player->loadedSources()[0].has_value(), open.keptAsLoaded);
  }
}

}  // namespace
}  // namespace tandrel
