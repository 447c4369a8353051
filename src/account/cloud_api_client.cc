/*
 * Talks to the cloud service: signing in and out, the profile and feedback. Each request ends in
 * send, which adds the stored token if asked to, checks the address and hands the reply to
 * cloudReplyOf, which returns a JSON object or throws. Both ways of signing in end in
 * finishSignIn, which stores the token that later calls read anew from the secret store. The
 * browser way blocks its thread on a PendingCode, which the loopback listener, the cancel token or
 * the time limit completes.
 */
#include "account/cloud_api_client.h"

#include <glib.h>

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <vector>

#include "account/browser_sign_in.h"
#include "account/cloud_api_failure.h"
#include "account/diagnostics_report.h"
#include "account/loopback_listener.h"
#include "core/ascii_text.h"
#include "core/http_client.h"
#include "core/logging.h"
#include "core/secret_store.h"
#include "core/trim_white_space.h"
#include "core/url_origin.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

const Logger& cloudLog() { return logger("CloudApiClient"); }

std::string latin1ToUtf8(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      // A Latin-1 byte is the code point of the same number, so two UTF-8 bytes are enough: 0xE9
      // becomes 0xC3 0xA9.
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

// Bytes that are not valid UTF-8 become replacement characters, so one broken byte does not make
// the whole JSON reply unreadable.
std::string validUtf8(const std::string& bytes) {
  gchar* valid = g_utf8_make_valid(bytes.data(), gssize(bytes.size()));
  std::string text(valid);
  g_free(valid);
  return text;
}

// The media type (lower case) and the charset parameter of a content type.
std::pair<std::string, std::optional<std::string>> parseContentType(std::string_view value) {
  std::vector<std::string_view> pieces;
  for (size_t start = 0;;) {
    const auto end = value.find(';', start);
    // Runs at least once, so pieces[0] exists even for an empty value.
    pieces.push_back(value.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::optional<std::string> charset;
  for (size_t i = 1; i < pieces.size(); ++i) {
    const auto equals = pieces[i].find('=');
    if (equals == std::string_view::npos ||
        !equalsIgnoringAsciiCase(trimAsciiWhiteSpace(pieces[i].substr(0, equals)), "charset")) {
      continue;
    }
    auto name = trimAsciiWhiteSpace(pieces[i].substr(equals + 1));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
      name = name.substr(1, name.size() - 2);
    }
    // No break: when the parameter is repeated, the last one counts.
    charset = std::string(name);
  }
  return {asciiLowerCase(trimAsciiWhiteSpace(pieces[0])), std::move(charset)};
}

bool isJsonMediaType(const std::string& mediaType) {
  return mediaType == "application/json" || mediaType.ends_with("+json");
}

// A member of the wrong type counts as missing, so an oddly shaped error reply still yields a
// failure with usable text.
std::string stringMemberOr(const nlohmann::json& object, const char* key, std::string fallback) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::move(fallback);
}

// The first completion wins; later ones are ignored. Thread-safe: mutex
// guards done, code and error.
class PendingCode {
 public:
  // Returns true only for the call that set the result.
  bool complete(std::optional<std::string> code, std::exception_ptr error) {
    {
      std::lock_guard lock(mutex_);
      if (done_) return false;
      done_ = true;
      code_ = std::move(code);
      error_ = std::move(error);
    }
    changed_.notify_all();
    return true;
  }
  template <class Failure>
  bool fail(Failure failure) {
    return complete(std::nullopt, std::make_exception_ptr(std::move(failure)));
  }
  // Waits until completed or the limit passed; true when completed.
  bool waitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate covers a completion that came before the wait began, as well as spurious
    // wakeups.
    return changed_.wait_for(lock, limit, [this] { return done_; });
  }
  // The code, or the failure rethrown.
  std::string take() {
    // Call only after a completion: before it there is neither an error nor a code to dereference.
    std::lock_guard lock(mutex_);
    if (error_) std::rethrow_exception(error_);
    return *code_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::optional<std::string> code_;
  std::exception_ptr error_;
};

std::optional<std::string> queryValue(const LoopbackRequest& request, const char* name) {
  const auto it = request.query.find(name);
  if (it == request.query.end()) return std::nullopt;
  return it->second;
}

std::string hostName() {
  const char* name = g_get_host_name();
  return name ? name : "";
}

}  // namespace

// A named charset decides first. If it is unknown to g_convert or the bytes do not fit it, the
// text is decoded as if none was named: JSON as UTF-8, anything else, also a missing content type,
// as Latin-1.
std::string decodeReplyText(const std::string& body,
                            const std::optional<std::string>& contentType) {
  const auto [mediaType, charset] = parseContentType(contentType.value_or(""));
  if (charset) {
    if (equalsIgnoringAsciiCase(*charset, "utf-8") || equalsIgnoringAsciiCase(*charset, "utf8")) {
      return validUtf8(body);
    }
    gsize written = 0;
    GError* error = nullptr;
    gchar* converted = g_convert(body.data(), gssize(body.size()), "UTF-8", charset->c_str(),
                                 nullptr, &written, &error);
    if (converted) {
      std::string text(converted, written);
      g_free(converted);
      return text;
    }
    if (error) g_error_free(error);
  }
  return isJsonMediaType(mediaType) ? validUtf8(body) : latin1ToUtf8(body);
}

