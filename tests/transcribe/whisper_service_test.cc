/*
 * Checks how WhisperService runs whisper-cli and what it does when a run fails. The first test
 * covers the pure helpers for arguments, thread count and progress lines. The others start a fake
 * program, steered by environment variables, that logs its arguments for runs() to read back. A
 * transcription is tried with DTW first and once more without it if that fails; a cancelled run is
 * not tried again. The JSON file is written next to the WAV file, and the tests expect it to be
 * gone after success, failure or cancel.
 */
#include "transcribe/whisper_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include "core/app_failure.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"
#include "log_capture.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(WhisperArgs, ExactOrderThreadsAndProgressLines) {
  EXPECT_THAT(buildWhisperArgs(std::nullopt, "auto", "/m/ggml-base.bin", "/c/a_16k", 3, "/c/a.wav"),
              ElementsAre("-m", "/m/ggml-base.bin", "-f", "/c/a.wav", "-l", "auto", "-t", "3",
                          "-ojf", "-of", "/c/a_16k", "-pp"));
  // The DTW switches come last, so the tests can tell the two kinds of run apart by how the
  // argument line ends.
  const auto dtw = buildWhisperArgs("small", "id", "m", "o", 1, "w");
  EXPECT_THAT(std::vector(dtw.end() - 3, dtw.end()), ElementsAre("-pp", "-dtw", "small"));
  const auto nfa = buildWhisperArgs("small", "id", "m", "o", 1, "w", true);
  EXPECT_THAT(std::vector(nfa.end() - 4, nfa.end()), ElementsAre("-pp", "-dtw", "small", "-nfa"));
  // Without a DTW preset the request for -nfa is ignored.
  EXPECT_EQ(buildWhisperArgs(std::nullopt, "id", "m", "o", 1, "w", true).back(), "-pp");

  // One thread fewer than the processors, kept between 1 and 8: 4 gives 3 and 16 gives 8. Zero is
  // covered because std::thread::hardware_concurrency may return it when the count is unknown.
  for (auto [processors, threads] :
       std::vector<std::pair<unsigned, int>>{{0, 1}, {1, 1}, {2, 1}, {4, 3}, {9, 8}, {16, 8}}) {
    EXPECT_EQ(whisperThreadCount(processors), threads) << processors;
  }

  // A match needs "progress", an equals sign, digits and a percent sign, with blanks or tabs
  // allowed around the equals sign. A number too large for an int gives no value. In the last line
  // the first "progress" does not fit, so the search must go on to the second.
  const std::vector<std::pair<const char*, std::optional<int>>> lines = {
      {"whisper_print_progress_callback: progress =  45%", 45},
      {"progress=7% tail", 7},
      {"x progress \t=\t100%", 100},
      {"progress = 45", std::nullopt},
      {"progress: 45%", std::nullopt},
      {"progress = %", std::nullopt},
      {"progress = 99999999999999999999%", std::nullopt},
      {"the progress of progress = 12%", 12},
  };
  for (const auto& [line, expected] : lines)
    EXPECT_EQ(parseWhisperProgress(line), expected) << line;
}

// The fake whisper-cli with its switches, a model file and a WAV folder.
class WhisperServiceTest : public ::testing::Test {
 protected:
  WhisperServiceTest() {
    testing::writeFile(model_, "model");
    testing::writeFile(wav_, "RIFF");
  }

  WhisperService service() const {
    return WhisperService(
        testing::locatorWith({{Tool::whisper, testing::fixturePath("bin/whisper-cli").string()}}));
  }

  Transcript run(const CancelToken& token = CancelToken()) {
    return service().transcribe(
        token, "auto", WhisperModel::small, model_,
        [this](int p) {
          // The callback can run on a thread other than the test's own: the cancel test reads
          // percents_ while the run is still going on.
          std::lock_guard lock(mutex_);
          percents_.push_back(p);
        },
        ProcessPriority::low, wav_);
  }

