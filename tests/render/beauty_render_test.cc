// Rendering a beautified reel: the fake tracker puts one face at x 0.25..0.35,
// y 0.2..0.38 of a source whose left half is red, and the render tracks it
// (once) before drawing the beauty inside its ellipse.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "../core/db_test_support.h"
#include "core/db/app_database.h"
#include "core/ffmpeg_service.h"
#include "core/job_queue.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "core/transcript_repository.h"
#include "fx/face_analysis_service.h"
#include "fx/face_reframe_service.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "render/render_service.h"
#include "render_test_support.h"
#include "support/test_support.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Members are initialised in this order: the previous texts are saved before the constructor
// switches them, and the database exists before the paths and repositories that use it.
struct BeautyRenderFixture {
  AppLocalizations previous = currentTexts();
  testing::TestDatabase t;
  fs::path root = t.dir / "project";
  fs::path runLog = t.dir / "runs.jsonl";
  testing::ScopedEnv logEnv{"TANDREL_FAKE_FACETRACK_LOG", runLog.string()};
  std::shared_ptr<ProjectRepository> projects = std::make_shared<ProjectRepository>(t.db);
  std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
  Reel reel;

  // The texts are set to English because the test compares a status message word for word.
  BeautyRenderFixture() {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    t.db->run([this](DbSession& s) {
      testing::insertRenderProject(s, root, testing::renderMedia().halves);
    });
    // The whole 4:3 source in the middle of a 16:9 frame: 960 × 720 at x 160.
    reel.id = "r1";
    reel.projectId = "p1";
    reel.title = "Faces";
    reel.aspectRatio = ReelAspect::landscape16x9;
    // At the 720 lines of options() the frame is 1280 wide, so the bars are (1280 - 960) / 2 = 160
    // each.
    reel.reframe = ReframeMode::fitBlack;
    // The id "s0" is the key under which beautified() stores its settings, and the range 0 to 1000
    // reappears in the face cache's file name.
    reel =
        reel.withSegments({ReelSegment{.id = "s0", .assetId = "a1", .startMs = 0, .endMs = 1000}});
  }
  // The current texts are shared by the whole process, so they are put back for the tests that
  // follow.
  ~BeautyRenderFixture() {
    queue->dispose();
    setCurrentTexts(previous);
  }

  RenderServiceSetup setup() {
    ToolLocator tools = testing::systemTools();
    RenderServiceSetup s;
    s.priority = ProcessPriority::normal;
    s.processors = 2;
    s.projects = projects;
    s.reels = std::make_shared<ReelRepository>(t.db);
    s.transcripts = std::make_shared<TranscriptRepository>(t.db);
    s.ffmpeg = std::make_shared<FfmpegService>(tools);
    s.tools = {{VideoEncoder::x264}, 5};
    // An empty optional gives the service no figure for free space, whatever disk the test runs
    // on.
    s.freeSpace = [](const std::string&) { return std::optional<int64_t>(); };
    s.now = [] { return std::chrono::system_clock::from_time_t(1'780'000'000); };
    // The override must be in place before the FaceTrackerTool below is built from these tools, so
    // that it gets the fixture's tracker.
    tools.overrides[Tool::facetrack] = testing::fixturePath("bin/facetrack").string();
    s.faceReframe = std::make_shared<FaceReframeService>(
        projects, FaceTrackerTool(tools, ProcessRunner()), queue);
    // Takes the reframe service made just above, so the two must be built in this order; both
    // share the fixture's queue.
    s.faceAnalysis = std::make_shared<FaceAnalysisService>(projects, s.faceReframe, queue);
    return s;
  }

  static RenderOptions options() {
    RenderOptions o;
    o.resolution = OutputResolution::r720;
    o.quality = RenderQuality::draft;
    return o;
  }

  // Counts the lines of the log named by the environment variable. A log that does not exist yet
  // fails to open and counts as 0 runs.
  int runs() const {
    std::ifstream in(runLog);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
};

// Only the shine varies between calls, so two renders can differ in their beauty settings while
// needing the same face track.
ReelComposition beautified(int shine) {
  SegmentSettings settings;
  settings.beauty = BeautySettings{.brighten = 40, .shine = shine};
  return ReelComposition().withSegmentSettings("s0", settings);
}

TEST(BeautyRender, TracksOnceAndChangesOnlyTheFace) {
  BeautyRenderFixture f;
  RenderService service(f.setup());
  std::vector<std::string> statuses;
  const auto faced = service.renderReel(
      f.reel, std::nullopt,
      [&](double, const std::string& status) {
        // Progress can repeat a status many times; only changes are kept, so the front entry is
        // the first step reported.
        if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
      },
      BeautyRenderFixture::options(), beautified(100));
  ASSERT_TRUE(faced);
  EXPECT_EQ(f.runs(), 1);
  ASSERT_FALSE(statuses.empty());
  // Tracking has to be reported before anything else, since the beauty cannot be placed until the
  // face is known.
  EXPECT_EQ(statuses.front(), "Face analysis 1/1…");
  EXPECT_TRUE(fs::exists(f.root / "cache/a1_face_v1_0_1000.json"));

  // From the cache the second time.
  const auto again = service.renderReel(f.reel, std::nullopt, nullptr,
                                        BeautyRenderFixture::options(), beautified(60));
  ASSERT_TRUE(again);
  // The shine went from 100 to 60, yet the count stays at 1: the cached track does not depend on
  // the beauty settings.
  EXPECT_EQ(f.runs(), 1);

  // Without beauty nothing is tracked.
  const auto plain = service.renderReel(f.reel, std::nullopt, nullptr,
                                        BeautyRenderFixture::options(), ReelComposition());
  ASSERT_TRUE(plain);
  EXPECT_EQ(f.runs(), 1);

  // The ellipse's centre, (0.3, 0.279) of the source, is at (448, 201);
  // (448, 540) is red too, well below the face.
  struct Probe {
    const char* name;
    int x, y;
    bool changed;
  };
  // Source positions become frame pixels past the 160 bar: 160 + 0.3 × 960 = 448 and 0.279 × 720 =
  // 201. Going back, x 1000 is (1000 - 160) / 960 = 0.875, in the source's right half.
  for (const Probe& probe :
       {Probe{"inside the face", 448, 201, true}, Probe{"below the face", 448, 540, false},
        Probe{"right half", 1000, 201, false}}) {
    SCOPED_TRACE(probe.name);
    // Both renders are sampled at the middle of the one second reel. Comparing with the plain
    // render, not with fixed colours, leaves out what scaling and encoding do to both.
    const std::vector<int> with = testing::pixelAt(*faced, 0.5, probe.x, probe.y);
    const std::vector<int> without = testing::pixelAt(*plain, 0.5, probe.x, probe.y);
    int largest = 0;
    for (size_t c = 0; c < 3; ++c) largest = std::max(largest, std::abs(with[c] - without[c]));
    if (probe.changed) {
      EXPECT_GT(largest, 10);
    } else {
      // The two files are encoded separately, so an untouched pixel may still differ by a step or
      // two.
      EXPECT_LE(largest, 2);
    }
  }
}

}  // namespace
}  // namespace tandrel
