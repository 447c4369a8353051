// A process killed while it imports a file with copying (the copy, the
// rename, the analysis) leaves, once the next start has cleaned up, the
// user's file as it was, no part or working file, no partial file under a
// final name, and rows and files that agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "core/db/db_session.h"
#include "core/ffmpeg_service.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/project_repository.h"
#include "core/transcript_repository.h"
#include "core/working_file_journal.h"
#include "db_test_support.h"
#include "media/media_import_service.h"
#include "support/child_process.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "tool_test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kImporterVariable = "TANDREL_IMPORTER";

// The importer: imports <dir>/user/clip.mp4 with copying into project p1
// (root <dir>/project), as the program does, writes <dir>/done once every
// job has ended and waits to be killed.
[[noreturn]] void importUntilKilled(const fs::path& dir) {
  WorkingFileJournal::open(dir / "working");
  auto db = AppDatabase::open(dir / "tandrel.sqlite");
  MediaAnalysisContext context;
  context.projects = std::make_shared<ProjectRepository>(db);
  context.transcripts = std::make_shared<TranscriptRepository>(db);
  context.ffmpeg = std::make_shared<FfmpegService>(testing::locatorWith());
  const auto queue = std::make_shared<JobQueue>();
  MediaImportService service(std::move(context),
                             YtDlpDownloader(testing::locatorWith(), ProcessRunner()), queue);
  const auto project = *ProjectRepository(db).findProject("p1").get();
  (void)service.importLocalFiles(project, {(dir / "user" / "clip.mp4").string()}, true);
  runMainLoopUntil(
      [&] {
        for (const auto& job : queue->jobsOf("p1")) {
          if (isJobActive(job)) return false;
        }
        return true;
      },
      60000);
  testing::writeFile(dir / "done", "");
  for (;;) ::pause();
}

[[maybe_unused]] const bool kImporter =
    testing::becomeChildWhenSet(kImporterVariable, importUntilKilled);

bool anyFile(const fs::path& folder, const std::function<bool(const std::string&)>& matches) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (matches(it->path().filename().string())) return true;
  }
  return false;
}

TEST(ImportCrash, AKilledImportLeavesNoPartialOrLeftoverFile) {
  // Lossless, so the copy takes long enough to be caught half-way.
  testing::TempDir media;
  const auto clip = media / "clip.mp4";
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=3", "-f",
                          "lavfi", "-i", "sine=duration=3", "-c:v", "libx264", "-qp", "0",
                          "-preset", "ultrafast", "-c:a", "aac", "-shortest", clip.string()});
  const auto clipBytes = testing::readFile(clip);

  // Where each round kills: during the copy, right after its rename, while
  // the analysis writes, or a moment after the start.
  const std::function<bool(const fs::path&)> points[] = {
      [](const fs::path& project) { return fs::exists(project / "source" / "clip.mp4.part"); },
      [](const fs::path& project) { return fs::exists(project / "source" / "clip.mp4"); },
      [](const fs::path& project) {
        return anyFile(project / "cache", [](const std::string& name) {
          return name.find(".part") != std::string::npos || name.ends_with(".pcm");
        });
      },
      [](const fs::path&) { return false; },
  };
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testing::TempDir dir;
    const auto project = dir / "project";
    testing::writeFile(dir / "user" / "clip.mp4", clipBytes);
    AppDatabase::open(dir / "tandrel.sqlite")->run([&](DbSession& s) {
      auto row = testing::sampleProject("p1");
      row.rootPath = project.string();
      s.insert(row);
    });

    const int importer =
        testing::startSelfAsChild(kImporterVariable, dir.path().string(), "ImportCrash.*");
    ASSERT_GT(importer, 0);
    const auto& reached = points[round % 4];
    const auto started = std::chrono::steady_clock::now();
    const auto waitAtMost = round % 4 == 3 ? std::chrono::milliseconds(random() % 600)
                                           : std::chrono::milliseconds(20000);
    while (!reached(project) && !fs::exists(dir / "done") &&
           std::chrono::steady_clock::now() - started < waitAtMost) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    testing::killChild(importer);
    // FFmpeg ends with its parent; wait until it has.
    for (int i = 0; i < 100 && testing::processWithArguments(dir.path().string(), "ffmpeg"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // The next start.
    (void)WorkingFileJournal::cleanUpEarlierRuns(dir / "working");

    EXPECT_EQ(testing::readFile(dir / "user" / "clip.mp4"), clipBytes) << "the user's file";
    EXPECT_FALSE(anyFile(project, [](const std::string& name) {
      return name.find(".part") != std::string::npos || name.ends_with(".pcm");
    })) << "a part or working file is left";
    EXPECT_TRUE(!fs::exists(dir / "working") || fs::is_empty(dir / "working"));

    auto db = AppDatabase::open(dir / "tandrel.sqlite");
    const auto rows = ProjectRepository(db).listAssets("p1").get();
    ASSERT_LE(rows.size(), 1u);
    for (const auto& row : rows) {
      // The copy is whole or not there at all.
      if (fs::exists(row.localPath)) EXPECT_EQ(fs::file_size(row.localPath), clipBytes.size());
      for (const auto& derived : {row.thumbnailPath, row.waveformPath, row.stripPath}) {
        if (derived) EXPECT_GT(fs::file_size(*derived), 0u) << *derived;
      }
    }
    // Every file in the source folder is a row's.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(project / "source", error)) {
      EXPECT_TRUE(!rows.empty() && entry.path() == rows.front().localPath) << entry.path();
    }
  }
}

}  // namespace
}  // namespace tandrel
