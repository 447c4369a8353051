// The service against the real whisper-cli that tools/setup builds into the
// bundle's bin/, with a tiny generated model (tests/support/tiny_whisper_model).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "core/app_failure.h"
#include "core/tool_probes.h"
#include "l10n/current_texts.h"
#include "log_capture.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "support/tiny_whisper_model.h"
#include "tool_test_support.h"
#include "transcribe/wav_duration.h"
#include "transcribe/whisper_output.h"
#include "transcribe/whisper_service.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const fs::path kBundledWhisper = fs::path(TANDREL_BUNDLE_DIR) / "bin" / "whisper-cli";

// A 16 kHz mono WAV of a tone, made by FFmpeg (which adds a LIST chunk).
fs::path makeWav(const fs::path& file, double seconds) {
  testing::runTestFfmpeg({"-f", "lavfi", "-i",
                          "sine=frequency=220:duration=" + std::to_string(seconds), "-ar", "16000",
                          "-ac", "1", "-c:a", "pcm_s16le", file.string()});
  return file;
}

TEST(WavDuration, ReadsTheDataChunkAfterOtherChunksAndRefusesTheRest) {
  testing::TempDir dir;
  // At 16000 samples of two bytes each second, 3 s is 96000 bytes of sound. The LIST chunk makes
  // the file longer than that, so a length worked out from the file size would be wrong.
  EXPECT_EQ(wavDurationMs(makeWav(dir / "a.wav", 3)), 3000);
  EXPECT_EQ(wavDurationMs(makeWav(dir / "b.wav", 0.25)), 250);
  const auto whole = testing::readFile(dir / "a.wav");
  // Bytes 8 to 11 hold the form type, which the third case swaps for "AVI ". The last case stops
  // at byte 30, inside the format chunk, whose body starts at byte 20.
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"empty", ""},
           {"text", "RIFF"},
           {"not WAVE", whole.substr(0, 8) + "AVI " + whole.substr(12)},
           {"cut in its header", whole.substr(0, 30)},
       }) {
    testing::writeFile(dir / "c.wav", bytes);
    EXPECT_EQ(wavDurationMs(dir / "c.wav"), std::nullopt) << name;
  }
  EXPECT_EQ(wavDurationMs(dir / "missing.wav"), std::nullopt);
}

TEST(WhisperOutput, ClampToDurationCutsTimesPastTheEnd) {
  const Transcript transcript{
      TranscriptSource::whisper,
      "en",
      {TranscriptSegment{0, 1200, {TranscriptWord{0, 600, "a", 0.5}, {600, 1200, "b", {}}}},
       TranscriptSegment{
           1400, 3400, {TranscriptWord{1400, 2900, "c", {}}, {3100, 3400, "d", 1.0}}}}};
  const auto clamped = clampToDuration(transcript, 3000);
  EXPECT_EQ(clamped.segments[0], transcript.segments[0]);
  EXPECT_EQ(clamped.segments[1].end, 3000);
  EXPECT_EQ(clamped.segments[1].words[0], (TranscriptWord{1400, 2900, "c", {}}));
  // The word ran from 3100 to 3400, wholly past the end. Both its times become 3000, and it stays
  // in the list with no length, keeping its text and confidence.
  EXPECT_EQ(clamped.segments[1].words[1], (TranscriptWord{3000, 3000, "d", 1.0}));
  EXPECT_EQ(clamped.language, "en");
}

// The real program behind a script that logs each run's arguments.
class WhisperCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp() also keeps the test body from running, so a machine without the built
    // program reports skipped tests and not failed ones.
    if (!isExecutableFile(kBundledWhisper.string())) {
      GTEST_SKIP() << kBundledWhisper << " is missing: tools/setup could not build whisper.cpp "
                   << "(see .cache/whisper.cpp/build.log in the source tree)";
    }
    testing::writeTinyWhisperModel(model_);
    makeWav(wav_, 3);
  }

  // The wrapper adds its arguments to the log as one line and then becomes the real program
  // through exec, so output and exit code reach the service unchanged.
  WhisperService service() const {
    const auto wrapper = testing::script(
        dir_, "whisper-cli",
        "echo \"$@\" >> '" + log_.string() + "'\nexec '" + kBundledWhisper.string() + "' \"$@\"");
    return WhisperService(testing::locatorWith({{Tool::whisper, wrapper}}));
  }

  Transcript run() {
    return service().transcribe(
        CancelToken(), "auto", WhisperModel::base, model_,
        [this](int p) {
          // The lock allows the callback to run on another thread than the one that reads the
          // list.
          std::lock_guard lock(mutex_);
          percents_.push_back(p);
        },
        ProcessPriority::normal, wav_);
  }

  // Splits the log into one entry for each run, in the order they started. It counts on a newline
  // after every line, as echo writes it.
  std::vector<std::string> runs() const {
    std::vector<std::string> lines;
    std::string all = testing::readFile(log_);
    for (std::size_t at = 0; at < all.size();) {
      const auto end = all.find('\n', at);
      lines.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }

  // Has to come first: the paths below are built from it, and members are initialised in the order
  // of their declaration.
  testing::TempDir dir_;
  fs::path model_ = dir_ / "ggml-base.bin";
  fs::path wav_ = dir_ / "a1_j1_16k.wav";
  // Shares its stem with the WAV, because the program gets the WAV's path without extension as its
  // output base and adds ".json" itself.
  fs::path json_ = dir_ / "a1_j1_16k.json";
  fs::path log_ = dir_ / "runs.log";
  // The tiny model's steps take microseconds, so worker threads that spin
  // between them would dominate on a busy machine; sleeping ones change no
  // output.
  testing::ScopedEnv passiveThreads_{"OMP_WAIT_POLICY", "PASSIVE"};
  std::mutex mutex_;
  std::vector<int> percents_;
};

