/*
 * Runs reel renders as queued jobs with a real FFmpeg, from the database rows to the finished
 * file. A fixture stores a project, an asset and a reel, then builds a render service that shares
 * its job queue with the test. The tests enqueue a render and keep the main loop turning while
 * they wait, then read the outcome from a queue snapshot. One checks the size, frame rate and
 * place of the file; the other pauses and resumes the FFmpeg process in the middle of a render.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "../core/db_test_support.h"
#include "core/db/app_database.h"
#include "core/ffmpeg_service.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/media_probe.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "core/transcript_repository.h"
#include "render/render_service.h"
#include "render_test_support.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "timeline/reel.h"

namespace tandrel {
namespace {

// A project with one source of `seconds` seconds and a render service over
// the real ffmpeg and the job queue.
struct RealRender {
  testing::TestDatabase t;
  // Members are initialised in the order of their declaration, so t has to stay above this line,
  // which uses its folder.
  std::filesystem::path root = t.dir / "project";
  std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
  std::shared_ptr<RenderService> service;
  Reel reel;

  explicit RealRender(const std::string& source, int64_t lengthMs,
                      const ToolLocator& tools = testing::systemTools()) {
    t.db->run([&](DbSession& s) {
      Project project = testing::sampleProject("p1");
      project.rootPath = root.string();
      s.insert(project);
      MediaAsset asset = testing::sampleAsset("a1", "p1");
      asset.localPath = source;
      asset.durationMs = lengthMs;
      asset.width = 320;
      asset.height = 240;
      s.insert(asset);
      // The stored row and the Reel value built below must agree on the ids "r1" and "p1", as the
      // segment, asset and project are tied together by id.
      s.insert(testing::sampleReel("r1", "p1"));
    });
    reel.id = "r1";
    reel.projectId = "p1";
    reel.title = "Trip";
    reel = reel.withSegments(
        {ReelSegment{.id = "s0", .assetId = "a1", .startMs = 0, .endMs = lengthMs}});
    RenderServiceSetup setup;
    setup.priority = ProcessPriority::normal;
    setup.processors = 2;
    setup.projects = std::make_shared<ProjectRepository>(t.db);
    setup.reels = std::make_shared<ReelRepository>(t.db);
    setup.transcripts = std::make_shared<TranscriptRepository>(t.db);
    setup.ffmpeg = std::make_shared<FfmpegService>(tools);
    setup.jobQueue = queue;
    // The encoder list is fixed to x264, so the result does not depend on the hardware encoders of
    // the machine that runs the test.
    setup.tools = {{VideoEncoder::x264}, 5};
    service = std::make_shared<RenderService>(setup);
  }

  // Returns a copy taken at the time of the call. A caller that wants newer state has to ask
  // again; an unknown id throws, which fails the test at once.
  Job job(const std::string& id) const {
    for (const Job& j : queue->snapshots()) {
      if (j.id == id) return j;
    }
    throw std::runtime_error("no job " + id);
  }
};

// Polls the future with a zero wait so that the main loop keeps running between the looks;
// blocking on the future would stop the loop. False means the time ran out.
bool finished(const EnqueuedJob& job, int timeoutMs) {
  return runMainLoopUntil(
      [&] { return job.finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      timeoutMs);
}

TEST(RenderJob, RendersAReelThatFfprobeReadsAtTheChosenSize) {
  RealRender r(testing::renderMedia().clip, 1000);
  std::vector<double> fractions;
  const auto id = r.queue->addListener([&] {
    for (const Job& j : r.queue->snapshots()) {
      if (j.progress) fractions.push_back(*j.progress);
    }
  });
  const EnqueuedJob job =
      enqueueReelRender(r.service, r.reel, {.resolution = OutputResolution::r720, .fps = 25});
  ASSERT_TRUE(finished(job, 60000));
  r.queue->removeListener(id);
  const Job done = r.job(job.id);
  EXPECT_EQ(done.status, JobStatus::done) << done.error.value_or("");
  EXPECT_EQ(done.kind, JobKind::render);
  ASSERT_TRUE(done.resultPath);
  // Progress has to end at exactly 1, not merely near it.
  EXPECT_EQ(done.progress, 1.0);
  EXPECT_EQ(std::filesystem::path(*done.resultPath).parent_path(), r.root / "renders");
  const MediaProbe probe = FfmpegService(testing::systemTools()).probe(*done.resultPath);
  EXPECT_EQ(probe.width, 720);
  EXPECT_EQ(probe.height, 1280);
  ASSERT_TRUE(probe.fps);
  // The chosen 25 fps has to be exact, while the length below may be off by 100 ms, which is two
  // and a half frames at this rate.
  EXPECT_DOUBLE_EQ(*probe.fps, 25.0);
  EXPECT_NEAR(static_cast<double>(probe.durationMs), 1000, 100);
}

TEST(RenderJob, PausingTheJobStopsFfmpegAndResumingFinishesIt) {
  // FFmpeg reads the 1.5 s reel at its own pace: it is still running when
  // the test pauses it.
  testing::TempDir tools;
  RealRender r(testing::renderMedia().clip, 1500, testing::nativeRateTools(tools.path()));
  const EnqueuedJob job = enqueueReelRender(
      r.service, r.reel, {.resolution = OutputResolution::r720, .quality = RenderQuality::draft});
  std::optional<int> pid;
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        // FFmpeg writing its part file (df also names the folder).
        pid = testing::processWithArguments((r.root / "renders").string(), ".part.mp4");
        return pid.has_value();
      },
      30000));
  r.queue->setPaused(job.id, true);
  // Linux reports 'T' for a process stopped by a signal. The process therefore still exists while
  // paused and can go on from where it was.
  ASSERT_TRUE(runMainLoopUntil([&] { return testing::processState(*pid) == 'T'; }, 5000));
  // The condition is never true, so this just runs the main loop for 300 ms. The check after it
  // shows that nothing wakes the process again in that time.
  runMainLoopUntil([] { return false; }, 300);
  EXPECT_EQ(testing::processState(*pid), 'T');
  // A pause is kept apart from the status, so a paused job still counts as running.
  EXPECT_EQ(r.job(job.id).status, JobStatus::running);
  r.queue->setPaused(job.id, false);
  // The file is looked for only after the resumed job has ended, as FFmpeg writes to a part file
  // until then.
  ASSERT_TRUE(finished(job, 120000));
  const Job done = r.job(job.id);
  EXPECT_EQ(done.status, JobStatus::done) << done.error.value_or("");
  ASSERT_TRUE(done.resultPath);
  EXPECT_TRUE(std::filesystem::is_regular_file(*done.resultPath));
}

}  // namespace
}  // namespace tandrel
