/*
 * Runs whole transcriptions, from audio extraction to the stored transcript, both by direct call
 * and through the job queue. Direct calls let a test see progress reports and exceptions first
 * hand; queued ones are judged by the job's final status and error. The tests also check that the
 * temporary audio is gone from the cache folder, whichever way a run ended.
 */
#include "transcribe/transcription_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/app_failure.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"
#include "transcribe/transcript_store.h"
#include "transcription_fixture.h"

namespace tandrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Polls with a zero wait while the main loop runs, and returns false after 20 seconds. It does not
// call get(), so an error held by the future is not raised here; the tests look at the job's
// status instead.
bool finished(const std::shared_future<void>& future) {
  return runMainLoopUntil(
      [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
}

// Gives nothing for several jobs as well as for none, which is why the tests clear finished jobs
// before they enqueue the next.
std::optional<Job> onlyJob(const JobQueue& queue, const std::string& owner) {
  const auto jobs = queue.jobsOf(owner);
  if (jobs.size() != 1) return std::nullopt;
  return jobs.front();
}

TEST(TranscriptionJob, ExtractsRecognisesStoresAndReportsInTwoStages) {
  testing::TranscriptionFixture f;
  f.installModel(WhisperModel::base);
  std::vector<std::pair<std::optional<std::string>, double>> reports;
  f.service().transcribeAsset(f.asset, "auto", WhisperModel::base, "j7", CancelToken(),
                              [&](std::optional<std::string> status, double fraction) {
                                reports.emplace_back(std::move(status), fraction);
                              });
  const auto stored = transcriptForAsset(*f.transcripts, "a1").get();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->segments.size(), 4u);
  EXPECT_THAT(f.cacheFiles(), IsEmpty());
  // The audio file is already deleted, so the log of the fake program is what shows its name, made
  // from the asset and job ids.
  EXPECT_THAT(testing::readFile(f.dir / "whisper.log"),
              ::testing::HasSubstr("/cache/a1_j7_16k.wav"));

  ASSERT_GE(reports.size(), 6u);
  EXPECT_EQ(reports.front(),
            std::make_pair(std::optional(currentTexts().stagePreparingAudio()), 0.0));
  std::size_t recognising = 0;
  while (recognising < reports.size() && !reports[recognising].first.has_value()) ++recognising;
  // A report without a status belongs to the stage before it. The index ends one past the last of
  // these: if reports 1 to 3 have no status it becomes 4, where the second stage must announce
  // itself.
  for (std::size_t i = 1; i < reports.size() && !reports[i].first; ++i) {
    EXPECT_LE(reports[i].second, 0.1) << "FFmpeg's share";
    recognising = i + 1;
  }
  ASSERT_LT(recognising, reports.size());
  EXPECT_EQ(reports[recognising].first, currentTexts().stageRecognizingSpeech());
  std::vector<double> whisper;
  for (std::size_t i = recognising; i < reports.size(); ++i) whisper.push_back(reports[i].second);
  // The first value comes with the stage's label. The others fit 0.1 plus 0.9 times the share
  // recognised: 45% gives 0.1 + 0.405 = 0.505, and 50% gives 0.55.
  EXPECT_THAT(whisper, ElementsAre(0.1, 0.1, ::testing::DoubleNear(0.505, 1e-9),
                                   ::testing::DoubleNear(0.55, 1e-9), 1.0));
}

TEST(TranscriptionJob, QueuedJobsEndDoneFailedOrCancelledAndLeaveNoAudio) {
  testing::TranscriptionFixture f;
  const auto service = f.service();
  // No model: failed with the notice naming the model.
  ASSERT_TRUE(finished(service.enqueue(f.asset, "auto", WhisperModel::small)));
  auto job = onlyJob(*f.queue, "a1");
  ASSERT_TRUE(job);
  EXPECT_EQ(job->kind, JobKind::transcribe);
  EXPECT_EQ(job->title, currentTexts().transcribeJobTitle("a1", "Small"));
  EXPECT_EQ(job->status, JobStatus::failed);
  EXPECT_EQ(job->error, currentTexts().modelNotInstalled("Small"));
  f.queue->clearFinished();

  // Done: stored.
  f.installModel(WhisperModel::small);
  // The same service object finds the model that was installed after its first job failed.
  ASSERT_TRUE(finished(service.enqueue(f.asset, "auto", WhisperModel::small)));
  EXPECT_EQ(onlyJob(*f.queue, "a1")->status, JobStatus::done);
  const auto first = transcriptForAsset(*f.transcripts, "a1").get();
  ASSERT_TRUE(first);
  f.queue->clearFinished();

  // Cancelled while whisper-cli sleeps: stopped, old transcript kept.
  {
    // Both variables last only to the end of this block, so the later run does not sleep.
    testing::ScopedEnv sleep("TANDREL_FAKE_WHISPER_SLEEP", "30");
    testing::ScopedEnv other("TANDREL_FAKE_WHISPER_MODE", "split");
    auto future = service.enqueue(f.asset, "auto", WhisperModel::small);
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
          auto running = onlyJob(*f.queue, "a1");
          // Extracting audio takes up no more than the first 0.1, so at 0.5 the whisper program is
          // surely running. A job that has no progress yet counts as 0.
          return running && running->progress.value_or(0) >= 0.5;
        },
        20000));
    f.queue->cancel(onlyJob(*f.queue, "a1")->id);
    ASSERT_TRUE(finished(future));
    EXPECT_EQ(onlyJob(*f.queue, "a1")->status, JobStatus::cancelled);
  }
  // Equal to the transcript stored by the earlier job, so the cancelled run did not overwrite it.
  EXPECT_EQ(transcriptForAsset(*f.transcripts, "a1").get(), first);
  EXPECT_THAT(f.cacheFiles(), IsEmpty());
  f.queue->clearFinished();

  // The project was deleted meanwhile: done, nothing stored, no file.
  f.transcripts->deleteTranscript("a1").get();
  // `f.asset` is a copy in memory, so the job can still be queued after the project's row is gone.
  f.database.db->run(
      [](DbSession& s) { s.deleteWhere(projectsTable(), "\"id\" = ?", {std::string("p1")}); });
  ASSERT_TRUE(finished(service.enqueue(f.asset, "auto", WhisperModel::small)));
  EXPECT_EQ(onlyJob(*f.queue, "a1")->status, JobStatus::done);
  EXPECT_EQ(f.transcripts->transcriptRowForAsset("a1").get(), std::nullopt);
  EXPECT_THAT(f.cacheFiles(), IsEmpty());
}

