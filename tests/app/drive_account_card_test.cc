// The Google Drive settings card over fake Google endpoints on 127.0.0.1: the
// rows it shows, signing in and out, and what stays out of logs and
// settings.

#include "app/ui/drive_account_card.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "controls/ui/message_bar.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/http_client.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/method_channel.h"
#include "core/open_link_provider.h"
#include "core/secret_store.h"
#include "core/secret_store_provider.h"
#include "core/settings_repository.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/drive_upload.h"
#include "media/google_auth.h"
#include "media/google_providers.h"
#include "media/pkce.h"
#include "render/export_service.h"
#include "support/drive_fake.h"
#include "support/fake_http_server.h"
#include "support/fake_secure_storage.h"
#include "support/test_support.h"
#include "ui_harness.h"

namespace tandrel {
namespace {

using nlohmann::json;
using testing::DriveFake;
using testing::FakeHttpServer;

// Distinctive values: none of them may reach a log or a setting.
constexpr char kCardCode[] = "code-Vb62Qe";
constexpr char kCardAccess[] = "access-Kt40Zw";
constexpr char kCardRefreshed[] = "access-Mu18Jo";
constexpr char kCardRefresh[] = "refresh-Gd73Xs";
constexpr char kCardSecret[] = "secret-Ln95Ty";

// Reads one field from a form-encoded body and decodes its %XX escapes; a missing field gives an
// empty string. In "grant_type=refresh_token&x=1" the name starts at 0 and the "&" is at 24, so
// the value has 24 - 0 - 10 - 1 = 13 characters. The last field has no "&" and runs to the end of
// the body.
std::string cardFormValue(const std::string& body, const std::string& name) {
  const auto start = body.find(name + "=");
  if (start == std::string::npos) return {};
  const auto end = body.find('&', start);
  std::string value =
      body.substr(start + name.size() + 1,
                  end == std::string::npos ? std::string::npos : end - start - name.size() - 1);
  std::string decoded;
  for (size_t i = 0; i < value.size(); ++i) {
    // An escape needs two characters after the "%"; one closer to the end is copied as it stands.
    // "%2F" becomes "/", and the index then skips both digits.
    if (value[i] == '%' && i + 2 < value.size()) {
      decoded += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += value[i];
    }
  }
  return decoded;
}

// Shows the card over a real container whose browser, token endpoint and Drive API all lead to one
// local server. A test chooses its starting state with storeCredentials, refuseRefresh_ or
// expiresIn_ before it calls show, then follows the card from row to row with showsRow.
class DriveAccountCardTest : public ::testing::Test {
 protected:
  DriveAccountCardTest() {
    setCurrentTexts(AppLocalizations::forLocale("en"));
    // The authorization page sends the browser straight back with a code.
    server_.handle("/auth", [](const FakeHttpServer::Request& request) {
      const auto value = [&](const char* name) { return request.query.find(name)->second; };
      // The state is sent back unchanged so that the sign-in can match this answer to its own
      // request. It is escaped again because the query was read as separate values.
      return FakeHttpServer::Response{
          .status = 302,
          .headers = {{"Location", value("redirect_uri") + "?state=" +
                                       percentEncode(value("state")) + "&code=" + kCardCode}}};
    });
    server_.handle("/token", [this](const FakeHttpServer::Request& request) {
      std::lock_guard lock(mutex_);
      const auto grant = cardFormValue(request.body, "grant_type");
      // The verifier is made anew for a sign-in, so it can't be a constant like the other secrets.
      // It is kept here for the search at the end of the last test.
      if (grant == "authorization_code") verifier_ = cardFormValue(request.body, "code_verifier");
      // Only refreshing is refused; exchanging a code would still work. "invalid_grant" is the
      // OAuth error for a refresh token that is no longer accepted.
      if (refuseRefresh_ && grant == "refresh_token") {
        return FakeHttpServer::Response{.status = 400, .body = R"({"error": "invalid_grant"})"};
      }
      json answer = {{"token_type", "Bearer"}, {"expires_in", expiresIn_}};
      // The first exchange and later refreshes give different access tokens, so a leak of either
      // can be told apart. A refresh brings no new refresh token, so the client has to go on using
      // the one from the sign-in.
      answer["access_token"] = grant == "authorization_code" ? kCardAccess : kCardRefreshed;
      if (grant == "authorization_code") answer["refresh_token"] = kCardRefresh;
      return FakeHttpServer::Response{.body = answer.dump()};
    });
    // Plays the browser by requesting the authorization URL itself; the redirect then carries the
    // code to the address where the sign-in waits for it.
    OpenLink browser = [](const std::string& url) {
      HttpClient().send({.url = url});
      return true;
    };
    container_.emplace(std::vector<ProviderOverride>{
        appPathsProvider.overrideWithValue(AppPaths(dir_.path(), dir_ / "work")),
        databaseProvider.overrideWithValue(AppDatabase::open(dir_ / "t.sqlite")),
        messengerProvider.overrideWithValue(&messenger_),
        initialSettingsProvider.overrideWithValue({{"locale", "en"}}),
        secretStoreProvider.overrideWithValue(std::make_shared<SecretStore>(messenger_)),
        openLinkProvider.overrideWithValue(browser),
        googleOAuthSettingsProvider.overrideWithValue({.clientId = "client-7.apps.example",
                                                       .clientSecret = kCardSecret,
                                                       .authorizationUrl = server_.url("/auth"),
                                                       .tokenUrl = server_.url("/token"),
                                                       .apiRoot = server_.url()})});
  }
  // The current texts are shared by the whole process, so the locale is put back for the tests
  // that run afterwards.
  ~DriveAccountCardTest() override { setCurrentTexts(AppLocalizations::forLocale("id")); }

