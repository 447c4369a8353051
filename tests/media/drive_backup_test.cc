// Project backups on the Drive fake through the export service and the real
// Drive uploader: backing up, listing and restoring.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../core/db_test_support.h"
#include "core/app_failure.h"
#include "core/db/app_database.h"
#include "core/project_document.h"
#include "core/project_repository.h"
#include "drive_test_client.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/drive_export_uploader.h"
#include "media/drive_project_files.h"
#include "render/export_service.h"
#include "support/drive_fake.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::DriveFake;
using testing::FakeHttpServer;

// A transcript JSON text of about `bytes` bytes.
std::string backupTranscript(size_t bytes) {
  // The size is tested before each segment is added, so the result exceeds `bytes` by at most one
  // segment and the closing "]}". The first segment is {"start":0,"text":"kata \"dikutip\" 0"};
  // its escaped quotes have to survive being stored in the document and read back.
  std::string text = R"({"segments":[)";
  for (int i = 0; text.size() < bytes; ++i) {
    if (i) text += ',';
    text += R"({"start":)" + std::to_string(i * 1000) + R"(,"text":"kata \"dikutip\" )" +
            std::to_string(i) + R"("})";
  }
  return text + "]}";
}

// Only the project repository and the uploader are set, which is all that backing up, listing and
// restoring use here. A null `drive` gives the service of a signed-out user.
std::shared_ptr<ExportService> backupService(const std::shared_ptr<AppDatabase>& db,
                                             std::shared_ptr<DriveExportUploader> drive) {
  ExportServiceSetup setup;
  setup.projects = std::make_shared<ProjectRepository>(db);
  setup.drive = std::move(drive);
  return std::make_shared<ExportService>(std::move(setup));
}

// A database, the Drive fake and an export service whose Drive it is.
struct BackupWorld {
  BackupWorld()
      : service(backupService(
            db.db, std::make_shared<GoogleDriveExportUploader>(testing::driveTestClient(server)))) {
  }