TEST(TranscriptionJob, NoSpeechFailsAndKeepsNothing) {
  testing::TranscriptionFixture f;
  f.installModel(WhisperModel::base);
  const std::string empty = R"({"transcription": []})";
  // A whisper-cli that writes an empty transcription.
  const auto program = f.dir / "empty-whisper";
  // The script walks through its arguments, keeps the one after -of and writes the JSON to that
  // path plus ".json". Called without -of, it writes nothing and ends with a failure code.
  testing::writeFile(program,
                     "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -of ] && out=$2; "
                     "shift; done\n[ -n \"$out\" ] && printf '%s' '" +
                         empty + "' > \"$out.json\"\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  TranscriptionService service(f.projects, f.transcripts, f.ffmpeg,
                               std::make_shared<WhisperService>(
                                   ToolLocator{.overrides = {{Tool::whisper, program.string()}}}),
                               f.models, f.queue, ProcessPriority::normal);
  // Called directly and not through the queue, so the exception itself reaches the test.
  try {
    service.transcribeAsset(f.asset, "auto", WhisperModel::base, "j1", CancelToken(),
                            [](auto, double) {});
    ADD_FAILURE() << "no failure";
  } catch (const ValidationFailure& failure) {
    EXPECT_EQ(failure.message(), currentTexts().noSpeechDetected());
  }
  EXPECT_EQ(f.transcripts->transcriptRowForAsset("a1").get(), std::nullopt);
  EXPECT_THAT(f.cacheFiles(), IsEmpty());
}

}  // namespace
}  // namespace tandrel
