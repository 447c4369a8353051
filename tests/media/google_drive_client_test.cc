/*
 * Runs the Drive client against a local HTTP server on which a fake Drive keeps its files, then
 * checks both what the client returns and what it sent. Each test builds its own harness, so no
 * folder or recorded request carries over. The folder tests go through ensureDriveFolderPath,
 * which looks a name up under its parent and creates the folder when it finds none.
 */
#include "media/google_drive_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app_failure.h"
#include "core/http_client.h"
#include "drive_test_client.h"
#include "l10n/current_texts.h"
#include "media/google_auth.h"
#include "support/drive_fake.h"
#include "support/fake_http_server.h"

namespace tandrel {
namespace {

using testing::DriveFake;
using testing::FakeHttpServer;

// Members are built in declaration order: the fake Drive and the client both take the server, so
// it comes first and is destroyed last.
struct DriveHarness {
  DriveHarness() : client(testing::driveTestClient(server)) {}

  size_t folderCount() const {
    size_t count = 0;
    // Adds 0 or 1 per file; trashed folders count too, since just the type is compared.
    for (const auto& file : drive.files()) count += file.mimeType == kDriveFolderMimeType;
    return count;
  }

  FakeHttpServer server;
  DriveFake drive{server};
  std::shared_ptr<GoogleDriveClient> client;
};

TEST(GoogleDriveClientTest, AboutReadsTheUserAndDashesAMissingEmail) {
  DriveHarness harness;
  EXPECT_EQ(harness.client->about(), (GoogleDriveAccount{"user@example.com", "Drive User"}));
  harness.drive.setUser(std::nullopt, std::nullopt);
  EXPECT_EQ(harness.client->about(), (GoogleDriveAccount{"-", std::nullopt}));
  const auto about = harness.server.requests().back();
  EXPECT_EQ(about.headers.find("authorization")->second, "Bearer token");
}

TEST(GoogleDriveClientTest, FolderPathIsCreatedOnceAndFoundAgainByItsExactName) {
  DriveHarness harness;
  // The second name holds a single quote and a backslash, which a Drive query must escape, and
  // double quotes, which it takes as they are.
  const std::vector<std::string> path = {"Quorvel", R"(Rick's \ "cut")"};
  const auto id = ensureDriveFolderPath(*harness.client, path);
  EXPECT_EQ(harness.folderCount(), 2U);
  EXPECT_EQ(ensureDriveFolderPath(*harness.client, path), id);
  EXPECT_EQ(harness.folderCount(), 2U);
  const auto files = harness.drive.files();
  EXPECT_EQ(files[1].name, path[1]);
  EXPECT_EQ(files[1].parents, std::vector<std::string>{files[0].id});
  EXPECT_EQ(files[0].parents, std::vector<std::string>{"root"});
  EXPECT_EQ(harness.drive.queries().back(),
            "mimeType = 'application/vnd.google-apps.folder' and trashed = false and "
            R"(name = 'Rick\'s \\ "cut"' and ')" +
                files[0].id + "' in parents");
  // An empty path yields the top folder, the same parent the first name of a path gets.
  EXPECT_EQ(ensureDriveFolderPath(*harness.client, {}), "root");
}

TEST(GoogleDriveClientTest, TrashedFoldersAndOtherTypesAreNotReused) {
  DriveHarness harness;
  const auto trashed = harness.drive.add({.name = "Quorvel",
                                          .mimeType = std::string(kDriveFolderMimeType),
                                          .parents = {"root"},
                                          .trashed = true});
  const auto file = harness.drive.add(
      {.name = "Quorvel", .mimeType = "video/mp4", .parents = {"root"}, .trashed = false});
  const auto id = ensureDriveFolderPath(*harness.client, {"Quorvel"});
  EXPECT_NE(id, trashed);
  EXPECT_NE(id, file);
  // The two decoys plus one new folder.
  EXPECT_EQ(harness.drive.files().size(), 3U);
}

TEST(GoogleDriveClientTest, ErrorAnswersFail) {
  struct Case {
    std::string name;
    int status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"error status", 403, R"({"error": {"status": "PERMISSION_DENIED"}})"},
      {"created without an id", 200, "{}"},
      {"not JSON", 200, "<html>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DriveHarness harness;
    harness.server.handle("/drive/v3/files", [&](const FakeHttpServer::Request& request) {
      // Lookups find nothing, so the code goes on to the create, and the failure comes from that
      // answer.
      if (request.method == "GET") return FakeHttpServer::Response{.body = R"({"files": []})"};
      return FakeHttpServer::Response{.status = c.status, .body = c.body};
    });
    try {
      ensureDriveFolderPath(*harness.client, {"Quorvel"});
      ADD_FAILURE() << "no failure";
    } catch (const NetworkFailure& failure) {
      // A 200 with an unusable body fails too, and its message then carries 200.
      EXPECT_EQ(failure.message(), currentTexts().driveRequestFailedWithStatus(c.status));
    }
  }
}

}  // namespace
}  // namespace tandrel
