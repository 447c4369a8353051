/*
 * Reads the Google providers through a container whose messenger, secret store, link opener and
 * OAuth settings are replaced, and checks how they follow the stored credentials. These lie in a
 * fake keyring reached over the messenger, while the account comes from a fake Drive. A test
 * stores the credentials before its first read, waits for the asynchronous providers to settle and
 * then reads those that depend on them directly.
 */
#include "media/google_providers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/app_providers.h"
#include "core/container.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/open_link_provider.h"
#include "core/secret_store.h"
#include "core/secret_store_provider.h"
#include "drive_test_client.h"
#include "render/export_service.h"
#include "support/drive_fake.h"
#include "support/fake_http_server.h"
#include "support/fake_secure_storage.h"

namespace tandrel {
namespace {

using testing::DriveFake;
using testing::FakeHttpServer;

// The order of the members matters: the keyring, the overrides and the fake Drive refer to the
// messenger or the server, so those are built before their users, and the container, declared
// last, is destroyed first.
struct ProvidersHarness {
  ProvidersHarness()
      : container(
            {messengerProvider.overrideWithValue(&messenger),
             secretStoreProvider.overrideWithValue(std::make_shared<SecretStore>(messenger)),
             openLinkProvider.overrideWithValue([](const std::string&) { return false; }),
             googleOAuthSettingsProvider.overrideWithValue(testing::driveTestSettings(server))}) {}

  void storeCredentials() {
    const auto credentials = testing::driveTestCredentials();
    std::lock_guard lock(keyring.mutex);
    keyring.stored[std::string(kGoogleCredentialsKey)] = credentialsJson(credentials);
  }

  // The provider's settled value.
  template <class P>
  auto settled(const P& provider) {
    EXPECT_TRUE(runMainLoopUntil(
        [&] {
          // A refresh can keep the old value while the new one loads; without the isRefreshing
          // check the account from before a sign-out could be returned as settled.
          const auto value = container.read(provider);
          return (value.hasValue() || value.hasError()) && !value.isRefreshing();
        },
        20000));
    return container.read(provider);
  }

  Messenger messenger;
  testing::FakeSecureStorage keyring{messenger};
  FakeHttpServer server;
  DriveFake drive{server};
  Container container;
};

TEST(GoogleProvidersTest, NothingStoredGivesNoAccountAndNoClientWithoutARequest) {
  ProvidersHarness harness;
  EXPECT_EQ(harness.settled(googleDriveAccountProvider).value(), std::nullopt);
  EXPECT_EQ(harness.settled(googleDriveClientProvider).value(), nullptr);
  // Needs no wait of its own: the client it depends on has settled just above.
  EXPECT_EQ(harness.container.read(driveExportUploaderProvider).value(), nullptr);
  EXPECT_FALSE(harness.container.read(driveSignedInProvider).value());
  EXPECT_TRUE(harness.server.requests().empty());
}

TEST(GoogleProvidersTest, StoredCredentialsGiveTheAccountAndTheClientUntilSignOut) {
  ProvidersHarness harness;
  harness.storeCredentials();
  harness.drive.setUser(std::nullopt, "No Mail");
  EXPECT_EQ(harness.settled(googleDriveAccountProvider).value(),
            (GoogleDriveAccount{"-", "No Mail"}));
  ASSERT_NE(harness.settled(googleDriveClientProvider).value(), nullptr);
  EXPECT_NE(harness.container.read(driveExportUploaderProvider).value(), nullptr);
  EXPECT_TRUE(harness.container.read(driveSignedInProvider).value());

  // Stays empty until the background call has reported back, which is what the loop below waits
  // for; the job holds its own reference to the auth object.
  std::optional<Result<void>> signedOut;
  runInBackground([auth = harness.container.read(googleAuthProvider)] { auth->signOut(); },
                  [&](Result<void> result) { signedOut = std::move(result); });
  ASSERT_TRUE(runMainLoopUntil([&] { return signedOut.has_value(); }, 20000));
  // Refreshing the account alone is enough: the client and the uploader turn null with it.
  harness.container.refresh(googleDriveAccountProvider);
  EXPECT_EQ(harness.settled(googleDriveAccountProvider).value(), std::nullopt);
  EXPECT_EQ(harness.settled(googleDriveClientProvider).value(), nullptr);
  EXPECT_EQ(harness.container.read(driveExportUploaderProvider).value(), nullptr);

  // An "about" that fails puts the account provider in its error state.
  ProvidersHarness failing;
  failing.storeCredentials();
  failing.drive.failAbout(500);
  EXPECT_TRUE(failing.settled(googleDriveAccountProvider).hasError());
}

}  // namespace
}  // namespace tandrel