  // Arguments of each run of the fake, one line per run.
  std::vector<std::string> runs() const {
    std::vector<std::string> lines;
    // The fake creates the log, so a missing file means that it has not run yet.
    if (!fs::exists(log_)) return lines;
    std::string all = testing::readFile(log_);
    for (std::size_t at = 0; at < all.size();) {
      const auto end = all.find('\n', at);
      lines.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }

  // The order of these members matters: the paths are built from dir_, and logEnv_ reads log_ when
  // it is constructed.
  testing::TempDir dir_;
  fs::path model_ = dir_ / "ggml-small.bin";
  fs::path wav_ = dir_ / "a1_j1_16k.wav";
  // The output base is the WAV path without its extension, and the program's JSON file is that
  // base plus ".json".
  fs::path json_ = dir_ / "a1_j1_16k.json";
  fs::path log_ = dir_ / "runs.log";
  testing::ScopedEnv logEnv_{"TANDREL_FAKE_WHISPER_LOG", log_.string()};
  std::mutex mutex_;
  std::vector<int> percents_;
};

TEST_F(WhisperServiceTest, DtwRunWithNoFlashAttentionGivesTimedWords) {
  testing::LogCapture log("WhisperService");
  const auto transcript = run();
  const auto base = (dir_ / "a1_j1_16k").string();
  ASSERT_EQ(runs().size(), 1u);
  EXPECT_EQ(runs()[0], "-m " + model_.string() + " -f " + wav_.string() + " -l auto -t " +
                           std::to_string(whisperThreadCount()) + " -ojf -of " + base +
                           " -pp -dtw small -nfa");
  EXPECT_EQ(transcript.language, "id");
  ASSERT_EQ(transcript.segments.size(), 4u);
  // The DTW time of 3 hundredths gives 30 ms. The offsets alone would give 0, as in the retry test
  // below, so this value shows which run the words came from.
  EXPECT_EQ(transcript.segments[0].words[0].start, 30) << "timed by DTW";
  EXPECT_EQ(percents_, (std::vector<int>{0, 45, 50, 100}));
  EXPECT_FALSE(fs::exists(json_));
  EXPECT_TRUE(fs::exists(wav_));
  EXPECT_TRUE(log.records().empty());
}

TEST_F(WhisperServiceTest, FailedDtwRunIsRetriedOnceWithoutAndLoggedAtInfo) {
  testing::ScopedEnv fail("TANDREL_FAKE_WHISPER_FAIL_DTW", "3");
  testing::LogCapture log("WhisperService");
  const auto transcript = run();
  const auto all = runs();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_THAT(all[0], HasSubstr("-dtw small"));
  // Ending in -pp means that the retry dropped both -dtw and -nfa.
  EXPECT_THAT(all[1], ::testing::EndsWith("-pp"));
  EXPECT_EQ(transcript.segments[0].words[0].start, 0) << "timed by the offsets";
  const auto records = log.records();
  // One record for the retry and none for the success after it.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, log_level::kInfo);
  EXPECT_EQ(records[0].message,
            "whisper with DTW failed, retrying without: whisper_init_state: failed to set up the "
            "alignment heads");
}

TEST_F(WhisperServiceTest, OldBuildWithoutDtwFallsBackAndMissingModelFailsTwice) {
  {
    // Lives only to the end of this block, so the missing-model part below runs the fake in its
    // usual mode.
    testing::ScopedEnv old("TANDREL_FAKE_WHISPER_MODE", "old");
    testing::LogCapture log("WhisperService");
    const auto transcript = run();
    const auto all = runs();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_THAT(all[0], ::testing::EndsWith("-dtw small")) << "no -nfa: its help lacks it";
    EXPECT_EQ(transcript.segments.size(), 4u);
    EXPECT_EQ(log.records().size(), 1u);
  }
  // Clears the log so that the count at the end covers only the runs without a model.
  fs::remove(log_);
  fs::remove(model_);
  try {
    run();
    ADD_FAILURE() << "no failure";
  } catch (const ProcessFailure& failure) {
    // The second failure is not retried again; it reaches the caller with the program's exit code.
    EXPECT_EQ(failure.exitCode(), 3);
  }
  EXPECT_EQ(runs().size(), 2u);
}

TEST_F(WhisperServiceTest, StaleOutputIsNeverRead) {
  testing::ScopedEnv none("TANDREL_FAKE_WHISPER_NO_OUTPUT", "1");
  // The old file is a valid transcript, so reading it would make run() succeed. Only a failure
  // shows that it was ignored.
  testing::writeFile(json_, testing::readFile(testing::fixturePath("whisper/merged.json")));
  try {
    run();
    ADD_FAILURE() << "no failure";
  } catch (const ProcessFailure& failure) {
    EXPECT_EQ(failure.message(), currentTexts().whisperNoJsonOutput());
  }
  // A run that leaves no JSON also counts as failed, so the one without DTW follows.
  EXPECT_EQ(runs().size(), 2u);
  EXPECT_FALSE(fs::exists(json_));
}

TEST_F(WhisperServiceTest, CancelStopsTheSleepingProgramWithoutRetry) {
  testing::ScopedEnv sleep("TANDREL_FAKE_WHISPER_SLEEP", "30");
  // Declared before the future, whose destructor waits for the task. The token therefore outlives
  // the run even if the assertion below returns early.
  CancelToken token;
  auto running = std::async(std::launch::async, [&] { return run(token); });
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        std::lock_guard lock(mutex_);
        // Three reports show that the program has started and is printing, so the cancel hits a
        // running process and not one still to be launched.
        return percents_.size() >= 3;
      },
      10000));
  token.cancel();
  // get() rethrows on this thread what run() threw on the other.
  EXPECT_THROW(running.get(), CancelledFailure);
  EXPECT_EQ(runs().size(), 1u);
  EXPECT_FALSE(fs::exists(json_));
}

TEST_F(WhisperServiceTest, MissingProgramIsNotRetried) {
  auto locator = testing::locatorWith({{Tool::whisper, (dir_ / "none").string()}});
  // Rejects every path, so no program can be found wherever the locator looks.
  locator.isExecutable = [](const std::string&) { return false; };
  EXPECT_THROW(WhisperService(locator).transcribe(CancelToken(), "auto", WhisperModel::base, model_,
                                                  nullptr, ProcessPriority::normal, wav_),
               BinaryNotFoundFailure);
}

}  // namespace
}  // namespace tandrel
