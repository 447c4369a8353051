#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "account/account_profile.h"
#include "account/cloud_endpoints.h"
#include "core/cancel_token.h"
#include "core/open_link.h"

namespace tandrel {

class HttpClient;
class SecretStore;

// The secret that holds the signed-in account's app token; its presence
// means signed in.
inline constexpr const char* kCloudAppTokenSecret = "cloud_app_token";
// The limit of one request, sending and reading together.
inline constexpr std::chrono::seconds kCloudRequestTimeout{20};

// Receives the "config" object of a sign-in reply (storeRemoteConfig); may
// throw, which is logged and does not fail the sign-in.
using RemoteConfigSink = std::function<void(const nlohmann::json& config)>;

struct CloudApiClientOptions {
  // How long the browser sign-in waits for the browser's callback.
  std::chrono::milliseconds browserTimeLimit{std::chrono::seconds(300)};
};

// The one client of the cloud service. Every call blocks the calling worker
// (never the main thread); screens go through AccountSession. Immutable and
// thread-safe; the token is read from the secret store for every request, so
// signing in or out takes effect at the next request.
class CloudApiClient {
 public:
  CloudApiClient(CloudEndpoints endpoints, std::shared_ptr<const HttpClient> http,
                 std::shared_ptr<SecretStore> secrets, RemoteConfigSink configSink,
                 OpenLink openLink, CloudApiClientOptions options = {});

  const CloudEndpoints& endpoints() const { return endpoints_; }

  // Sends method ("GET" or "POST") to apiBaseUrl + path with the JSON body
  // (none sends an empty body), as the signed-in account when authenticated,
  // and answers the reply's JSON object ({} for an empty or non-JSON reply).
  // Throws CloudApiFailure ("app_token_invalid" without a stored token, the
  // service's error otherwise) or NetworkFailure. Nothing is sent to an
  // address that is neither https nor http on 127.0.0.1, and no redirect is
  // followed: a 3xx fails as "http_<status>".
  nlohmann::json request(const std::string& method, const std::string& path,
                         const std::optional<nlohmann::json>& body = std::nullopt,
                         bool authenticated = true) const;

  // POST "/v1/app/feedback", authenticated, with "category", "subject",
  // "body", "app_version", "os", "locale" and "diagnostics" in that order
  // (subject and body trimmed; diagnostics "" for none).
  void sendFeedback(const std::string& body, const std::string& category,
                    const std::string& diagnostics, const std::string& locale,
                    const std::string& subject) const;
  // GET "/v1/app/session/me" read into a profile.
  AccountProfile fetchProfile() const;
  // Tells the service (when a token is stored; a failure of the service is
  // logged "sign out" and ignored) and deletes the stored token. Throws
  // SecretStoreFailure when the keyring refused to delete it.
  void signOut() const;
  // POST "/v1/app/login" with the trimmed e-mail and the password as typed;
  // stores the app token.
  void signInWithPassword(const std::string& email, const std::string& password) const;
  // The browser flow: a loopback listener, the service's connect page in the
  // default browser, the code exchanged for the app token, which is stored.
  // Ends with "cancelled" when `cancel` fires before the code arrived,
  // "timeout", or "access_denied" when the browser comes back without a code.
  void signInWithBrowser(const CancelToken& cancel = {}) const;

 private:
  // request with the body as JSON text already made (members in order).
  nlohmann::json send(const std::string& method, const std::string& path,
                      const std::optional<std::string>& body, bool authenticated) const;
  // Stores the reply's "app_token" and hands its "config" over.
  void finishSignIn(const nlohmann::json& reply) const;

  CloudEndpoints endpoints_;
  std::shared_ptr<const HttpClient> http_;
  std::shared_ptr<SecretStore> secrets_;
  RemoteConfigSink configSink_;
  OpenLink openLink_;
  CloudApiClientOptions options_;
};

// A reply of the service: its JSON object ({} when empty, not JSON or not an
// object) for a 2xx status, else the CloudApiFailure of its "error" object
// (its members that are missing or of another type read as absent:
// "http_<status>", "HTTP <status>").
nlohmann::json cloudReplyOf(int status, const std::string& body,
                            const std::optional<std::string>& contentType);

// The reply body as UTF-8 text: the charset its content type names; without
// a known one, UTF-8 for JSON and ISO-8859-1 for anything else.
std::string decodeReplyText(const std::string& body, const std::optional<std::string>& contentType);

}  // namespace tandrel
