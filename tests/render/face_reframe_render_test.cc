// Rendering a reel that follows faces: the fake tracker puts a face at the
// left (centre x 0.3) of a source whose left half is red and right half blue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../core/db_test_support.h"
#include "core/app_failure.h"
#include "core/db/app_database.h"
#include "core/ffmpeg_service.h"
#include "core/job_queue.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "core/transcript_repository.h"
#include "fx/face_reframe_service.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "render/render_service.h"
#include "render_test_support.h"
#include "support/test_support.h"
#include "timeline/reel.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Members are initialised in the order they are declared, so t has to stay above root and
// projects, which are built from it. The texts in force are stored in previous before the
// constructor body switches to English.
struct FaceRenderFixture {
  AppLocalizations previous = currentTexts();
  testing::TestDatabase t;
  fs::path root = t.dir / "project";
  std::shared_ptr<ProjectRepository> projects = std::make_shared<ProjectRepository>(t.db);
  std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
  Reel reel;

  FaceRenderFixture() {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    t.db->run([this](DbSession& s) {
      testing::insertRenderProject(s, root, testing::renderMedia().halves);
    });
    reel.id = "r1";
    reel.projectId = "p1";
    reel.title = "Faces";
    reel.reframe = ReframeMode::autoFace;
    // Two spans of one second from the same asset, so tracking has two separate ranges to analyse
    // and the reel lasts two seconds.
    reel = reel.withSegments(
        {ReelSegment{.id = "s0", .assetId = "a1", .startMs = 0, .endMs = 1000},
         ReelSegment{.id = "s1", .assetId = "a1", .startMs = 1000, .endMs = 2000}});
  }
  ~FaceRenderFixture() {
    // The queue is shared with the services that setup() builds, and it is disposed while the
    // database is still alive, because members are destroyed only after this body.
    queue->dispose();
    setCurrentTexts(previous);
  }

  // Passing false leaves faceReframe unset, which is how a test gets a render service that can't
  // track faces.
  RenderServiceSetup setup(bool withFaces = true) {
    ToolLocator tools = testing::systemTools();
    RenderServiceSetup s;
    s.priority = ProcessPriority::normal;
    s.processors = 2;
    s.projects = projects;
    s.reels = std::make_shared<ReelRepository>(t.db);
    s.transcripts = std::make_shared<TranscriptRepository>(t.db);
    s.ffmpeg = std::make_shared<FfmpegService>(tools);
    s.tools = {{VideoEncoder::x264}, 5};
    s.freeSpace = [](const std::string&) { return std::optional<int64_t>(); };
    s.now = [] { return std::chrono::system_clock::from_time_t(1'780'000'000); };
    // Set after the FFmpeg service is built and before the tracker tool is, since the tracker must
    // be given the locator that points at the fake program.
    tools.overrides[Tool::facetrack] = testing::fixturePath("bin/facetrack").string();
    if (withFaces) {
      s.faceReframe = std::make_shared<FaceReframeService>(
          projects, FaceTrackerTool(tools, ProcessRunner()), queue);
    }
    return s;
  }

  static RenderOptions options() {
    RenderOptions o;
    o.resolution = OutputResolution::r720;
    o.quality = RenderQuality::draft;
    return o;
  }

  std::vector<std::string> rendersFolder() const {
    // With an error code, a renders folder that doesn't exist gives an empty list instead of an
    // exception.
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root / "renders", error)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

// The wide gap between the two limits tolerates shifts from encoding, while a blend such as 128,
// 0, 128 counts as neither red nor blue.
bool isRed(const std::vector<int>& rgb) { return rgb[0] > 150 && rgb[2] < 100; }
bool isBlue(const std::vector<int>& rgb) { return rgb[2] > 150 && rgb[0] < 100; }

TEST(FaceReframeRender, CropsFollowTheTrackedFace) {
  FaceRenderFixture f;
  RenderService service(f.setup());
  std::vector<std::string> statuses;
  const auto path = service.renderReel(
      f.reel, std::nullopt,
      [&](double, const std::string& status) {
        // Progress repeats the same status many times, so only changes are kept.
        if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
      },
      FaceRenderFixture::options());
  ASSERT_TRUE(path);
  EXPECT_EQ(statuses.front(), "Face analysis 1/2…");
  // At three quarters of the width a centred crop shows the blue half; the
  // crop around the face at the left still shows red, in both segments.
  for (double at : {0.5, 1.5}) {
    // The times are the middles of the two segments, 0-1 s and 1-2 s of the reel.
    SCOPED_TRACE(at);
    EXPECT_TRUE(isRed(testing::pixelAt(*path, at, 540, 640)));
    EXPECT_TRUE(isRed(testing::pixelAt(*path, at, 60, 640)));
  }
  // Both spans are in the cache.
  EXPECT_TRUE(fs::exists(f.root / "cache/a1_face_v1_0_1000.json"));
  EXPECT_TRUE(fs::exists(f.root / "cache/a1_face_v1_1000_2000.json"));

  // The same reel centred shows blue there.
  Reel centred = f.reel;
  // Only the mode differs from the first render, so a change of colour at the same pixel comes
  // from the crop.
  centred.reframe = ReframeMode::center;
  const auto plain =
      service.renderReel(centred, std::nullopt, nullptr, FaceRenderFixture::options());
  ASSERT_TRUE(plain);
  EXPECT_TRUE(isBlue(testing::pixelAt(*plain, 0.5, 540, 640)));
}

TEST(FaceReframeRender, RefusedWithoutTheServiceAndCancelledWhileTracking) {
  FaceRenderFixture f;
  RenderService without(f.setup(false));
  try {
    without.renderReel(f.reel, std::nullopt, nullptr, FaceRenderFixture::options());
    // Reached only when nothing was thrown. The message compared below depends on the English
    // texts set by the fixture.
    ADD_FAILURE() << "rendered without face tracking";
  } catch (const ValidationFailure& failure) {
    EXPECT_EQ(failure.message(), "Auto crop (face) isn't available");
  }

  // Has to be in place before the render starts the fake tracker, which then hangs, so only
  // cancelling can end the wait.
  testing::ScopedEnv hang("TANDREL_FAKE_FACETRACK", R"({"hang": true})");
  RenderService service(f.setup());
  CancelToken cancel;
  std::atomic<bool> tracking{false};
  std::thread canceller([&] {
    while (!tracking.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The first progress call shows that the render is under way; the extra delay lets it get into
    // the tracking itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancel.cancel();
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(service.renderReel(
                   f.reel, cancel, [&](double, const std::string&) { tracking = true; },
                   FaceRenderFixture::options()),
               CancelledFailure);
  // Joined before cancel and tracking go out of scope, as the thread uses both by reference.
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  // A cancelled render must leave no partial output behind.
  EXPECT_TRUE(f.rendersFolder().empty());
}

}  // namespace
}  // namespace tandrel