nlohmann::json cloudReplyOf(int status, const std::string& body,
                            const std::optional<std::string>& contentType) {
  const auto text = decodeReplyText(body, contentType);
  auto reply =
      text.empty() ? nlohmann::json::object() : nlohmann::json::parse(text, nullptr, false);
  // Empty, unreadable or non-object replies all count as {}, so callers can look up members
  // without checking the type. On a 2xx status this is no failure; finishSignIn, for one, then
  // finds no token.
  if (!reply.is_object()) reply = nlohmann::json::object();
  if (status >= 200 && status <= 299) return reply;

  const auto statusText = std::to_string(status);
  const auto errorMember = reply.find("error");
  // Lives on as a static because `error` below is a reference and needs an object to refer to when
  // the reply has none.
  static const auto kNoError = nlohmann::json::object();
  const nlohmann::json& error =
      errorMember != reply.end() && errorMember->is_object() ? *errorMember : kNoError;
  std::optional<nlohmann::json> data;
  if (const auto it = error.find("data"); it != error.end()) data = *it;
  // A 502 with an HTML page, for example, gives the message "HTTP 502", the code "http_502" and no
  // data.
  throw CloudApiFailure(stringMemberOr(error, "message", "HTTP " + statusText),
                        stringMemberOr(error, "code", "http_" + statusText), status,
                        std::move(data));
}

CloudApiClient::CloudApiClient(CloudEndpoints endpoints, std::shared_ptr<const HttpClient> http,
                               std::shared_ptr<SecretStore> secrets, RemoteConfigSink configSink,
                               OpenLink openLink, CloudApiClientOptions options)
    : endpoints_(std::move(endpoints)),
      http_(std::move(http)),
      secrets_(std::move(secrets)),
      configSink_(std::move(configSink)),
      openLink_(std::move(openLink)),
      options_(options) {}

nlohmann::json CloudApiClient::request(const std::string& method, const std::string& path,
                                       const std::optional<nlohmann::json>& body,
                                       bool authenticated) const {
  return send(method, path, body ? std::optional(body->dump()) : std::nullopt, authenticated);
}

nlohmann::json CloudApiClient::send(const std::string& method, const std::string& path,
                                    const std::optional<std::string>& body,
                                    bool authenticated) const {
  HttpRequest request{.method = method, .url = endpoints_.apiBaseUrl + path};
  request.headers.emplace_back("content-type", "application/json");
  if (authenticated) {
    // Read for each request, so a sign-out takes effect on the next one. When signed out the call
    // fails here, with status 401 although nothing was sent.
    const auto token = secrets_->read(kCloudAppTokenSecret);
    if (!token) throw CloudApiFailure(currentTexts().cloudNotSignedIn(), "app_token_invalid", 401);
    request.headers.emplace_back("authorization", "Bearer " + *token);
  }
  // Tokens, passwords and codes travel only encrypted (or to this computer).
  if (!isKeySafeOrigin(endpoints_.apiBaseUrl)) {
    throw NetworkFailure(currentTexts().cloudUnreachable(),
                         "the service address is neither https nor http on 127.0.0.1");
  }
  if (body) request.body = *body;
  // A redirect could carry the token or password to another address. The 3xx reply comes back as
  // it is and, being outside 200 to 299, becomes a CloudApiFailure.
  request.followRedirects = false;
  request.totalTimeout = kCloudRequestTimeout;
  HttpResponse response;
  try {
    response = http_->send(request);
  } catch (const std::exception& error) {
    throw NetworkFailure(currentTexts().cloudUnreachable(), error.what());
  }

  // Outside the try, so a CloudApiFailure for the status is not turned into a NetworkFailure.
  return cloudReplyOf(response.status, response.body, response.headers.get("content-type"));
}

void CloudApiClient::sendFeedback(const std::string& body, const std::string& category,
                                  const std::string& diagnostics, const std::string& locale,
                                  const std::string& subject) const {
  // Keeps the keys in the order written here; request takes the sorting json type, so the text
  // goes straight to send.
  nlohmann::ordered_json payload;
  payload["category"] = category;
  payload["subject"] = trimWhiteSpace(subject);
  payload["body"] = trimWhiteSpace(body);
  payload["app_version"] = kProductVersion;
  payload["os"] = operatingSystemText();
  payload["locale"] = locale;
  payload["diagnostics"] = diagnostics;
  send("POST", "/v1/app/feedback", payload.dump(), true);
}

