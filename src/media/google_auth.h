#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_failure.h"
#include "core/cancel_token.h"
#include "core/http_client.h"
#include "core/open_link.h"

namespace tandrel {

class SecretStore;

// The application's Google OAuth client (desktop kind) and Google's
// addresses, from the build settings; tests point every address at
// 127.0.0.1.
struct GoogleOAuthSettings {
  std::string clientId;
  std::string clientSecret;
  std::string authorizationUrl;
  std::string tokenUrl;
  // The Drive API root, without a trailing "/"; bearer tokens go to its
  // origin only.
  std::string apiRoot;

  static GoogleOAuthSettings builtIn();
};

// The one scope asked for: files the application created or opened.
inline constexpr std::string_view kDriveFileScope = "https://www.googleapis.com/auth/drive.file";
// The secret-storage key of the stored credentials.
inline constexpr std::string_view kGoogleCredentialsKey = "google_credentials";

struct GoogleAccessToken {
  // Always "Bearer" for a usable token.
  std::string type = "Bearer";
  std::string data;
  std::chrono::system_clock::time_point expiry;
  bool operator==(const GoogleAccessToken&) const = default;
};

struct GoogleCredentials {
  GoogleAccessToken accessToken;
  std::optional<std::string> refreshToken;
  std::optional<std::string> idToken;
  std::vector<std::string> scopes;
  bool operator==(const GoogleCredentials&) const = default;
};

// Stored text that cannot be read as credentials. The message names only the
// kind of fault, never the text.
class StoredCredentialsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The stored JSON form: {"accessToken": {"type", "data", "expiry"},
// "refreshToken" (left out when none), "idToken" (or null), "scopes"}; the
// expiry as ISO-8601 UTC ending in "Z".
std::string credentialsJson(const GoogleCredentials& credentials);
// Throws StoredCredentialsError.
GoogleCredentials credentialsFromJson(std::string_view text);

// A token answer of the token endpoint as credentials: the expiry is the
// time of issue plus the lifetime less 20 seconds. `previous` gives the
// refresh token and scopes an answer leaves out. Throws NetworkFailure for
// an answer that holds no access token.
GoogleCredentials credentialsFromTokenAnswer(std::string_view body,
                                             std::chrono::system_clock::time_point issuedAt,
                                             const GoogleCredentials* previous);

// An HTTP client that signs requests with the credentials' access token and
// refreshes it by itself. Thread-safe: one refresh runs at a time.
class AuthorizedClient {
 public:
  using CredentialsListener = std::function<void(const GoogleCredentials&)>;

  // Throws std::invalid_argument for a token type other than "Bearer" or
  // credentials without a refresh token.
  AuthorizedClient(GoogleOAuthSettings settings, GoogleCredentials credentials,
                   std::shared_ptr<const HttpClient> http);
  AuthorizedClient(const AuthorizedClient&) = delete;
  AuthorizedClient& operator=(const AuthorizedClient&) = delete;

  GoogleCredentials credentials() const;
  // Every refresh is handed to the listener (none stops that).
  void setCredentialsListener(CredentialsListener listener);

  // Sends the request with "Authorization: Bearer <token>", refreshing first
  // once the expiry has passed; a 401 answer gets one refresh and one
  // repeat. Only addresses on the API root's origin are signed (https, or
  // http on 127.0.0.1), and redirects are never followed. Throws
  // std::invalid_argument for any other address, CancelledFailure and
  // NetworkFailure as HttpClient does, and when a refresh fails.
  HttpResponse send(HttpRequest request, const CancelToken& cancel = {});
  // The same signing for a streamed transfer; the caller handles a 401.
  void stream(HttpRequest request, const CancelToken& cancel, const HttpClient::HeadHandler& onHead,
              const HttpClient::ChunkHandler& onChunk);

  // Refreshes when the access token expires before `validUntil` and gives
  // the credentials then current. Concurrent calls wait for one refresh.
  GoogleCredentials refreshIfExpiringBefore(std::chrono::system_clock::time_point validUntil,
                                            const CancelToken& cancel = {});
  // The access token valid for at least five more minutes, refreshed when
  // needed. Throws NetworkFailure when that refresh fails.
  std::string freshAccessToken(const CancelToken& cancel = {});
  // The plain client requests go out through.
  const std::shared_ptr<const HttpClient>& http() const { return http_; }
  // Ends the client: later requests fail with NetworkFailure.
  void close();
  bool isClosed() const;

  // Whether a bearer token may go to `url` with these settings.
  static bool isTokenAddress(const GoogleOAuthSettings& settings, std::string_view url);

 private:
  void prepare(HttpRequest& request, const CancelToken& cancel);
  GoogleCredentials refreshLocked(const CancelToken& cancel);

  const GoogleOAuthSettings settings_;
  const std::shared_ptr<const HttpClient> http_;
  mutable std::mutex refreshMutex_;
  mutable std::mutex mutex_;
  GoogleCredentials credentials_;
  CredentialsListener listener_;
  bool closed_ = false;
};

// The one Google connection of the installation. Thread-safe.
class GoogleAuth {
 public:
  struct Options {
    // A sign-in whose callback never comes ends after this long.
    std::chrono::milliseconds signInLimit{std::chrono::minutes(10)};
  };

  GoogleAuth(GoogleOAuthSettings settings, std::shared_ptr<SecretStore> secrets, OpenLink openLink,
             std::shared_ptr<const HttpClient> http, Options options);
  GoogleAuth(GoogleOAuthSettings settings, std::shared_ptr<SecretStore> secrets, OpenLink openLink,
             std::shared_ptr<const HttpClient> http)
      : GoogleAuth(std::move(settings), std::move(secrets), std::move(openLink), std::move(http),
                   Options{}) {}

  // The current client, else one from the stored credentials; none when
  // nothing usable is stored. Never fails on bad stored data.
  std::shared_ptr<AuthorizedClient> loadClient();
  // The browser sign-in with PKCE over a listener on 127.0.0.1. Throws
  // NetworkFailure (the refused-sign-in text when the browser comes back
  // with "error"), ValidationFailure when the build has no client id,
  // CancelledFailure when `cancel` fires first.
  std::shared_ptr<AuthorizedClient> signIn(const CancelToken& cancel = {});
  // An access token valid for at least five more minutes; none when signed
  // out. Throws NetworkFailure when a needed refresh fails.
  std::optional<std::string> freshAccessToken(const CancelToken& cancel = {});
  // Forgets the connection (no revocation at Google). Throws
  // SecretStoreFailure when the keyring keeps the stored credentials; this
  // run is signed out all the same.
  void signOut();

  std::shared_ptr<AuthorizedClient> attachClient(std::shared_ptr<AuthorizedClient> client,
                                                 bool keepLoaded = false);
  void saveCredentials(const GoogleCredentials& credentials);

 private:
  GoogleCredentials runBrowserFlow(const CancelToken& cancel);

  const GoogleOAuthSettings settings_;
  const std::shared_ptr<SecretStore> secrets_;
  const OpenLink openLink_;
  const std::shared_ptr<const HttpClient> http_;
  const Options options_;
  std::mutex mutex_;
  std::shared_ptr<AuthorizedClient> client_;
};

// The page the browser shows once the sign-in went through.
std::string googleSignInSuccessPage();

}  // namespace tandrel