  // A negative time gives a token that has already expired, which forces a refresh on first use.
  // Call this before show, so that the card finds the credentials when it loads.
  void storeCredentials(std::chrono::seconds left) {
    const GoogleCredentials credentials{
        .accessToken = {.type = "Bearer",
                        .data = kCardAccess,
                        .expiry = std::chrono::system_clock::now() + left},
        .refreshToken = kCardRefresh,
        .idToken = std::nullopt,
        .scopes = {std::string(kDriveFileScope)}};
    std::lock_guard lock(keyring_.mutex);
    keyring_.stored["google_credentials"] = credentialsJson(credentials);
  }
  bool hasKey() {
    std::lock_guard lock(keyring_.mutex);
    return keyring_.stored.contains("google_credentials");
  }

  // The returned card is a managed widget: the host owns it and the window holds the host, so the
  // reference is good only while window_ keeps them.
  DriveAccountCard& show() {
    host_ = Gtk::make_managed<MessageBarHost>();
    auto* card = Gtk::make_managed<DriveAccountCard>(*container_);
    host_->add(*card);
    window_.show(*host_);
    return *card;
  }
  static bool showsRow(DriveAccountCard& card, DriveAccountCard::Row row) {
    return testing::waitUntil([&] { return card.row() == row; });
  }

