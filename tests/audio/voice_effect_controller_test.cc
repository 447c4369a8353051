/*
 * Covers the cache of voice effects, from the window, FFmpeg arguments and key of a request to the
 * controller that renders the files. A request for a file that is not there yet returns nothing
 * and queues a job. Once 600 ms pass without a new request, the jobs run one at a time, and
 * listeners hear of each finished file, which later requests then get. Tests move the quiet time
 * with a manual clock, but the processes are real, so their ends arrive only while the main loop
 * runs.
 */
#include "audio/voice_effect_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "audio_fixtures.h"
#include "core/main_loop.h"
#include "support/manual_clock.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using V = VoicePreset;

// The start goes down to a whole second and then back one more, but not below 0; the end goes up
// to a whole second plus one. For 2500 + 3000 the start is 2000 - 1000 = 1000 and the end 5500
// becomes 6000 + 1000 = 7000, a length of 6000. Nearby requests thus share one file.
TEST(VoiceCache, WindowsAreWholeSecondsWithAMargin) {
  struct Case {
    int64_t offset, duration;
    VoiceWindow window;
  };
  for (const auto& c :
       {Case{2500, 3000, {1000, 6000}}, Case{300, 1000, {0, 3000}}, Case{0, 0, {0, 1000}},
        Case{1000, 1000, {0, 3000}}, Case{1999, 1, {0, 3000}}, Case{2000, 999, {1000, 3000}},
        Case{0, 60000, {0, 61000}}}) {
    EXPECT_EQ(voiceWindowFor(c.offset, c.duration), c.window) << c.offset << "+" << c.duration;
  }
}

TEST(VoiceCache, ExtractArguments) {
  const std::string stereo = "aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo";
  // asetrate only relabels the samples, which lowers the pitch and slows the sound to 37013/48000
  // = 0.771 of its speed; atempo=1.296840 restores the length. The leading aresample matters
  // because the shift is right only if the samples really come at 48000 Hz.
  const std::string deepChain =
      stereo + ",asetrate=37013,aresample=48000,atempo=1.296840,equalizer=f=150:t=q:w=1:g=3";
  EXPECT_EQ(voiceExtractArgs("/m/a.mp4", {V::deep, 0.5}, "/c/k.part.flac", 1000, 6000),
            (std::vector<std::string>{"-y", "-loglevel", "error", "-ss", "1.000", "-i", "/m/a.mp4",
                                      "-t", "6.000", "-vn", "-af", deepChain, "-c:a", "flac",
                                      "/c/k.part.flac"}));
  // No start, no length.
  const std::string caveChain = stereo + ",aecho=0.8:0.7:300|600:0.6|0.45";
  EXPECT_EQ(voiceExtractArgs("/m/a.mp4", {V::cave, 1}, "/o.flac", 0, std::nullopt),
            (std::vector<std::string>{"-y", "-loglevel", "error", "-i", "/m/a.mp4", "-vn", "-af",
                                      caveChain, "-c:a", "flac", "/o.flac"}));
}