AccountProfile CloudApiClient::fetchProfile() const {
  return accountProfileFromJson(request("GET", "/v1/app/session/me"));
}

void CloudApiClient::signOut() const {
  // The logout call needs the token, so it comes before the delete. Its failure is only logged,
  // and the token is deleted all the same.
  if (secrets_->read(kCloudAppTokenSecret)) {
    try {
      request("POST", "/v1/app/session/logout");
    } catch (const AppFailure&) {
      cloudLog().warning("sign out", std::current_exception());
    }
  }
  // Taken before the write, which may itself change it: only a store that becomes memory-only
  // through this delete is reported.
  const bool wasMemoryOnly = secrets_->isMemoryOnly();
  if (secrets_->write(kCloudAppTokenSecret, std::nullopt) == SecretPersistence::memoryOnly &&
      !wasMemoryOnly) {
    // The keyring refused the delete: it still holds the token for the next
    // start, although this run no longer sees it.
    throw SecretStoreFailure(currentTexts().signOutKeptInKeyring());
  }
}

void CloudApiClient::signInWithPassword(const std::string& email,
                                        const std::string& password) const {
  // The password goes out untouched, since blanks may belong to it; only the e-mail address is
  // trimmed.
  finishSignIn(request("POST", "/v1/app/login",
                       nlohmann::json{{"email", trimWhiteSpace(email)}, {"password", password}},
                       false));
}

void CloudApiClient::signInWithBrowser(const CancelToken& cancel) const {
  // The connect page gets only the challenge derived from this; the verifier itself is first sent
  // with the token request, so a code alone cannot be exchanged.
  const auto verifier = randomUrlSafeToken(24);
  const auto challenge = codeChallengeOf(verifier);
  const auto state = randomUrlSafeToken(8);

  // Declared before the listener, whose handler refers to it, and so destroyed after it.
  PendingCode pending;
  // The state ties a callback to this attempt. Requests for other paths or with another state get
  // the cancelled page but do not end the wait.
  const auto isCallback = [&state](const LoopbackRequest& request) {
    return request.path == "/callback" && queryValue(request, "state") == state;
  };
  LoopbackListener listener(
      [isCallback](const LoopbackRequest& request) {
        return loopbackResultPage(isCallback(request) && queryValue(request, "code"));
      },
      // After the page was sent, so stopping the listener cannot cut it off.
      [isCallback, &pending](const LoopbackRequest& request) {
        if (!isCallback(request)) return;
        if (auto code = queryValue(request, "code")) {
          pending.complete(std::move(code), nullptr);
        } else {
          pending.fail(
              CloudApiFailure(currentTexts().signInCancelledInBrowser(), "access_denied", 0));
        }
      });
  // The port is known only once the listener exists. The same text goes into the connect page and
  // the token request, where the two must match.
  const auto redirectUri = "http://127.0.0.1:" + std::to_string(listener.port()) + "/callback";

  std::string code;
  {
    // Runs at once if cancelled already. Leaving the block unregisters it, waiting for a callback
    // in progress, so a later cancel no longer affects the token request.
    std::stop_callback onCancel(cancel.whenCancelled(), [&pending] {
      pending.fail(CloudApiFailure(currentTexts().signInCancelledInBrowser(), "cancelled", 0));
    });
    const auto page = connectPageUrl(endpoints_.webBaseUrl, {.redirectUri = redirectUri,
                                                             .state = state,
                                                             .codeChallenge = challenge,
                                                             .deviceName = hostName()});
    // Not an ending: the wait goes on until a callback, a cancel or the time limit.
    if (!openLink_(page)) cloudLog().warning("the browser could not be opened for sign-in");
    if (!pending.waitFor(options_.browserTimeLimit)) {
      // A code that arrives just after the limit but before this call still wins, because this
      // failure is then ignored and take returns the code.
      pending.fail(CloudApiFailure(currentTexts().signInTimedOut(), "timeout", 0));
    }
    // Every ending closes the listener before anything else happens.
    listener.stop();
    code = pending.take();
  }
  finishSignIn(request(
      "POST", "/v1/app/token",
      nlohmann::json{{"code", code}, {"code_verifier", verifier}, {"redirect_uri", redirectUri}},
      false));
}

void CloudApiClient::finishSignIn(const nlohmann::json& reply) const {
  const auto token = reply.find("app_token");
  if (token == reply.end() || !token->is_string()) {
    throw CloudApiFailure(currentTexts().cloudSignInNoToken(), "app_token_missing", 0);
  }
  // Stored before the config is looked at, so a config that is missing or cannot be cached leaves
  // the sign-in valid.
  secrets_->write(kCloudAppTokenSecret, token->get<std::string>());
  const auto config = reply.find("config");
  if (config == reply.end() || !config->is_object()) return;
  try {
    configSink_(*config);
  } catch (const std::exception&) {
    cloudLog().warning("cannot cache server config", std::current_exception());
  }
}

}  // namespace tandrel
