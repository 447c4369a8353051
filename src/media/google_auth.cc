/*
 * Signs a user in to Google through the browser, keeps the resulting tokens in the secret store as
 * JSON, and signs API requests with them. A sign-in waits for the browser on a loopback port,
 * trades the code it brings for tokens, saves them and wraps them in a client; later runs rebuild
 * that client from the stored text. Browser codes and refresh tokens go through one POST helper,
 * whose answer becomes credentials with a reckoned expiry. A client holds one mutex across a whole
 * refresh and a second one briefly around its fields, and hands refreshed credentials to a
 * listener. That listener saves them only while its client is still the current one, so a replaced
 * or signed-out client cannot write to the store.
 */
#include "media/google_auth.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/logging.h"
#include "core/secret_store.h"
#include "l10n/current_texts.h"
#include "media/browser_callback_listener.h"
#include "media/pkce.h"

#ifndef TANDREL_GOOGLE_CLIENT_ID
#define TANDREL_GOOGLE_CLIENT_ID ""
#endif
#ifndef TANDREL_GOOGLE_CLIENT_SECRET
#define TANDREL_GOOGLE_CLIENT_SECRET ""
#endif
#ifndef TANDREL_GOOGLE_AUTH_URL
#define TANDREL_GOOGLE_AUTH_URL "https://accounts.google.com/o/oauth2/v2/auth"
#endif
#ifndef TANDREL_GOOGLE_TOKEN_URL
#define TANDREL_GOOGLE_TOKEN_URL "https://oauth2.googleapis.com/token"
#endif
#ifndef TANDREL_GOOGLE_API_ROOT
#define TANDREL_GOOGLE_API_ROOT "https://www.googleapis.com"
#endif

namespace tandrel {
namespace {

using Clock = std::chrono::system_clock;
using Json = nlohmann::json;

const Logger& authLog() { return logger("GoogleAuth"); }

// Tokens expire this much before the lifetime the token endpoint states.
constexpr auto kExpiryMargin = std::chrono::seconds(20);
// Added to the current time by freshAccessToken, on top of the margin already taken off the
// expiry. A token issued at 12:00:00 for 3600 seconds expires here at 12:59:40, so a call at
// 12:54:41 refreshes it and one at 12:54:40 does not.
constexpr auto kFreshFor = std::chrono::minutes(5);

// The sizes are compared first because std::equal is given no end for b and would read past a
// shorter one.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower is undefined for a negative value other than EOF, which a
           // plain char above 127 can be.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Splits the time into a calendar day and the time within that day; 90061 seconds after the epoch
// give 1970-01-02T01:01:01Z. Fractions of a second are dropped, and parseUtcText reads the result
// back.
std::string utcText(Clock::time_point time) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
  const auto days = std::chrono::floor<std::chrono::days>(seconds);
  const std::chrono::year_month_day date{days};
  const std::chrono::hh_mm_ss clock{seconds - days};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()));
  return text;
}

// "YYYY-MM-DDTHH:MM:SS" with optional fractions, ending in "Z".
Clock::time_point parseUtcText(const std::string& text) {
  int year = 0;
  unsigned month = 0;
  unsigned day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  // Filled by %n with the number of characters read; %n does not count towards the six fields
  // sscanf returns. Asking for 19 rejects shortened fields: "2024-1-02T03:04:05" yields six
  // numbers but stops at 18.
  int used = 0;
  // NOLINTNEXTLINE(cert-err34-c): every field is range-checked below
  if (std::sscanf(text.c_str(), "%4d-%2u-%2uT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                  &second, &used) != 6 ||
      used != 19) {
    throw StoredCredentialsError("expiry is not a UTC time");
  }
  // Index 19 is the first character after the seconds. Fraction digits are stepped over and not
  // kept, so "12:00:00.750Z" reads as 12:00:00.
  size_t end = 19;
  if (end < text.size() && text[end] == '.') {
    ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  }
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                         std::chrono::day(day)};
  // The length test has to come first: once it passes, end is the index of the last character and
  // text[end] can be read. Second 60 is let through for leap seconds and carries over in the sum
  // below, so 23:59:60 becomes midnight of the next day.
  if (end + 1 != text.size() || text[end] != 'Z' || !date.ok() || hour > 23 || minute > 59 ||
      second > 60) {
    throw StoredCredentialsError("expiry is not a UTC time");
  }
  return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
         std::chrono::seconds(second);
}