TEST_F(WhisperCliTest, TranscribesEndToEndAfterTheDtwPresetIsRefused) {
  testing::LogCapture log("WhisperService");
  const auto transcript = run();

  // The help lists "--no-flash-attn", so the DTW attempt adds "-nfa"; a
  // one-layer model has none of the base preset's alignment heads, so the
  // program refuses it and the service runs once more without DTW.
  const auto all = runs();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], "-h");
  const auto base = (dir_ / "a1_j1_16k").string();
  const auto common = "-m " + model_.string() + " -f " + wav_.string() + " -l auto -t " +
                      std::to_string(whisperThreadCount()) + " -ojf -of " + base + " -pp";
  EXPECT_EQ(all[1], common + " -dtw base -nfa");
  EXPECT_EQ(all[2], common);
  const auto records = log.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, log_level::kInfo);
  EXPECT_THAT(records[0].message, StartsWith("whisper with DTW failed, retrying without: "));
  EXPECT_THAT(records[0].message, HasSubstr("alignment head"));

  {
    std::lock_guard lock(mutex_);
    ASSERT_FALSE(percents_.empty());
    // Both attempts report into this one list, so the order holds only if the refused one left no
    // higher value before the second began.
    EXPECT_TRUE(std::is_sorted(percents_.begin(), percents_.end()));
    EXPECT_GE(percents_.front(), 0);
    EXPECT_EQ(percents_.back(), 100);
  }

  // The program's own JSON, read as written: the second segment runs to
  // 3.4 s in it and is cut to the WAV's 3 s.
  EXPECT_EQ(transcript.language, "en");
  ASSERT_EQ(transcript.segments.size(), 2u);
  EXPECT_EQ(transcript.segments[0].text(), "kalo, mi");
  EXPECT_EQ(transcript.segments[1].text(), "no pa.");
  EXPECT_EQ(transcript.segments[0].start, 0);
  EXPECT_EQ(transcript.segments[0].end, 1200);
  EXPECT_EQ(transcript.segments[1].start, 1400);
  EXPECT_EQ(transcript.segments[1].end, 3000);
  // Carried over from one segment to the next, so the loop checks that words do not overlap across
  // the whole transcript as well as that each lies within its segment.
  int64_t previous = 0;
  for (const auto& segment : transcript.segments) {
    for (const auto& word : segment.words) {
      EXPECT_LE(segment.start, word.start) << debugTextOf(word);
      EXPECT_LE(word.start, word.end) << debugTextOf(word);
      EXPECT_LE(word.end, segment.end) << debugTextOf(word);
      EXPECT_LE(previous, word.start) << debugTextOf(word);
      // A missing confidence counts as 0 and fails here, so each word must have one.
      EXPECT_GT(word.confidence.value_or(0), 0.99) << debugTextOf(word);
      previous = word.end;
    }
  }
  // The JSON is the service's own leftover and is removed; the WAV was handed in, so it stays.
  EXPECT_FALSE(fs::exists(json_));
  EXPECT_TRUE(fs::exists(wav_));
}

TEST_F(WhisperCliTest, AFileThatIsNoModelFailsWithoutReadingStaleOutput) {
  // Two MiB of zero bytes in place of the model that SetUp() wrote.
  testing::writeFile(model_, std::string(2 << 20, '\0'));
  // Puts a readable result where the program would write its own. If the service read it after the
  // failed run, it would return a transcript and not throw.
  testing::writeFile(json_, testing::readFile(testing::fixturePath("whisper/merged.json")));
  try {
    run();
    ADD_FAILURE() << "no failure";
  } catch (const ProcessFailure& failure) {
    EXPECT_EQ(failure.message(), currentTexts().processFailedWithExitCode("whisper-cli", 3));
    EXPECT_EQ(failure.exitCode(), 3);
    EXPECT_THAT(failure.details().value_or(""), HasSubstr("failed to initialize whisper context"));
  }
  const auto all = runs();
  // The retry happens for this failure too, and the exception is thrown once the run without DTW
  // has failed as well.
  ASSERT_EQ(all.size(), 3u) << "the help, the DTW attempt and the one without";
  EXPECT_THAT(all[2], EndsWith("-pp"));
  EXPECT_FALSE(fs::exists(json_));
}

TEST_F(WhisperCliTest, TheBundledProgramIsFoundBesideTheRunnerAndRecognised) {
  ToolLocator locator = testing::locatorWith();
  // The path names the app's own program in the bundle folder; the tool is then found in the "bin"
  // folder beside it.
  locator.executablePath = (fs::path(TANDREL_BUNDLE_DIR) / "tandrel").string();
  EXPECT_EQ(locator.find(Tool::whisper), kBundledWhisper.string());
  EXPECT_EQ(probeToolVersion(locator, Tool::whisper), currentTexts().whisperCliAvailable());

  // The user's own choice still comes first.
  locator.environment["TANDREL_WHISPER"] = testing::fixturePath("bin/whisper-cli").string();
  EXPECT_EQ(locator.find(Tool::whisper), testing::fixturePath("bin/whisper-cli").string());
  // The environment variable is still set, so this shows the full order: an override wins over the
  // variable, and the variable wins over the bundled program.
  locator.overrides[Tool::whisper] = "/usr/bin/env";
  EXPECT_EQ(locator.find(Tool::whisper), "/usr/bin/env");
}

}  // namespace
}  // namespace tandrel
