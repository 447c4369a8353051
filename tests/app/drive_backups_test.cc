// The project backups as the project screen and the project list reach
// them, over the container's Google connection and the Drive fake.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../core/db_test_support.h"
#include "app/project_restore.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/open_link_provider.h"
#include "core/project_repository.h"
#include "core/secret_store.h"
#include "core/secret_store_provider.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/google_auth.h"
#include "media/google_providers.h"
#include "media/project_providers.h"
#include "support/drive_fake.h"
#include "support/fake_http_server.h"
#include "support/fake_secure_storage.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using testing::DriveFake;
using testing::FakeHttpServer;

// Connects the container's backup providers to a local Drive fake, with the project "Trip" in the
// database. The account is signed out unless a test calls storeCredentials before it first uses a
// provider; no test signs in through the browser, so opening a link just reports false.
class DriveBackupsTest : public ::testing::Test {
 protected:
  DriveBackupsTest() {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    db_ = AppDatabase::open(dir_ / "t.sqlite");
    db_->run([&](DbSession& s) {
      Project project = testing::sampleProject("p1");
      project.name = "Trip";
      // Lies outside the work folder, so the restore test can tell a newly chosen root from the
      // one that was saved.
      project.rootPath = (dir_ / "elsewhere" / "Trip").string();
      s.insert(project);
    });
    container_.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(AppPaths(dir_.path(), dir_ / "work")),
        databaseProvider.overrideWithValue(db_), messengerProvider.overrideWithValue(&messenger_),
        initialSettingsProvider.overrideWithValue(
            {{"locale", "en"}, {"work_dir", (dir_ / "work").string()}}),
        secretStoreProvider.overrideWithValue(std::make_shared<SecretStore>(messenger_)),
        openLinkProvider.overrideWithValue([](const std::string&) { return false; }),
        googleOAuthSettingsProvider.overrideWithValue({.clientId = "client",
                                                       .clientSecret = "secret",
                                                       .authorizationUrl = server_.url("/auth"),
                                                       .tokenUrl = server_.url("/token"),
                                                       .apiRoot = server_.url()})});
  }
  ~DriveBackupsTest() override { setCurrentTexts(AppLocalizations::forLocale("id")); }

  // The token is good for another hour, so requests can use it without a refresh; this fixture
  // sets up no token endpoint of its own.
  void storeCredentials() {
    const GoogleCredentials credentials{
        .accessToken = {.type = "Bearer",
                        .data = "token",
                        .expiry = std::chrono::system_clock::now() + std::chrono::hours(1)},
        .refreshToken = "refresh",
        .idToken = std::nullopt,
        .scopes = {std::string(kDriveFileScope)}};
    std::lock_guard lock(keyring_.mutex);
    keyring_.stored[std::string(kGoogleCredentialsKey)] = credentialsJson(credentials);
  }
  // The outcome of the project screen's backup action.
  Result<void> backUp() {
    std::optional<Result<void>> outcome;
    // The callback writes to a local variable, and the outcome arrives only while the main loop
    // runs, so this helper keeps the loop going until then, for at most 20 seconds.
    container_->read(driveProjectBackupProvider).backUp("p1")([&](Result<void> result) {
      outcome = std::move(result);
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return outcome.has_value(); }, 20000));
    // After a timeout there is no outcome; a failure without an error object takes its place, so
    // the caller's check of ok() fails and no empty optional is read.
    return outcome.value_or(Result<void>::failure(nullptr));
  }
  // Waits until the signed-in state is settled and not just left over from before a refresh; false
  // means the time ran out. The tests call it before they ask for the gateway, whose connected()
  // depends on that state.
  bool signedInKnown() {
    return runMainLoopUntil(
        [&] {
          const auto value = container_->read(driveSignedInProvider);
          return value.hasValue() && !value.isRefreshing();
        },
        20000);
  }

  testing::TempDir dir_;
  Messenger messenger_;
  testing::FakeSecureStorage keyring_{messenger_};
  FakeHttpServer server_;
  DriveFake drive_{server_};
  // Shared with the container, so a test can change rows behind the providers' backs and read the
  // results directly.
  std::shared_ptr<AppDatabase> db_;
  std::optional<Container> container_;
};

TEST_F(DriveBackupsTest, SignedOutTheBackupAsksForSignInAndTheListIsNotConnected) {
  const auto outcome = backUp();
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(userMessageOf(outcome.error()), "Sign in to Google first");
  ASSERT_TRUE(signedInKnown());
  EXPECT_FALSE(projectBackupGatewayOf(*container_).connected());
  // The refusal has to come before anything is written, so not even a folder may exist on Drive.
  EXPECT_TRUE(drive_.files().empty());
}

TEST_F(DriveBackupsTest, BackUpListAndRestoreIntoTheWorkFolder) {
  storeCredentials();
  ASSERT_TRUE(backUp().ok());
  std::vector<std::string> names;
  for (const auto& file : drive_.files()) names.push_back(file.name);
  // Drive keeps folders as files, so the list shows the order of creation: the outer folder, the
  // project's folder inside it, then the backup.
  EXPECT_EQ(names, (std::vector<std::string>{"Quorvel", "Trip", "project.json"}));

  ASSERT_TRUE(signedInKnown());
  const auto gateway = projectBackupGatewayOf(*container_);
  ASSERT_TRUE(gateway.connected());
  std::optional<Result<std::vector<ProjectBackupEntry>>> listed;
  gateway.list([&](auto result) { listed = std::move(result); });
  ASSERT_TRUE(runMainLoopUntil([&] { return listed.has_value(); }, 20000));
  ASSERT_EQ(listed->value().size(), 1u);
  const auto backup = listed->value()[0];
  // Of the three entries on Drive only the last is a backup; the two folders must not be listed.
  EXPECT_EQ(backup.id, drive_.files().back().id);
  EXPECT_EQ(backup.name, "project.json");
  EXPECT_TRUE(backup.modified.has_value());

  // The project is gone here: it comes back in the work folder.
  db_->run([](DbSession& s) { s.customStatement("DELETE FROM projects"); });
  std::optional<Result<std::string>> restored;
  // The restore starts from the id in the listing, as the project list would do it. The callback
  // again fills a local variable, which the wait below keeps alive.
  gateway.restore(backup.id, false, [&](auto result) { restored = std::move(result); });
  ASSERT_TRUE(runMainLoopUntil([&] { return restored.has_value(); }, 20000));
  EXPECT_EQ(restored->value(), "Trip");
  // The project returns under its old id, p1, though its row had been deleted.
  const auto project = ProjectRepository(db_).findProject("p1").get();
  ASSERT_TRUE(project.has_value());
  // The new root is the work folder plus the project's name, not the "elsewhere" path the project
  // had when it was backed up.
  EXPECT_EQ(fs::path(project->rootPath), dir_ / "work" / "Trip");
}

}  // namespace
}  // namespace tandrel