// Builds an application/x-www-form-urlencoded body. Values are percent-encoded but names are
// written as given, so they must need no encoding themselves; an empty value still leaves "name=".
std::string formBody(std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  std::string body;
  for (const auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += name;
    body += '=';
    body += percentEncode(value);
  }
  return body;
}

// The scheme, host and port of an address ("https://host:port").
std::string originOf(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  const auto end = url.find_first_of("/?#", scheme + 3);
  return std::string(url.substr(0, end));
}

// The token endpoint's answer; its text may quote what was sent, so only the
// status and the "error" code go into failure details.
GoogleCredentials postToken(const HttpClient& http, const GoogleOAuthSettings& settings,
                            const std::string& body, const GoogleCredentials* previous,
                            const CancelToken& cancel) {
  HttpRequest request{.method = "POST", .url = settings.tokenUrl};
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                     {"Accept", "application/json"}};
  request.body = body;
  // The body carries the client secret along with a code or refresh token, which must not travel
  // on to an address named by a redirect. A redirect answer therefore ends as a failure below,
  // like other statuses than 200.
  request.followRedirects = false;
  // Taken before the request goes out, so time spent in transit makes the token seem older, not
  // younger, than it is.
  const auto issuedAt = Clock::now();
  const auto response = http.send(request, cancel);
  if (response.status != 200) {
    std::string code;
    // Parsing without exceptions turns a body that is not JSON into a discarded value, which is no
    // object, and the details then hold the status alone. A 400 with {"error":"invalid_grant"}
    // gives "token endpoint answered 400 (invalid_grant)".
    const auto answer = Json::parse(response.body, nullptr, false);
    if (answer.is_object() && answer.contains("error") && answer["error"].is_string()) {
      code = answer["error"].get<std::string>();
    }
    throw NetworkFailure(currentTexts().connectionLost(),
                         "token endpoint answered " + std::to_string(response.status) +
                             (code.empty() ? "" : " (" + code + ")"));
  }
  return credentialsFromTokenAnswer(response.body, issuedAt, previous);
}

}  // namespace

// The values are fixed when the program is compiled: a macro defined by the build takes precedence
// over the default above.
GoogleOAuthSettings GoogleOAuthSettings::builtIn() {
  return {.clientId = TANDREL_GOOGLE_CLIENT_ID,
          .clientSecret = TANDREL_GOOGLE_CLIENT_SECRET,
          .authorizationUrl = TANDREL_GOOGLE_AUTH_URL,
          .tokenUrl = TANDREL_GOOGLE_TOKEN_URL,
          .apiRoot = TANDREL_GOOGLE_API_ROOT};
}

std::string credentialsJson(const GoogleCredentials& credentials) {
  Json json = {{"accessToken",
                {{"type", credentials.accessToken.type},
                 {"data", credentials.accessToken.data},
                 {"expiry", utcText(credentials.accessToken.expiry)}}}};
  // The key is left out, not set to null, because credentialsFromJson accepts a missing
  // refreshToken but throws on one that is not a string. For idToken it accepts both a missing key
  // and null.
  if (credentials.refreshToken) json["refreshToken"] = *credentials.refreshToken;
  json["idToken"] = credentials.idToken ? Json(*credentials.idToken) : Json(nullptr);
  json["scopes"] = credentials.scopes;
  return json.dump();
}

GoogleCredentials credentialsFromJson(std::string_view text) {
  const auto json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) throw StoredCredentialsError("not JSON");
  if (!json.is_object()) throw StoredCredentialsError("not an object");
  // Asks contains first because operator[] on a const JSON object requires the key to exist. The
  // message names the key and never its value, since loadClient logs it.
  const auto text_of = [](const Json& object, const char* key) {
    if (!object.contains(key) || !object[key].is_string()) {
      throw StoredCredentialsError(std::string("missing or mistyped \"") + key + "\"");
    }
    return object[key].get<std::string>();
  };
  if (!json.contains("accessToken") || !json["accessToken"].is_object()) {
    throw StoredCredentialsError("missing or mistyped \"accessToken\"");
  }
  const auto& token = json["accessToken"];
  GoogleCredentials credentials;
  credentials.accessToken.type = text_of(token, "type");
  credentials.accessToken.data = text_of(token, "data");
  credentials.accessToken.expiry = parseUtcText(text_of(token, "expiry"));
  // The spelling must match exactly; credentialsFromTokenAnswer has already turned other
  // capitalisations into "Bearer" before anything is stored.
  if (credentials.accessToken.type != "Bearer") {
    throw StoredCredentialsError("token type is not Bearer");
  }
  // A missing refresh token is no error at this point; loadClient checks for it and answers that
  // there is no client.
  if (json.contains("refreshToken")) credentials.refreshToken = text_of(json, "refreshToken");
  if (json.contains("idToken") && !json["idToken"].is_null()) {
    credentials.idToken = text_of(json, "idToken");
  }
  if (!json.contains("scopes") || !json["scopes"].is_array()) {
    throw StoredCredentialsError("missing or mistyped \"scopes\"");
  }
  for (const auto& scope : json["scopes"]) {
    if (!scope.is_string()) throw StoredCredentialsError("missing or mistyped \"scopes\"");
    credentials.scopes.push_back(scope.get<std::string>());
  }
  return credentials;
}

