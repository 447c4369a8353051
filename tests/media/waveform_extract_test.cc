/*
 * Runs waveform extraction with the real ffmpeg and with small shell scripts in its place, and
 * checks the key under which a waveform is cached. The extraction tests look at the returned data
 * and also at the exact folder content, which shows whether a working file was left behind. The
 * scripts leave marker or log files, through which a test learns when ffmpeg started and how often
 * it ran. The key test rebuilds the expected hash itself from path, size and modification time.
 */
#include "media/waveform_extract.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <future>
#include <thread>

#include "core/app_failure.h"
#include "core/ffmpeg_service.h"
#include "media/waveform_cache_key.h"
#include "support/media_fixtures.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Directory iteration has no defined order, so the names are sorted to allow an exact comparison.
std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A 1-second 440 Hz tone at full scale.
fs::path makeFullScaleTone(const fs::path& folder) {
  const auto file = folder / "tone.wav";
  // The sine expression spans -1 to 1 with no gain applied, so the samples use the full 16-bit
  // range.
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "aevalsrc=sin(2*PI*440*t):s=44100:d=1", "-c:a",
                          "pcm_s16le", file.string()});
  return file;
}

TEST(ExtractWaveform, FullScaleToneWritesItsEnvelopeAndNoWorkingFile) {
  testing::TempDir dir;
  const auto tone = makeFullScaleTone(dir.path());
  const FfmpegService ffmpeg(testing::locatorWith());
  const auto wave = (dir / "tone.wave").string();
  const auto data = extractWaveform(ffmpeg, tone.string(), wave);
  EXPECT_EQ(data.peaksPerSecond, 50);
  ASSERT_EQ(data.peaks.size(), 50u);
  // At the 4000 Hz that ffmpeg is asked for, each of the 50 peaks covers 80 samples, or 8.8
  // periods of the 440 Hz tone. Each window therefore comes close to the maximum, and 250 leaves
  // room for sampling and resampling loss.
  for (const auto peak : data.peaks) EXPECT_GE(peak, 250);
  const auto bytes = testing::readFile(wave);
  // The file must decode to the same data that the call returned.
  EXPECT_EQ(WaveformData::fromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end())), data);
  EXPECT_THAT(filesIn(dir.path()), ::testing::ElementsAre("tone.wav", "tone.wave"));
}

TEST(ExtractWaveform, FailuresAndCancelLeaveNoPcmAndKeepTheEarlierFile) {
  testing::TempDir dir;
  const auto wave = dir / "clip.wave";
  testing::writeFile(wave, "old");
  // Writes some PCM, tells the test it started, then runs until stopped.
  const auto slow = testing::script(dir, "slow-ffmpeg",
                                    "for last; do :; done\nprintf 'abcd' > \"$last\"\n"
                                    "touch \"" +
                                        (dir / "started").string() + "\"\nexec sleep 30");
  // The loop in the script leaves its last argument, the output path, in $last. With exec the
  // sleep takes over the shell's process, so stopping that process leaves no child behind.
  const FfmpegService slowFfmpeg(testing::locatorWith({{Tool::ffmpeg, slow}}));
  const CancelToken cancel;
  // The call blocks until ffmpeg ends, so it runs on its own thread while this one cancels it.
  auto running = std::async(std::launch::async, [&] {
    extractWaveform(slowFfmpeg, "/any/clip.mp4", wave.string(), cancel);
  });
  while (!fs::exists(dir / "started")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The script writes its output before it creates "started", so there is a partial file to clean
  // up at this point.
  cancel.cancel();
  EXPECT_THROW(running.get(), CancelledFailure);

  // A source without sound makes FFmpeg fail.
  const auto silent = dir / "silent.mp4";
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x64:duration=0.2", "-c:v",
                          "libx264", silent.string()});
  const FfmpegService ffmpeg(testing::locatorWith());
  EXPECT_THROW(extractWaveform(ffmpeg, silent.string(), wave.string()), ProcessFailure);

  // "slow-ffmpeg" and "started" come from the test itself; any further name would be a leftover of
  // the extraction.
  EXPECT_THAT(filesIn(dir.path()),
              ::testing::ElementsAre("clip.wave", "silent.mp4", "slow-ffmpeg", "started"));
  EXPECT_EQ(testing::readFile(wave), "old");
}

TEST(ExtractWaveform, ConcurrentCallsForOneTargetRunFfmpegOnce) {
  testing::TempDir dir;
  const auto tone = makeFullScaleTone(dir.path());
  const auto log = dir / "runs.log";
  const auto recording =
      testing::script(dir, "recording-ffmpeg",
                      "echo \"$@\" >> \"" + log.string() + "\"\nsleep 0.5\nexec ffmpeg \"$@\"");
  const FfmpegService ffmpeg(testing::locatorWith({{Tool::ffmpeg, recording}}));
  const auto wave = (dir / "tone.wave").string();
  auto first =
      std::async(std::launch::async, [&] { return extractWaveform(ffmpeg, tone.string(), wave); });
  // The first call gets a 100 ms lead while its script sleeps for 500 ms, so the second call
  // arrives with the first run still in progress.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto second =
      std::async(std::launch::async, [&] { return extractWaveform(ffmpeg, tone.string(), wave); });
  const auto a = first.get();
  const auto b = second.get();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.peaks.size(), 50u);
  const auto runs = testing::readFile(log);
  // The script logs one line per run, so a single line feed means that both calls shared one run.
  EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 1) << runs;
  EXPECT_THAT(runs, ::testing::HasSubstr("-ar 4000 -f s16le"));
}

// Computes the expected key independently of the code under test. Each byte becomes two hex
// digits, so the 20-byte digest gives 40 characters; the buffer of 3 holds two digits and the
// terminator.
std::string sha1Of(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
  std::string hex;
  char byte[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", digest[i]);
    hex += byte;
  }
  return hex;
}

// Sets access and modification time alike. The return type is void because ASSERT_EQ can only be
// used in such functions.
void setModified(const fs::path& file, time_t seconds, long nanoseconds) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(WaveformCacheKey, PathSizeAndLocalModificationTime) {
  // The key contains local time, so the zone is pinned and loaded with tzset before any key is
  // computed.
  const testing::ScopedEnv tz("TZ", "UTC");
  ::tzset();
  testing::TempDir dir;
  const auto file = (dir / "clip.mp4").string();
  testing::writeFile(file, "12345");
  // 2024-01-02 03:04:05 UTC.
  constexpr time_t kSeconds = 1704164645;
  struct Case {
    long nanoseconds;
    std::string timeText;
  } cases[] = {
      {678'000'000, "2024-01-02 03:04:05.678"},
      {678'901'000, "2024-01-02 03:04:05.678901"},
      {0, "2024-01-02 03:04:05.000"},
  };
  // The fraction has three digits when the time falls on a whole millisecond, even for zero, and
  // six when microseconds remain: 678,901,000 ns becomes .678901.
  for (const auto& c : cases) {
    setModified(file, kSeconds, c.nanoseconds);
    // The 5 is the size in bytes of "12345".
    EXPECT_EQ(waveformCacheKey(file), sha1Of(file + "|5|" + c.timeText)) << c.timeText;
  }
  const auto before = waveformCacheKey(file);
  testing::writeFile(file, "123456");
  // Restores the time of the last case, so that only the size, now 6 instead of 5, differs.
  setModified(file, kSeconds, 0);
  EXPECT_NE(waveformCacheKey(file), before) << "the size is part of the key";
  EXPECT_THROW(waveformCacheKey((dir / "missing.mp4").string()), fs::filesystem_error);
}

}  // namespace
}  // namespace tandrel