  // A project "Trip's" with one source whose transcript is about
  // `transcriptBytes` long.
  void insertProject(size_t transcriptBytes) {
    // The root path lies in this world's own temporary folder, which lets a restore elsewhere
    // prove that it sets a new path.
    db.db->run([&](DbSession& s) {
      Project project = testing::sampleProject("p1");
      project.name = "Trip's";
      project.rootPath = (db.dir / "work" / "Trip's").string();
      s.insert(project);
      MediaAsset asset = testing::sampleAsset("a1", "p1");
      asset.linked = true;
      s.insert(asset);
      s.insert(TranscriptRow{.assetId = "a1",
                             .source = "whisper",
                             .language = "id",
                             .data = backupTranscript(transcriptBytes),
                             .updatedAt = DateTime::fromSeconds(1'700'000'010)});
    });
  }
  // Built from the database at the moment of the call. Compare it with an upload before changing
  // any rows, or the two differ.
  std::string documentText() { return buildProjectDocument(db.db, "p1").get().toJsonText(); }
  std::vector<DriveFake::File> named(const std::string& name) const {
    std::vector<DriveFake::File> found;
    for (const auto& file : drive.files()) {
      if (file.name == name) found.push_back(file);
    }
    return found;
  }
  // Method and upload type of each request that stores content, in order.
  std::vector<std::string> uploadTypes() const {
    // The chunks of a resumable upload are PUT requests and are skipped. Such an upload therefore
    // counts once, by the POST or PATCH that opens it, however many chunks follow.
    std::vector<std::string> types;
    for (const auto& request : server.requests()) {
      const auto type = request.query.find("uploadType");
      if (request.method == "PUT" || type == request.query.end()) continue;
      types.push_back(request.method + " " + type->second);
    }
    return types;
  }

  // The order matters: the fake Drive is built on the server, and the service's initializer uses
  // both the database and the server, so the service comes last.
  testing::TestDatabase db;
  FakeHttpServer server;
  DriveFake drive{server};
  std::shared_ptr<ExportService> service;
};

class DriveBackupTest : public ::testing::Test {
 protected:
  // The current texts belong to the whole process. English is set because the tests compare
  // messages literally, and the destructor sets "id" so that English does not carry over into
  // later tests.
  DriveBackupTest() { setCurrentTexts(AppLocalizations::forLocale("en")); }
  ~DriveBackupTest() override { setCurrentTexts(AppLocalizations::forLocale("id")); }

  BackupWorld world_;
};

TEST_F(DriveBackupTest, BackingUpTwiceKeepsOneFileWithTheSecondContentAndRestoresIt) {
  struct Case {
    const char* name;
    size_t transcriptBytes;
    std::vector<std::string> uploads;
  };
  // The first entry of each list is the backup that creates the file (POST), the second the one
  // that replaces its content (PATCH). 2000 bytes fit into one request; 8900 * 1000 bytes do not,
  // so both backups open a resumable upload.
  const std::vector<Case> cases = {
      {"small", 2000, {"POST multipart", "PATCH media"}},
      // Above Drive's 5 MB limit for one request.
      {"8.9 MB", size_t{8900} * 1000, {"POST resumable", "PATCH resumable"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a world of its own instead of world_, so its request log and file list hold
    // nothing from the case before.
    BackupWorld w;
    w.insertProject(c.transcriptBytes);
    w.service->backupProjectToDrive("p1");
    const auto first = w.named("project.json");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].content, w.documentText());
    // A second asset makes the document differ from the first backup. Without it, a second backup
    // that uploaded nothing would go unnoticed.
    w.db.db->run([](DbSession& s) {
      MediaAsset asset = testing::sampleAsset("a2", "p1");
      asset.linked = true;
      s.insert(asset);
    });
    w.service->backupProjectToDrive("p1");

    const auto files = w.named("project.json");
    ASSERT_EQ(files.size(), 1u);
    // The same id shows that the file was updated in place, not deleted and created again.
    EXPECT_EQ(files[0].id, first[0].id);
    EXPECT_NE(files[0].content, first[0].content);
    EXPECT_EQ(files[0].content, w.documentText());
    EXPECT_EQ(files[0].mimeType, "application/json");
    // One "Quorvel", one folder of the exact name (a quote in it) in it,
    // found again by the second backup, and the file in that folder.
    const auto quorvel = w.named("Quorvel");
    const auto folder = w.named("Trip's");
    ASSERT_EQ(quorvel.size(), 1u);
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_EQ(folder[0].parents, std::vector<std::string>{quorvel[0].id});
    EXPECT_EQ(files[0].parents, std::vector<std::string>{folder[0].id});
    EXPECT_EQ(w.uploadTypes(), c.uploads);

    // A fresh installation restores it into its work folder.
    testing::TestDatabase fresh;
    // The restorer has an empty database and shares only the server with the first world, so
    // whatever it restores must have come from Drive.
    const auto restorer = backupService(
        fresh.db, std::make_shared<GoogleDriveExportUploader>(testing::driveTestClient(w.server)));
    const auto backups = restorer->listDriveBackups();
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].id, files[0].id);
    const auto restored =
        restorer->restoreProjectFromDrive(files[0].id, (fresh.dir / "work").string());
    EXPECT_EQ(restored.projectName(), "Trip's");
    const auto project = ProjectRepository(fresh.db).findProject("p1").get();
    ASSERT_TRUE(project.has_value());
    // The document was made in the other world's folder. The restored path has to be the given
    // work folder plus the project name.
    EXPECT_EQ(project->rootPath, (fresh.dir / "work" / "Trip's").string());
    EXPECT_TRUE(fs::is_directory(fs::path(project->rootPath) / "source"));
    // Rows are read in asset_id order so that the two databases can be compared directly.
    const auto transcript = [](AppDatabase& db) {
      return db.run([](DbSession& s) { return s.selectRows<TranscriptRow>({}, {}, "asset_id"); });
    };
    EXPECT_EQ(transcript(*fresh.db), transcript(*w.db.db));
  }
}

TEST_F(DriveBackupTest, TheListingOffersTheFiftyNewestAndNamesTheNameless) {
  // Minutes 00 to 59 give each file its own time, and the files are added oldest first. The fifty
  // newest are then 59 down to 10, and the nameless one, minute 59, has to lead the list.
  for (int i = 0; i < 60; ++i) {
    const std::string minute = (i < 10 ? "0" : "") + std::to_string(i);
    world_.drive.add({.name = "project.json",
                      .mimeType = "application/json",
                      .parents = {"folder-" + std::to_string(i)},
                      .modifiedTime = "2025-03-01T10:" + minute + ":00.000Z",
                      .nameless = i == 59});
  }
  const auto backups = world_.service->listDriveBackups();
  ASSERT_EQ(backups.size(), 50u);
  EXPECT_EQ(backups.front().name, "(no name)");
  ASSERT_TRUE(backups.front().modifiedTime.has_value());
  // 1740826740 is 2025-03-01 10:59:00 UTC, the time given to the last file added.
  EXPECT_EQ(*backups.front().modifiedTime,
            std::chrono::system_clock::time_point(std::chrono::seconds(1740826740)));
  // The comparison is strict because no two files share a minute. It starts at 1, since entry 0 is
  // the nameless file checked above.
  for (size_t i = 1; i < backups.size(); ++i) {
    EXPECT_EQ(backups[i].name, "project.json");
    EXPECT_GT(*backups[i - 1].modifiedTime, *backups[i].modifiedTime);
  }
  EXPECT_EQ(world_.drive.queries().back(), "name = 'project.json' and trashed = false");
}

TEST_F(DriveBackupTest, RestoreFailuresAndTheSignedOutService) {
  // The byte 0xFF cannot occur in UTF-8, so this content is not valid JSON text. The restore has
  // to report it as a ValidationFailure and not let a parser's exception through.
  const auto bytes =
      world_.drive.add({.name = "project.json", .content = "{\"format\":\"tandrel-p\xff\"}"});
  // Turns the outcome into one comparable string, failure type included. An exception that is not
  // an AppFailure escapes and fails the test.
  const auto restore = [&](const std::string& id) {
    try {
      (void)world_.service->restoreProjectFromDrive(id, (world_.db.dir / "work").string());
    } catch (const AppFailure& failure) {
      return std::string(failure.typeName()) + ": " + failure.message();
    }
    return std::string("restored");
  };
  EXPECT_EQ(restore("Missing12345"), "NetworkFailure: Download failed (HTTP 404)");
  EXPECT_EQ(restore(bytes), "ValidationFailure: Not a Quorvel backup file");

  // Without an uploader each of the three calls has to be refused with the same message.
  const auto signedOut = backupService(world_.db.db, nullptr);
  const auto refusal = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const ValidationFailure& failure) {
      return failure.message();
    }
    return std::string("went through");
  };
  EXPECT_EQ(refusal([&] { signedOut->backupProjectToDrive("p1"); }), "Sign in to Google first");
  EXPECT_EQ(refusal([&] { (void)signedOut->listDriveBackups(); }), "Sign in to Google first");
  EXPECT_EQ(refusal([&] { (void)signedOut->restoreProjectFromDrive("x", "/tmp"); }),
            "Sign in to Google first");
}

TEST_F(DriveBackupTest, ANewerLocalProjectIsKeptUnlessTheRestoreIsForced) {
  world_.insertProject(100);
  world_.service->backupProjectToDrive("p1");
  const auto id = world_.named("project.json").front().id;
  const auto work = (world_.db.dir / "work").string();
  ProjectRepository projects(world_.db.db);
  // Renaming after the backup makes the local project the newer one. The get() waits for the
  // write, so the restore below already meets the new name.
  projects.renameProject("p1", "Renamed later").get();
  EXPECT_THROW((void)world_.service->restoreProjectFromDrive(id, work),
               ProjectNewerThanBackupFailure);
  // The refused restore must also have left the row alone, so the later name is still there.
  EXPECT_EQ(projects.findProject("p1").get()->name, "Renamed later");
  (void)world_.service->restoreProjectFromDrive(id, work, true);
  // The name stored in the backup is back, which shows that the forced restore overwrote the newer
  // row.
  EXPECT_EQ(projects.findProject("p1").get()->name, "Trip's");
}

}  // namespace
}  // namespace tandrel