GoogleCredentials credentialsFromTokenAnswer(std::string_view body, Clock::time_point issuedAt,
                                             const GoogleCredentials* previous) {
  const auto json = Json::parse(body, nullptr, false);
  const auto fail = [] {
    return NetworkFailure(currentTexts().connectionLost(), "token endpoint answer unreadable");
  };
  if (!json.is_object() || !json.contains("access_token") || !json["access_token"].is_string()) {
    throw fail();
  }
  GoogleCredentials credentials;
  // Copied first so that fields present in the answer overwrite them below. The id token is not
  // carried over: it is set only when this answer brings one.
  if (previous) {
    credentials.refreshToken = previous->refreshToken;
    credentials.scopes = previous->scopes;
  }
  credentials.accessToken.data = json["access_token"].get<std::string>();
  // Without a token_type the default "Bearer" of the struct stands. A different type is kept as it
  // came, and the AuthorizedClient constructor refuses it at sign-in.
  if (json.contains("token_type") && json["token_type"].is_string()) {
    credentials.accessToken.type = json["token_type"].get<std::string>();
    // The endpoint may spell it "bearer".
    if (equalsIgnoringCase(credentials.accessToken.type, "Bearer")) {
      credentials.accessToken.type = "Bearer";
    }
  }
  // Used when the answer states no whole number of seconds. Issued at 12:00:00.8, such a token
  // gets the expiry 12:59:40: the start is floored to 12:00:00, then 3600 seconds are added and 20
  // taken off. Whole seconds also let the expiry survive utcText and parseUtcText unchanged.
  int64_t lifetime = 3600;
  if (json.contains("expires_in") && json["expires_in"].is_number_integer()) {
    lifetime = json["expires_in"].get<int64_t>();
  }
  credentials.accessToken.expiry = std::chrono::floor<std::chrono::seconds>(issuedAt) +
                                   std::chrono::seconds(lifetime) - kExpiryMargin;
  if (json.contains("refresh_token") && json["refresh_token"].is_string()) {
    credentials.refreshToken = json["refresh_token"].get<std::string>();
  }
  if (json.contains("id_token") && json["id_token"].is_string()) {
    credentials.idToken = json["id_token"].get<std::string>();
  }
  if (json.contains("scope") && json["scope"].is_string()) {
    // A scope string replaces the previous list instead of adding to it. For "a b" the loop takes
    // "a" up to index 1 and "b" up to the end at 3, then start is 4 and it stops; doubled spaces
    // produce no empty entries.
    credentials.scopes.clear();
    const std::string scopes = json["scope"].get<std::string>();
    size_t start = 0;
    while (start < scopes.size()) {
      const auto end = std::min(scopes.find(' ', start), scopes.size());
      if (end > start) credentials.scopes.push_back(scopes.substr(start, end - start));
      start = end + 1;
    }
  }
  return credentials;
}

// --- AuthorizedClient -------------------------------------------------------

AuthorizedClient::AuthorizedClient(GoogleOAuthSettings settings, GoogleCredentials credentials,
                                   std::shared_ptr<const HttpClient> http)
    : settings_(std::move(settings)), http_(std::move(http)), credentials_(std::move(credentials)) {
  // Looks at the members because the parameters have been moved from. refreshLocked dereferences
  // the refresh token without a test of its own and relies on the check below, which stays true
  // because a refresh puts the same token back.
  if (credentials_.accessToken.type != "Bearer") {
    throw std::invalid_argument("only Bearer tokens are supported");
  }
  if (!credentials_.refreshToken) throw std::invalid_argument("credentials have no refresh token");
}