  // Members are initialised in the order they are declared, so this runs the GTK setup before
  // window_ is created.
  bool gtk_ = (testing::ensureThemedGtk(), true);
  testing::TempDir dir_;
  Messenger messenger_;
  // Built on messenger_, as drive_ is on server_; each must stay declared after the member it
  // uses.
  testing::FakeSecureStorage keyring_{messenger_};
  FakeHttpServer server_;
  DriveFake drive_{server_};
  // Guards verifier_, which the token handler writes while it serves a request and the last test
  // reads.
  std::mutex mutex_;
  std::string verifier_;
  bool refuseRefresh_ = false;
  // Lifetime in seconds that the token endpoint reports; 0 makes a token expire on arrival.
  int expiresIn_ = 3600;
  std::optional<Container> container_;
  MessageBarHost* host_ = nullptr;
  // Declared last and so destroyed first: the card goes away while the container it refers to
  // still exists.
  testing::TestWindow window_{600, 300};
};

TEST_F(DriveAccountCardTest, AnAccountWithoutDisplayNameShowsItsEmailTwiceAndSignsOut) {
  drive_.setUser("solo@example.com", std::nullopt);
  storeCredentials(std::chrono::hours(1));
  auto& card = show();
  ASSERT_TRUE(showsRow(card, DriveAccountCard::Row::account));
  EXPECT_EQ(card.tile().titleText(), "solo@example.com");
  // With no display name to show, the email address fills the title as well as the line below it.
  EXPECT_EQ(card.tile().lineText(), "solo@example.com");
  ASSERT_NE(card.rowButton(), nullptr);
  EXPECT_TRUE(card.rowButton()->get_visible());
  EXPECT_EQ(card.rowButton()->get_label(), currentTexts().googleSignOutSwitchAccount());

  card.rowButton()->clicked();
  ASSERT_TRUE(showsRow(card, DriveAccountCard::Row::signedOut));
  EXPECT_FALSE(hasKey());
  EXPECT_EQ(card.tile().titleText(), currentTexts().notSignedIn());
  // Every Drive feature sees the change: no client any more.
  ASSERT_TRUE(testing::waitUntil([&] {
    const auto client = container_->read(googleDriveClientProvider);
    // While a provider refreshes it may still hold its earlier value, so the null client counts
    // only once the refresh is over.
    return client.hasValue() && !client.isRefreshing() && client.value() == nullptr;
  }));
}

TEST_F(DriveAccountCardTest, RefusedCredentialsShowTheErrorRowWhoseButtonRemovesThem) {
  refuseRefresh_ = true;
  // Expired: the first request refreshes, and the token endpoint refuses.
  storeCredentials(-std::chrono::minutes(1));
  auto& card = show();
  ASSERT_TRUE(showsRow(card, DriveAccountCard::Row::error));
  EXPECT_FALSE(card.tile().titleText().empty());
  // The title carries the text of the failure, which must not repeat the refresh token that was
  // refused.
  EXPECT_EQ(card.tile().titleText().find(kCardRefresh), std::string::npos);
  EXPECT_EQ(card.rowButton()->get_label(), currentTexts().logOut());
  card.rowButton()->clicked();
  ASSERT_TRUE(showsRow(card, DriveAccountCard::Row::signedOut));
  EXPECT_FALSE(hasKey());
}

// Takes one account through sign-in, token refresh, upload and sign-out while collecting the log,
// then searches the log and the stored settings for each secret that was used on the way.
TEST_F(DriveAccountCardTest, SignInRefreshUploadAndSignOutLeaveNoSecretInLogsOrSettings) {
  std::mutex logMutex;
  std::string logged;
  // The listener has its own lock because work on a background thread can log too. It refers to
  // local variables, so it has to be removed before the test returns.
  const int listener = addLogListener([&](const LogRecord& record) {
    std::lock_guard lock(logMutex);
    logged += formatLogLine(record);
  });
  // Every token expires at once: each request refreshes first.
  expiresIn_ = 0;
  auto& card = show();
  ASSERT_TRUE(showsRow(card, DriveAccountCard::Row::signedOut));
  EXPECT_EQ(card.rowButton()->get_label(), currentTexts().connectGoogleAccount());
  card.rowButton()->clicked();
  // The button stays enabled while the sign-in runs.
  EXPECT_TRUE(card.rowButton()->get_sensitive());
  ASSERT_TRUE(showsRow(card, DriveAccountCard::Row::account));
  EXPECT_EQ(card.tile().titleText(), "Drive User");
  EXPECT_EQ(card.tile().lineText(), "user@example.com");
  EXPECT_TRUE(hasKey());

  std::shared_ptr<DriveExportUploader> uploader;
  // Signing in rebuilds the providers that depend on the account, so the uploader is taken only
  // when its provider has settled on a value that isn't null.
  ASSERT_TRUE(testing::waitUntil([&] {
    const auto value = container_->read(driveExportUploaderProvider);
    if (value.hasValue() && !value.isRefreshing()) uploader = value.value();
    return uploader != nullptr;
  }));
  const auto file = dir_ / "reel.srt";
  testing::writeFile(file, "1\n00:00:00,000 --> 00:00:01,000\nhello\n");
  // Stays empty until the completion callback has run, which makes it the condition to wait for.
  // The background work refers to local variables, so they must live until then.
  std::optional<Result<DriveUploadedFile>> uploaded;
  runInBackground(
      [&] {
        // The folder path comes first because the upload needs the folder it returns.
        const auto folder = uploader->ensureFolderPath({"Quorvel", "Trip"});
        return uploader->uploadFile(file.string(), folder, uploader->mimeTypeOf(file.string()),
                                    std::nullopt, {});
      },
      [&](Result<DriveUploadedFile> result) { uploaded = std::move(result); });
  ASSERT_TRUE(testing::waitUntil([&] { return uploaded.has_value(); }));
  ASSERT_TRUE(uploaded->ok());
  // The folders were created before the upload, so the last entry is the subtitle file, whose type
  // follows from its .srt ending.
  EXPECT_EQ(drive_.files().back().mimeType, "application/x-subrip");

  card.rowButton()->clicked();
  ASSERT_TRUE(showsRow(card, DriveAccountCard::Row::signedOut));
  removeLogListener(listener);

  // Keys and values are joined into one string, so a single search per secret covers both.
  std::string settings;
  for (const auto& [key, value] : container_->read(settingsRepositoryProvider)->loadAll().get()) {
    settings += key + "=" + value + "\n";
  }
  std::lock_guard lock(mutex_);
  // An empty string is found in every text, so without this check a sign-in that never sent a
  // verifier would look like a leak in the loop below.
  ASSERT_FALSE(verifier_.empty());
  for (const std::string& secret :
       {std::string(kCardCode), std::string(kCardAccess), std::string(kCardRefreshed),
        std::string(kCardRefresh), std::string(kCardSecret), verifier_}) {
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
    EXPECT_EQ(settings.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace tandrel