TEST(VoiceCache, KeysFollowTheFileTheFiltersAndTheWindow) {
  testing::TempDir dir;
  const auto source = (dir / "a.wav").string();
  testing::writeFile(source, "12345");
  const auto missing = (dir / "gone.wav").string();

  // The text joins path, size, modification time, filters, window start and window length. For a
  // file that does not exist, size and time become "null", so it still has a stable key.
  const auto text = voiceCacheKeyText(missing, {V::cave, 0.5}, 0, 3000);
  EXPECT_EQ(text, missing + "|null|null|aecho=0.8:0.7:210|430:0.425|0.3|0|3000");
  const auto present = voiceCacheKeyText(source, {V::robot, 0.5}, 1000, 6000);
  // The modification time varies from run to run, so only the part up to the size of 5 bytes is
  // compared; rfind at position 0 tests for a prefix.
  EXPECT_EQ(present.rfind(source + "|5|", 0), 0u) << present;

  const auto key = voiceCacheKey(source, {V::robot, 0.2}, 1000, 6000);
  EXPECT_EQ(key.size(), 40u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Robot does not depend on the intensity; deep does.
  EXPECT_EQ(voiceCacheKey(source, {V::robot, 0.9}, 1000, 6000), key);
  EXPECT_NE(voiceCacheKey(source, {V::deep, 0.2}, 1000, 6000),
            voiceCacheKey(source, {V::deep, 0.9}, 1000, 6000));
  EXPECT_NE(voiceCacheKey(source, {V::robot, 0.2}, 2000, 6000), key);
  // A new modification time gives a new key.
  fs::last_write_time(source, fs::last_write_time(source) + std::chrono::milliseconds(3));
  // A step of 3 ms has to count, so whole seconds would be too coarse for the key.
  EXPECT_NE(voiceCacheKey(source, {V::robot, 0.2}, 1000, 6000), key);
}

// A controller on a manual clock, a cache folder and an FFmpeg program
// (real or a script).
struct CacheFixture {
  testing::TempDir dir;
  std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
  std::unique_ptr<VoiceEffectController> cache = std::make_unique<VoiceEffectController>(clock);
  std::optional<std::string> ffmpeg;
  std::optional<std::string> folder = (dir / "cache" / "voice").string();
  int notified = 0;
  // Declared after cache and notified, which it uses, and therefore destroyed before them.
  Subscription listening = cache->addListener([this] { ++notified; });

  explicit CacheFixture(std::optional<std::string> program) : ffmpeg(std::move(program)) {
    // The controller gets functions, not values, so a test can change ffmpeg or folder later and
    // the next call sees it. They capture this, so the fixture must stay where it was built.
    cache->init([this] { return ffmpeg; }, [this] { return folder; });
  }

  // An (empty) source file in the fixture's folder.
  std::string file(const std::string& name) {
    const auto path = (dir / name).string();
    testing::writeFile(path, "");
    return path;
  }

  // Waits (on the main loop) until no job runs or is queued.
  void settle() {
    // Both conditions are needed, since jobs can be queued while none runs. Advance the clock past
    // the quiet time first, or the wait runs into its limit. A failed ASSERT leaves only this
    // function; the calling test goes on.
    ASSERT_TRUE(
        runMainLoopUntil([this] { return !cache->busy() && cache->pendingJobs() == 0; }, 20000));
  }
};

// Records the start and end of every run (by its output file) and writes
// the output after a pause.
std::string recordingFfmpeg(const testing::TempDir& dir) {
  // The empty loop leaves the last argument, the output file, in "out". The pause makes
  // overlapping runs visible, because their start and end lines would then interleave in the log
  // beside the script.
  return testing::script(dir, "ffmpeg",
                         "log=\"$(dirname \"$0\")/runs.log\"\n"
                         "for out; do :; done\n"
                         "echo \"start $out\" >> \"$log\"\n"
                         "sleep 0.15\n"
                         "echo flac > \"$out\"\n"
                         "echo \"end $out\" >> \"$log\"");
}

std::vector<std::string> runLog(const testing::TempDir& dir) {
  std::vector<std::string> lines;
  // No log means that the script has not run yet, which tests expect before the quiet time is
  // over.
  if (!fs::exists(dir / "runs.log")) return lines;
  std::istringstream in(testing::readFile(dir / "runs.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(VoiceCache, ABurstStartsOnceQuietAndRunsOneJobAtATimeOldestFirst) {
  testing::TempDir bin;
  CacheFixture f(recordingFfmpeg(bin));
  const auto a = f.file("a.mp4");
  const VoiceEffect deep{V::deep, 0.5};
  std::vector<std::string> keys;
  // The requests come at 0, 200 and 400 ms. Each restarts the quiet time, so the jobs begin at
  // 1000 ms; a timer counted from the first request would already fire at 600, within the 599 ms
  // step below.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) f.clock->advance(200);
    const int64_t offset = int64_t{10000} * i;
    EXPECT_EQ(f.cache->processedFileFor(a, deep, offset + 2500, 3000), std::nullopt);
    const auto window = voiceWindowFor(offset + 2500, 3000);
    keys.push_back(voiceCacheKey(a, deep, window.startMs, window.lengthMs));
  }
  // The same request again changes nothing (the timer keeps running).
  EXPECT_EQ(f.cache->processedFileFor(a, deep, 22500, 3000), std::nullopt);
  EXPECT_EQ(f.cache->pendingJobs(), 3u);

  f.clock->advance(599);
  EXPECT_FALSE(f.cache->busy());
  EXPECT_TRUE(runLog(bin).empty());
  f.clock->advance(1);
  EXPECT_TRUE(f.cache->busy());
  // The running job no longer counts as pending.
  EXPECT_EQ(f.cache->pendingJobs(), 2u);
  f.settle();

  std::vector<std::string> expected;
  for (const auto& key : keys) {
    const auto part = (fs::path(*f.folder) / (key + ".part.flac")).string();
    expected.push_back("start " + part);
    expected.push_back("end " + part);
  }
  EXPECT_EQ(runLog(bin), expected);
  EXPECT_EQ(f.notified, 3);
  for (const auto& key : keys) {
    EXPECT_TRUE(fs::exists(fs::path(*f.folder) / (key + ".flac")));
    // FFmpeg writes to the ".part.flac" name, and only the finished file carries the final one, so
    // a file found under its key is complete.
    EXPECT_FALSE(fs::exists(fs::path(*f.folder) / (key + ".part.flac")));
  }

  // Answered from memory, even with the folder unavailable now.
  const auto first = (fs::path(*f.folder) / (keys[0] + ".flac")).string();
  f.folder.reset();
  // The second value is the start of the window in the source: the requested 2500 ms lies 1500 ms
  // into the file.
  EXPECT_EQ(f.cache->processedFileFor(a, deep, 2500, 3000), (ProcessedVoice{first, 1000}));
}

TEST(VoiceCache, ARealExtractionIsFoundAgainByTheNextController) {
  testing::TempDir media;
  const auto source = testing::makeTone(media.path(), 3, 44100, "m4a").string();
  const auto ffmpeg = testing::locatorWith().find(Tool::ffmpeg);
  ASSERT_TRUE(ffmpeg.has_value());
  CacheFixture f(*ffmpeg);
  const VoiceEffect deep{V::deep, 0.5};
  EXPECT_EQ(f.cache->processedFileFor(source, deep, 500, 1000), std::nullopt);
  f.clock->advance(600);
  f.settle();
  ASSERT_EQ(f.notified, 1);
  const auto made = f.cache->processedFileFor(source, deep, 500, 1000);
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->windowStartMs, 0);
  const auto packets = testing::probePacketTimes(made->path);
  ASSERT_FALSE(packets.empty());
  // The window 0..3000 ms of a 3 s source.
  EXPECT_NEAR(double(packets.back().second), 3000, 40);

  // A later controller on the same folder takes the file without FFmpeg.
  VoiceEffectController next(f.clock);
  int asked = 0;
  next.init(
      [&] {
        ++asked;
        return std::optional<std::string>("/nonexistent/ffmpeg");
      },
      [&] { return f.folder; });
  // The file on disk is looked for before the program, so a finished file stays usable even where
  // FFmpeg is gone.
  EXPECT_EQ(next.processedFileFor(source, deep, 500, 1000), made);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(next.pendingJobs(), 0u);
}

TEST(VoiceCache, AFailedKeyIsNotTriedAgain) {
  testing::TempDir media;
  const auto missing = (media / "gone.mp4").string();
  const auto ffmpeg = testing::locatorWith().find(Tool::ffmpeg);
  ASSERT_TRUE(ffmpeg.has_value());
  CacheFixture f(*ffmpeg);
  const VoiceEffect cave{V::cave, 0.5};
  EXPECT_EQ(f.cache->processedFileFor(missing, cave, 0, 1000), std::nullopt);
  f.clock->advance(600);
  f.settle();
  // The request 0 + 1000 becomes the window 0 + 2000, and the key must be built from the window.
  const auto key = voiceCacheKey(missing, cave, 0, 2000);
  EXPECT_TRUE(f.cache->hasFailed(key));
  EXPECT_EQ(f.notified, 0);
  // A failed key returns early, with no job and no timer; otherwise each repeated request would
  // start another hopeless run. A file that turns up later has a size and time, and so a new key.
  EXPECT_EQ(f.cache->processedFileFor(missing, cave, 0, 1000), std::nullopt);
  EXPECT_EQ(f.cache->pendingJobs(), 0u);
  EXPECT_EQ(f.clock->pendingTimers(), 0u);
}

TEST(VoiceCache, DisposalDuringARunStillKeepsTheFileButTellsNobody) {
  testing::TempDir bin;
  CacheFixture f(recordingFfmpeg(bin));
  const auto a = f.file("a.mp4");
  const auto b = f.file("b.mp4");
  const VoiceEffect robot{V::robot, 0.5};
  EXPECT_EQ(f.cache->processedFileFor(a, robot, 0, 1000), std::nullopt);
  EXPECT_EQ(f.cache->processedFileFor(b, robot, 0, 1000), std::nullopt);
  f.clock->advance(600);
  ASSERT_TRUE(f.cache->busy());
  // Disposal does not stop the running job. It finishes and leaves its file for a later
  // controller, so the wait below looks at busy() alone.
  f.cache->dispose();
  EXPECT_EQ(f.cache->pendingJobs(), 0u) << "queued jobs are dropped";
  ASSERT_TRUE(runMainLoopUntil([&] { return !f.cache->busy(); }, 20000));
  EXPECT_EQ(f.notified, 0);
  const auto key = voiceCacheKey(a, robot, 0, 2000);
  EXPECT_TRUE(fs::exists(fs::path(*f.folder) / (key + ".flac")));
  // One run writes two lines, its start and its end.
  EXPECT_EQ(runLog(bin).size(), 2u) << "the second job never started";
  // Nothing new is queued once disposed.
  EXPECT_EQ(f.cache->processedFileFor("/m/c.mp4", robot, 0, 1000), std::nullopt);
  EXPECT_EQ(f.cache->pendingJobs(), 0u);
}

TEST(VoiceCache, WithoutFfmpegOrFolderNothingIsQueued) {
  CacheFixture noProgram(std::nullopt);
  EXPECT_EQ(noProgram.cache->processedFileFor("/m/a.mp4", {V::deep, 0.5}, 0, 1000), std::nullopt);
  EXPECT_EQ(noProgram.cache->pendingJobs(), 0u);
  EXPECT_EQ(noProgram.clock->pendingTimers(), 0u);

  CacheFixture noFolder("/usr/bin/ffmpeg");
  // The folder goes away after init, which works because the controller asks for it on each
  // request.
  noFolder.folder.reset();
  EXPECT_EQ(noFolder.cache->processedFileFor("/m/a.mp4", {V::deep, 0.5}, 0, 1000), std::nullopt);
  EXPECT_EQ(noFolder.cache->pendingJobs(), 0u);

  // The normal voice and an empty path are never processed.
  CacheFixture normal("/usr/bin/ffmpeg");
  // An empty effect stands for the normal voice. The clock never advances here, so the program
  // named above is not started.
  EXPECT_EQ(normal.cache->processedFileFor("/m/a.mp4", {}, 0, 1000), std::nullopt);
  EXPECT_EQ(normal.cache->processedFileFor("", {V::deep, 0.5}, 0, 1000), std::nullopt);
  EXPECT_EQ(normal.cache->pendingJobs(), 0u);
}

}  // namespace
}  // namespace tandrel