// Gives a copy, so callers can go on using it without the lock while a refresh replaces the
// original.
GoogleCredentials AuthorizedClient::credentials() const {
  std::lock_guard lock(mutex_);
  return credentials_;
}

// A refresh copies the listener before calling it, so one more call to the old listener may come
// after this returns. The listener set by attachClient allows for that by comparing its client
// with the current one.
void AuthorizedClient::setCredentialsListener(CredentialsListener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

bool AuthorizedClient::isTokenAddress(const GoogleOAuthSettings& settings, std::string_view url) {
  const auto origin = originOf(url);
  if (origin.empty() || origin != originOf(settings.apiRoot)) return false;
  if (origin.starts_with("https://")) return true;
  return origin == "http://127.0.0.1" || origin.starts_with("http://127.0.0.1:");
}

// prepare tests the flag, so a request that has already passed it runs to its end.
void AuthorizedClient::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  listener_ = nullptr;
}

bool AuthorizedClient::isClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

// The caller must hold refreshMutex_ and must not hold mutex_, which credentials() takes. mutex_
// stays free during the network call, so other threads can still read the old credentials. If
// postToken throws, nothing has changed yet.
GoogleCredentials AuthorizedClient::refreshLocked(const CancelToken& cancel) {
  const auto current = credentials();
  const auto body = formBody({{"client_id", settings_.clientId},
                              {"client_secret", settings_.clientSecret},
                              {"refresh_token", *current.refreshToken},
                              {"grant_type", "refresh_token"}});
  auto refreshed = postToken(*http_, settings_, body, &current, cancel);
  // A refresh keeps the refresh token and scopes it was made with.
  refreshed.refreshToken = current.refreshToken;
  refreshed.scopes = current.scopes;
  CredentialsListener listener;
  {
    std::lock_guard lock(mutex_);
    credentials_ = refreshed;
    listener = listener_;
  }
  // Called without mutex_, so the listener may read this client's credentials. refreshMutex_ is
  // still held, so a listener that asked this client for another refresh would deadlock.
  if (listener) listener(refreshed);
  return refreshed;
}

GoogleCredentials AuthorizedClient::refreshIfExpiringBefore(Clock::time_point validUntil,
                                                            const CancelToken& cancel) {
  // The expiry is read only after this lock is won. When two threads find the same token expired,
  // the second waits here, then sees the first one's new expiry and returns without a request.
  std::lock_guard refreshing(refreshMutex_);
  auto current = credentials();
  if (current.accessToken.expiry >= validUntil) return current;
  return refreshLocked(cancel);
}

void AuthorizedClient::prepare(HttpRequest& request, const CancelToken& cancel) {
  if (isClosed()) {
    throw NetworkFailure(currentTexts().googleSignInRequired(), "client closed");
  }
  // Checked before the refresh, so a wrong address fails without any traffic to the token
  // endpoint.
  if (!isTokenAddress(settings_, request.url)) {
    throw std::invalid_argument("refusing to send the Google token to another address");
  }
  request.followRedirects = false;
  const auto current = refreshIfExpiringBefore(Clock::now(), cancel);
  // Removes a caller's own Authorization field in any capitalisation, leaving exactly one. It is
  // appended last, and send depends on that position.
  std::erase_if(request.headers,
                [](const auto& field) { return equalsIgnoringCase(field.first, "Authorization"); });
  request.headers.emplace_back("Authorization", "Bearer " + current.accessToken.data);
}

HttpResponse AuthorizedClient::send(HttpRequest request, const CancelToken& cancel) {
  prepare(request, cancel);
  // prepare has just put the Authorization field last. The value is kept to tell, after a 401,
  // whether the refused token is still the current one.
  const auto sentToken = request.headers.back().second;
  auto response = http_->send(request, cancel);
  if (response.status != 401) return response;
  {
    // One refresh (unless another request already made one) and one repeat.
    std::lock_guard refreshing(refreshMutex_);
    // If the tokens differ, another thread refreshed while this request was under way, and the
    // repeat simply uses the newer token. A second 401 goes back to the caller as it is.
    if ("Bearer " + credentials().accessToken.data == sentToken) refreshLocked(cancel);
  }
  request.headers.pop_back();
  request.headers.emplace_back("Authorization", "Bearer " + credentials().accessToken.data);
  return http_->send(request, cancel);
}

