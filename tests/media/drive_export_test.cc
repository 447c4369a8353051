// Exports that upload through the real Drive uploader to the Drive fake on
// 127.0.0.1, with real FFmpeg renders.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../core/db_test_support.h"
#include "core/db/app_database.h"
#include "core/export_lookup.h"
#include "core/export_repository.h"
#include "core/ffmpeg_service.h"
#include "core/http_client.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/media_probe.h"
#include "core/project_repository.h"
#include "core/reel_repository.h"
#include "core/tool_locator.h"
#include "core/transcript_repository.h"
#include "core/working_file_journal.h"
#include "drive_test_client.h"
#include "media/drive_export_uploader.h"
#include "media/google_auth.h"
#include "media/google_drive_client.h"
#include "render/export_preset.h"
#include "render/export_service.h"
#include "render/render_service.h"
#include "support/child_process.h"
#include "support/drive_fake.h"
#include "support/fake_http_server.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "timeline/reel.h"

namespace tandrel {
namespace {

using testing::DriveFake;
using testing::FakeHttpServer;

// Set only for the child process; its value is the folder that parent and child share.
constexpr char kDriveExporterVariable[] = "TANDREL_TEST_DRIVE_EXPORTER";

// The fixed PATH and an executable path that does not exist tie the lookup to the system's FFmpeg,
// whatever environment the test was started from.
ToolLocator driveExportTools() {
  ToolLocator locator;
  locator.environment = {{"PATH", "/usr/bin:/bin"}};
  locator.executablePath = "/nonexistent/tandrel";
  return locator;
}

// A project "Trip" with a 1 s source and a reel "Day 1" on it, exported by
// a service whose Drive is the fake's.
struct DriveExportFixture {
  explicit DriveExportFixture(const std::filesystem::path& clip) {
    t.db->run([&](DbSession& s) {
      Project project = testing::sampleProject("p1");
      project.name = "Trip";
      project.rootPath = (t.dir / "project").string();
      s.insert(project);
      MediaAsset asset = testing::sampleAsset("a1", "p1");
      asset.localPath = clip.string();
      asset.durationMs = 600;
      asset.width = 160;
      asset.height = 90;
      s.insert(asset);
      // The reel exists twice: as this row, which the repositories read, and as the `reel` member,
      // which is handed to the service. Their ids and project ids have to agree.
      auto row = testing::sampleReel("r1", "p1");
      row.postTitle = "Title";
      s.insert(row);
    });
    reel.id = "r1";
    reel.projectId = "p1";
    reel.title = "Day 1";
    // withSegments returns the changed reel, hence the assignment. The single segment, 0 to 600
    // ms, covers the whole duration recorded for the asset.
    reel =
        reel.withSegments({ReelSegment{.id = "s0", .assetId = "a1", .startMs = 0, .endMs = 600}});

    auto client = testing::driveTestClient(server);

    RenderServiceSetup setup;
    setup.priority = ProcessPriority::normal;
    setup.processors = 2;
    setup.projects = std::make_shared<ProjectRepository>(t.db);
    setup.reels = std::make_shared<ReelRepository>(t.db);
    setup.transcripts = std::make_shared<TranscriptRepository>(t.db);
    setup.ffmpeg = std::make_shared<FfmpegService>(driveExportTools());
    // Rendering and exporting share one queue, so disposing of it in the destructor reaches the
    // jobs of both.
    setup.jobQueue = queue;
    // x264 encodes in software, so the test needs no hardware encoder.
    setup.tools = {{VideoEncoder::x264}, 5};
    ExportServiceSetup exportSetup;
    exportSetup.projects = setup.projects;
    exportSetup.reels = setup.reels;
    exportSetup.transcripts = setup.transcripts;
    exportSetup.exports = std::make_shared<ExportRepository>(t.db);
    exportSetup.ffmpeg = setup.ffmpeg;
    exportSetup.jobQueue = queue;
    exportSetup.render = std::make_shared<RenderService>(setup);
    exportSetup.drive = std::make_shared<GoogleDriveExportUploader>(client);
    service = std::make_shared<ExportService>(exportSetup);
  }
  // The body runs before the members are destroyed, so the queue is disposed of while the database
  // and the server still exist. A copy would share the queue and dispose of it a second time, so
  // copying is ruled out.
  ~DriveExportFixture() { queue->dispose(); }
  DriveExportFixture(const DriveExportFixture&) = delete;
  DriveExportFixture& operator=(const DriveExportFixture&) = delete;

