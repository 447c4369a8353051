// Drive on a local fake: a 200 MB Drive file through the import job's
// downloader (a fresh bearer token asked for each request) against the
// plain resumable downloader on the same server in the same run, and the
// backup of a 8.9 MB project document (a resumable replacement of its
// "project.json").

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/db/app_database.h"
#include "core/http_client.h"
#include "core/project_document.h"
#include "core/project_repository.h"
#include "core/uuid.h"
#include "media/drive_export_uploader.h"
#include "media/drive_import_job.h"
#include "media/google_auth.h"
#include "media/google_drive_client.h"
#include "media/resumable_downloader.h"
#include "render/export_service.h"
#include "support/drive_fake.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

// Measures Drive transfers against a local fake server. Two benchmarks download the same 200 MiB
// file from the same address, one with a plain ResumableDownloader and one with the downloader
// made by driveContentDownloader, so the gap between them is the cost of the Drive path. The third
// backs up a project through ExportService. All three share one DriveBenchFixture, which owns the
// server, the client, the database and the service, and is filled before any timed loop.
constexpr size_t kDriveBenchBytes = size_t{200} << 20;
// Appears both in the path the fixture serves and in the address the benchmarks request, so the
// two stay in step.
constexpr char kDriveBenchId[] = "Ab12Cd34Ef_x";

// Sends every endpoint, token and API alike, to the fake server. The access token expires 10 hours
// ahead, so it does not run out during the benchmarks.
std::shared_ptr<GoogleDriveClient> benchDriveClient(const testing::FakeHttpServer& server) {
  const GoogleOAuthSettings settings{.clientId = "client",
                                     .clientSecret = "secret",
                                     .authorizationUrl = server.url("/auth"),
                                     .tokenUrl = server.url("/token"),
                                     .apiRoot = server.url()};
  const GoogleCredentials credentials{
      .accessToken = {.type = "Bearer",
                      .data = "token",
                      .expiry = std::chrono::system_clock::now() + std::chrono::hours(10)},
      .refreshToken = "refresh",
      .idToken = std::nullopt,
      .scopes = {std::string(kDriveFileScope)}};
  return std::make_shared<GoogleDriveClient>(
      std::make_shared<AuthorizedClient>(settings, credentials, std::make_shared<HttpClient>()),
      server.url());
}

// A transcript JSON text of about `bytes` bytes.
std::string benchTranscript(size_t bytes) {
  // The size is checked before each segment is added, so the result passes `bytes` by at most one
  // segment and the closing brackets. The raw strings keep their backslashes, which leaves the
  // inner quotes escaped as JSON needs: i = 2 adds {"start":2000,"text":"kata \"dikutip\" 2"}
  // after a comma.
  std::string text = R"({"segments":[)";
  for (int i = 0; text.size() < bytes; ++i) {
    if (i) text += ',';
    text += R"({"start":)" + std::to_string(i * 1000) + R"(,"text":"kata \"dikutip\" )" +
            std::to_string(i) + R"("})";
  }
  return text + "]}";
}

// Member order matters here. The initialisers below run before the constructor body, and both
// drive and client need the server declared above them. Destruction goes the other way, so the
// service and the database are released before the temporary folder that holds the database file.
struct DriveBenchFixture {
  DriveBenchFixture() {
    std::string content(kDriveBenchBytes, '\0');
    for (size_t i = 0; i < content.size(); i += 4096) content[i] = static_cast<char>(i >> 12);
    server.serveFile(std::string("/drive/v3/files/") + kDriveBenchId, std::move(content));
    server.keepBodies(false);
    // 30 sources with 300 KB transcripts: an 8.9 MB document.
    db = AppDatabase::open(dir / "bench.sqlite");
    db->run([&](DbSession& s) {
      // A fixed time gives the rows the same dates on every run.
      const DateTime now = DateTime::fromSeconds(1'700'000'000);
      s.insert(Project{"p", "Trip", (dir / "Trip").string(), "local", now, now});
      // 296,000 bytes for each of 30 assets make about 8.88 MB; the asset fields add little to
      // that.
      const auto transcript = benchTranscript(size_t{296} * 1000);
      for (int a = 0; a < 30; ++a) {
        MediaAsset asset;
        asset.id = "asset-" + std::to_string(a);
        asset.projectId = "p";
        asset.sourceType = "local";
        asset.sourceRef = asset.localPath = "/home/u/Videos/clip" + std::to_string(a) + ".mp4";
        asset.title = "clip " + std::to_string(a);
        asset.createdAt = now;
        s.insert(asset);
        s.insert(TranscriptRow{asset.id, "whisper", "id", transcript, now});
      }
    });
    ExportServiceSetup setup;
    setup.projects = std::make_shared<ProjectRepository>(db);
    // The uploader shares the client that the import benchmark takes its downloader from.
    setup.drive = std::make_shared<GoogleDriveExportUploader>(client);
    service = std::make_shared<ExportService>(std::move(setup));
  }
  testing::TempDir dir;
  testing::FakeHttpServer server;
  testing::DriveFake drive{server};
  std::shared_ptr<GoogleDriveClient> client = benchDriveClient(server);
  std::shared_ptr<AppDatabase> db;
  std::shared_ptr<ExportService> service;
};

// Built once, on first use. Running a single benchmark still prepares both the big file and the
// project.
DriveBenchFixture& driveBenchFixture() {
  static DriveBenchFixture instance;
  return instance;
}

void BM_PlainDownloader(benchmark::State& state) {
  auto& f = driveBenchFixture();
  const ResumableDownloader downloader(std::make_shared<HttpClient>());
  for (auto _ : state) {
    // No checksum is passed and the progress callback does nothing, just as in the Drive
    // benchmark, so the two calls differ only in the downloader.
    downloader.download(driveContentUrl(*f.client, kDriveBenchId), f.dir / "plain.bin",
                        CancelToken(), [](const TransferProgress&) {});
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDriveBenchBytes));
}
BENCHMARK(BM_PlainDownloader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DriveImportDownloader(benchmark::State& state) {
  auto& f = driveBenchFixture();
  const auto downloader = driveContentDownloader(*f.client);
  for (auto _ : state) {
    downloader.download(driveContentUrl(*f.client, kDriveBenchId), f.dir / "drive.bin",
                        CancelToken(), [](const TransferProgress&) {});
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDriveBenchBytes));
}
BENCHMARK(BM_DriveImportDownloader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The first backup creates the folders and the file; the timed ones replace
// its content.
void BM_BackupProjectToDrive(benchmark::State& state) {
  auto& f = driveBenchFixture();
  f.drive.keepContents(false);
  f.service->backupProjectToDrive("p");
  // Builds the document once more, outside the timed loop, to report its real size, here in units
  // of 1,000,000 bytes.
  state.counters["document_mb"] =
      static_cast<double>(buildProjectDocument(f.db, "p").get().toJsonText().size()) / 1e6;
  for (auto _ : state) f.service->backupProjectToDrive("p");
}
BENCHMARK(BM_BackupProjectToDrive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