void AuthorizedClient::stream(HttpRequest request, const CancelToken& cancel,
                              const HttpClient::HeadHandler& onHead,
                              const HttpClient::ChunkHandler& onChunk) {
  // There is no repeat after a 401 here, since the answer goes straight to the caller's handlers.
  prepare(request, cancel);
  http_->stream(request, cancel, onHead, onChunk);
}

// --- GoogleAuth -------------------------------------------------------------

GoogleAuth::GoogleAuth(GoogleOAuthSettings settings, std::shared_ptr<SecretStore> secrets,
                       OpenLink openLink, std::shared_ptr<const HttpClient> http, Options options)
    : settings_(std::move(settings)),
      secrets_(std::move(secrets)),
      openLink_(std::move(openLink)),
      http_(std::move(http)),
      options_(options) {}

void GoogleAuth::saveCredentials(const GoogleCredentials& credentials) {
  secrets_->write(std::string(kGoogleCredentialsKey), credentialsJson(credentials));
}

std::shared_ptr<AuthorizedClient> GoogleAuth::attachClient(std::shared_ptr<AuthorizedClient> client,
                                                           bool keepLoaded) {
  // The client outlives no GoogleAuth (one per run), but a weak reference
  // keeps a dropped client from storing into a later sign-in. The listener
  // is in place before the client is shared, so no refresh goes unsaved.
  std::weak_ptr<AuthorizedClient> weak = client;
  // The weak reference also avoids a cycle: the client owns this function, so a strong one would
  // keep the client alive through itself. The function takes mutex_, so no refresh may be started
  // while that mutex is held.
  client->setCredentialsListener([this, weak](const GoogleCredentials& credentials) {
    const auto self = weak.lock();
    std::lock_guard lock(mutex_);
    if (self && self == client_) saveCredentials(credentials);
  });
  std::shared_ptr<AuthorizedClient> previous;
  {
    std::lock_guard lock(mutex_);
    // Checked and set under one lock: callers loading at once share the
    // first client, and with it one refresh.
    if (keepLoaded && client_) {
      previous = client_;
    } else {
      // With keepLoaded set this branch runs only when client_ is empty, so previous comes out
      // null and the new client is the one returned.
      previous = std::exchange(client_, client);
    }
  }
  if (keepLoaded && previous) {
    client->setCredentialsListener(nullptr);
    return previous;
  }
  // The comparison covers attaching the client that is already current: clearing its listener here
  // would undo the one set above, and later refreshes would go unsaved.
  if (previous && previous != client) previous->setCredentialsListener(nullptr);
  return client;
}

std::shared_ptr<AuthorizedClient> GoogleAuth::loadClient() {
  {
    // Released before the secret store is read, so a slow store does not block other callers. Two
    // threads may then each build a client; attachClient keeps the first.
    std::lock_guard lock(mutex_);
    if (client_) return client_;
  }
  const auto key = std::string(kGoogleCredentialsKey);
  // Stands outside the try, so an exception from the store itself reaches the caller and does not
  // lead to the stored entry being erased.
  const auto stored = secrets_->read(key);
  if (!stored) return nullptr;
  std::shared_ptr<AuthorizedClient> client;
  try {
    auto credentials = credentialsFromJson(*stored);
    // Such an entry is readable but cannot be renewed. It is left in the store, unlike unreadable
    // text, which is erased below.
    if (!credentials.refreshToken) return nullptr;
    client = std::make_shared<AuthorizedClient>(settings_, std::move(credentials), http_);
  } catch (const std::exception& error) {
    // The kind only: a JSON parser's message may quote the stored text.
    const auto* readable = dynamic_cast<const StoredCredentialsError*>(&error);
    authLog().warning(std::string("stored Google credentials unusable: ") +
                      (readable ? readable->what() : "invalid credentials"));
    secrets_->write(key, std::nullopt);
    return nullptr;
  }
  // Another thread may have loaded or signed in meanwhile: its client wins.
  return attachClient(client, true);
}

std::string AuthorizedClient::freshAccessToken(const CancelToken& cancel) {
  try {
    return refreshIfExpiringBefore(Clock::now() + kFreshFor, cancel).accessToken.data;
  } catch (const AppFailure&) {
    // An AppFailure keeps its own kind and text; other exceptions become a NetworkFailure with
    // their message as details.
    throw;
  } catch (const std::exception& error) {
    throw NetworkFailure(currentTexts().connectionLost(), error.what());
  }
}