  // True means that the export ended within 120 s, not that it succeeded; callers check the rows
  // and files for that. The future is polled with a zero wait because blocking on it would stop
  // the main loop. The pattern "clip" fixes the file names the tests look for.
  bool exportTo(const std::filesystem::path& out) {
    ExportPreset preset = builtInExportPresets().front();
    preset.resolution = OutputResolution::r720;
    preset.quality = RenderQuality::draft;
    const ExportRequest request{.preset = preset,
                                .exportDir = out.string(),
                                .uploadToDrive = true,
                                .writeSubtitles = false,
                                .namePattern = "clip"};
    const auto done = service->enqueueExports({reel}, request);
    return runMainLoopUntil(
        [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        120000);
  }

  testing::TestDatabase t;
  FakeHttpServer server;
  DriveFake drive{server};
  std::shared_ptr<JobQueue> queue = std::make_shared<JobQueue>();
  std::shared_ptr<ExportService> service;
  Reel reel;
};

// Ordering by rowid keeps the rows in the order they were inserted.
std::vector<ExportRow> exportRows(AppDatabase& db) {
  return db.run([](DbSession& s) { return s.selectRows<ExportRow>("1", {}, "rowid"); });
}

TEST(DriveExport, FilesGoToQuorvelSlashProjectAndTheRowIsUploaded) {
  testing::TempDir dir;
  DriveExportFixture f(testing::makeTestClip(dir.path()));
  ASSERT_TRUE(f.exportTo(dir / "out"));
  const auto files = f.drive.files();
  // Guards the fixed indexes used below: 0 and 1 are the nested folders, 2 is the first uploaded
  // file.
  ASSERT_GE(files.size(), 4U);
  EXPECT_EQ(files[0].name, "Quorvel");
  EXPECT_EQ(files[0].parents, std::vector<std::string>{"root"});
  EXPECT_EQ(files[1].name, "Trip");
  EXPECT_EQ(files[1].parents, std::vector<std::string>{files[0].id});
  std::vector<std::string> uploaded;
  for (size_t i = 2; i < files.size(); ++i) {
    EXPECT_EQ(files[i].parents, std::vector<std::string>{files[1].id});
    // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not the bytes of a
    // video.
    EXPECT_TRUE(files[i].content == testing::readFile(dir / "out" / files[i].name))
        << files[i].name;
    uploaded.push_back(files[i].name + " " + files[i].mimeType);
  }
  EXPECT_EQ(uploaded, (std::vector<std::string>{"clip.mp4 video/mp4", "clip.jpg image/jpeg",
                                                "clip.caption.txt text/plain"}));
  const auto rows = exportRows(*f.t.db);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].status, "uploaded");
  // The list above puts clip.mp4 first, so files[2] is the video: the row has to point at it, not
  // at the cover or the caption.
  EXPECT_EQ(rows[0].driveFileId, files[2].id);
  EXPECT_EQ(rows[0].driveLink, "https://drive.example/file/" + files[2].id);

  // A second export finds the folders again.
  ASSERT_TRUE(f.exportTo(dir / "out"));
  // Each comparison adds 0 or 1. Two folders after two exports means that the second created
  // neither again.
  size_t folders = 0;
  for (const auto& file : f.drive.files()) folders += file.mimeType == kDriveFolderMimeType;
  EXPECT_EQ(folders, 2U);
}

// The child: exports with Drive answering 503 to every chunk (so the upload
// keeps waiting), writes <dir>/where and, once a chunk arrived,
// <dir>/uploading, then waits to be killed.
[[noreturn]] void exportToDriveUntilKilled(const std::filesystem::path& dir) {
  DriveExportFixture f(testing::makeTestClip(dir));
  // Opened before the export starts, so that the journal in `dir` is there for the parent to clean
  // up from after the kill.
  WorkingFileJournal::open(dir / "working");
  f.drive.failChunks(std::vector<DriveFake::ChunkFault>(6, {.status = 503}));
  // Written under another name and then renamed, so "where" appears only with its full content.
  // This also happens before the watcher starts, so once "uploading" exists, "where" can be read.
  testing::writeFile(dir / "where.part", f.t.dir.path().string());
  std::filesystem::rename(dir / "where.part", dir / "where");
  // A thread of its own, because exportTo keeps this one busy with the main loop. It is not
  // joined: the function does not return, and the kill ends both threads.
  std::thread watcher([&] {
    for (;;) {
      for (const auto& request : f.server.requests()) {
        if (request.method == "PUT") {
          testing::writeFile(dir / "uploading", "");
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  (void)f.exportTo(dir / "out");
  // pause() returns after a handled signal, hence the loop.
  for (;;) ::pause();
}

// Initialized with the program's globals, so a process started with the variable set turns into
// the exporter instead of running the tests. In an ordinary run the variable is unset.
[[maybe_unused]] const bool kDriveExporter =
    testing::becomeChildWhenSet(kDriveExporterVariable, exportToDriveUntilKilled);

TEST(DriveExportCrash, KilledDuringTheUploadTheRowStaysRenderedWithItsFilesWhole) {
  testing::TempDir dir;
  const int exporter =
      testing::startSelfAsChild(kDriveExporterVariable, dir.path().string(), "DriveExportCrash.*");
  ASSERT_GT(exporter, 0);
  const auto started = std::chrono::steady_clock::now();
  // The file is the signal that a chunk request has arrived. The loop also ends after 120 s, so
  // the assertion that follows tells a timeout from a real start of the upload.
  while (!std::filesystem::exists(dir / "uploading") &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(120)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(std::filesystem::exists(dir / "uploading"));
  EXPECT_TRUE(testing::killChild(exporter));

  // The next start.
  const std::filesystem::path databaseFolder = testing::readFile(dir / "where");
  const auto db = AppDatabase::open(databaseFolder / "tandrel.sqlite");
  (void)WorkingFileJournal::cleanUpEarlierRuns(
      dir / "working",
      [&](const std::filesystem::path& owner) { return hasExportAt(*db, owner.string()); });
  // The render was recorded before the upload began, so one row has to be left: "rendered",
  // without a Drive id, and with its files surviving the clean-up above.
  const auto rows = exportRows(*db);
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].status, "rendered");
  EXPECT_FALSE(rows[0].driveFileId);
  const auto out = dir / "out";
  EXPECT_EQ(rows[0].localPath, (out / "clip.mp4").string());
  for (const char* name : {"clip.mp4", "clip.jpg", "clip.caption.txt"}) {
    EXPECT_TRUE(std::filesystem::exists(out / name)) << name;
  }
  // Existing is not enough: FFmpeg's probe has to read a duration from the video, which a file cut
  // off midway may not give.
  EXPECT_GT(FfmpegService(driveExportTools()).probe((out / "clip.mp4").string()).durationMs, 0);
  std::filesystem::remove_all(databaseFolder);
}

}  // namespace
}  // namespace tandrel