std::optional<std::string> GoogleAuth::freshAccessToken(const CancelToken& cancel) {
  const auto client = loadClient();
  if (!client) return std::nullopt;
  return client->freshAccessToken(cancel);
}

void GoogleAuth::signOut() {
  std::shared_ptr<AuthorizedClient> client;
  {
    // client_ is emptied before the store is erased. A save from the listener runs under this
    // mutex, so one in progress finishes first and is then wiped, and a later one finds its client
    // no longer current and writes nothing.
    std::lock_guard lock(mutex_);
    client = std::exchange(client_, nullptr);
  }
  if (client) {
    client->setCredentialsListener(nullptr);
    client->close();
  }
  // Thrown last, when the client is already detached and closed, so the caller is signed out for
  // this run even when this fails.
  if (secrets_->write(std::string(kGoogleCredentialsKey), std::nullopt) ==
      SecretPersistence::memoryOnly) {
    throw SecretStoreFailure(currentTexts().signOutKeptInKeyring());
  }
}

namespace {

// The browser came back with "error": the user refused or Google rejected
// the request. The text is Google's error code.
class SignInRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the loopback listener learnt from the browser.
struct Callback {
  std::mutex mutex;
  std::condition_variable changed;
  // Set once, by finish or by the time limit in runBrowserFlow. From then on either credentials or
  // failure is filled and neither changes again.
  bool done = false;
  std::optional<GoogleCredentials> credentials;
  std::exception_ptr failure;

  // The first outcome wins: a cancel that arrives after the credentials, or an exchange that ends
  // after a cancel, is dropped. It locks the mutex itself, so the caller must not hold it.
  void finish(std::optional<GoogleCredentials> result, std::exception_ptr error) {
    std::lock_guard lock(mutex);
    if (done) return;
    done = true;
    credentials = std::move(result);
    failure = std::move(error);
    changed.notify_all();
  }
};

std::string queryValue(const httplib::Request& request, const char* name) {
  return request.has_param(name) ? request.get_param_value(name) : std::string();
}

}  // namespace

std::shared_ptr<AuthorizedClient> GoogleAuth::signIn(const CancelToken& cancel) {
  if (settings_.clientId.empty()) {
    throw ValidationFailure(currentTexts().googleClientIdMissing());
  }
  GoogleCredentials credentials;
  // The order of the clauses decides the outcome. A refusal is a runtime_error and would otherwise
  // get the general failure text, and a cancel must leave as CancelledFailure instead of being
  // turned into a NetworkFailure.
  try {
    credentials = runBrowserFlow(cancel);
  } catch (const SignInRefused& refused) {
    throw NetworkFailure(currentTexts().googleSignInCancelled(), refused.what());
  } catch (const CancelledFailure&) {
    throw;
  } catch (const AppFailure& failure) {
    throw NetworkFailure(currentTexts().googleSignInFailed(),
                         failure.details().value_or(failure.message()));
  } catch (const std::exception& error) {
    throw NetworkFailure(currentTexts().googleSignInFailed(), error.what());
  }
  saveCredentials(credentials);
  // Credentials without a refresh token cannot make a client: that fault
  // is raised unchanged, and the next load answers none.
  return attachClient(std::make_shared<AuthorizedClient>(settings_, credentials, http_));
}

GoogleCredentials GoogleAuth::runBrowserFlow(const CancelToken& cancel) {
  // The PKCE secret: the browser address carries only its challenge, and the verifier itself goes
  // out with the code in the token request. The state below is sent through the browser and has to
  // come back unchanged.
  const auto verifier = randomUrlSafeToken(48);
  const auto state = randomUrlSafeToken(24);
  // Shared because the request handler and the cancel callback each hold a copy and may run on
  // other threads.
  auto callback = std::make_shared<Callback>();
  // Declared before the listener, which the handler outlives: the listener
  // closes in every outcome, the reply to the browser written.
  std::string redirectUri;
  BrowserCallbackListener listener;
  // The port is known only once the listener exists. OAuth requires the same redirect address in
  // the browser request and in the token request, so both use this string.
  redirectUri = "http://127.0.0.1:" + std::to_string(listener.port());

  // Only the redirect address counts: a browser's icon request or another
  // local program touching the port gets 404 and changes nothing.
  listener.serve([&, callback](const httplib::Request& request, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_header("Connection", "close");
    if (request.path != "/") {
      response.status = 404;
      return;
    }
    {
      // Held for the test only. The token exchange below can take long, and the waiting thread
      // needs this mutex to wake up at its time limit; finish locks it again as well.
      std::lock_guard lock(callback->mutex);
      if (callback->done) {
        response.status = 404;
        return;
      }
    }
    try {
      if (request.method != "GET") throw std::runtime_error("callback is not a GET");
      // Tested before "error" is looked at, so an answer with a foreign state counts as a mismatch
      // and not as a refusal by the user.
      if (queryValue(request, "state") != state) {
        throw std::runtime_error("callback state does not match");
      }
      if (request.has_param("error")) {
        throw SignInRefused(queryValue(request, "error"));
      }
      const auto code = queryValue(request, "code");
      if (code.empty()) throw std::runtime_error("callback carries no code");
      const auto body = formBody({{"client_id", settings_.clientId},
                                  {"client_secret", settings_.clientSecret},
                                  {"code", code},
                                  {"code_verifier", verifier},
                                  {"grant_type", "authorization_code"},
                                  {"redirect_uri", redirectUri}});
      auto credentials = postToken(*http_, settings_, body, nullptr, cancel);
      // An answer may leave out the scope, and there are no previous credentials to take it from,
      // so the one that was asked for is recorded.
      if (credentials.scopes.empty()) credentials.scopes = {std::string(kDriveFileScope)};
      response.status = 200;
      response.set_content(googleSignInSuccessPage(), "text/html; charset=UTF-8");
      callback->finish(std::move(credentials), nullptr);
    } catch (...) {
      response.status = 500;
      // current_exception keeps the type, so rethrowing it in the waiting thread reaches the
      // matching catch clause in signIn, SignInRefused included.
      callback->finish(std::nullopt, std::current_exception());
    }
  });
  const auto url = settings_.authorizationUrl + "?client_id=" + percentEncode(settings_.clientId) +
                   "&response_type=code&redirect_uri=" + percentEncode(redirectUri) +
                   "&scope=" + percentEncode(kDriveFileScope) +
                   "&code_challenge=" + percentEncode(codeChallengeOf(verifier)) +
                   "&code_challenge_method=S256&state=" + percentEncode(state);
  // The listener is already serving at this point, so even an immediate answer from the browser is
  // received.
  if (!openLink_(url)) throw std::runtime_error("the browser could not be opened");

  // If the token is already cancelled, the callback runs right here on this thread, so it must be
  // created before the mutex is locked. Being declared before the lock, it is also destroyed after
  // it; its destructor waits for a running callback, which may itself be waiting for the mutex.
  std::stop_callback onCancel(cancel.whenCancelled(), [callback] {
    callback->finish(std::nullopt,
                     std::make_exception_ptr(CancelledFailure(
                         currentTexts().googleSignInCancelled(), "sign-in cancelled")));
  });
  std::unique_lock lock(callback->mutex);
  // The predicate covers an outcome that arrived before the wait began as well as spurious
  // wake-ups.
  if (!callback->changed.wait_for(lock, options_.signInLimit, [&] { return callback->done; })) {
    // The mutex is held again after the wait, so calling finish would deadlock and the fields are
    // set directly. A browser that comes back later gets 404, and the result of an exchange still
    // running is dropped.
    callback->done = true;
    callback->failure = std::make_exception_ptr(
        std::runtime_error("no answer from the browser within the time limit"));
  }
  if (callback->failure) std::rethrow_exception(callback->failure);
  return *callback->credentials;
}

std::string googleSignInSuccessPage() {
  // The same wording in every interface language: the browser tab is outside
  // the application.
  return "<!doctype html>\n"
         "<html><head><meta charset=\"utf-8\"><title>Quorvel</title>\n"
         "<style>html,body{height:100%;margin:0}"
         "body{display:grid;place-items:center;text-align:center;background:#0b0b10;"
         "color:#fafafa;font-family:system-ui,sans-serif}"
         "h1{font-size:22px}p{color:#a1a1aa}</style></head>\n"
         "<body><div><h1>Login berhasil \u2705</h1>"
         "<p>Kamu bisa menutup tab ini dan kembali ke Quorvel.</p></div></body></html>\n";
}

}  // namespace tandrel
