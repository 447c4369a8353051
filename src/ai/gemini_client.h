#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_failure.h"
#include "core/app_settings.h"
#include "core/cancel_token.h"
#include "core/http_client.h"
#include "core/json_fwd.h"

namespace tandrel {

// The Gemini API's origin; every request of the client goes below it.
inline constexpr std::string_view kGeminiBaseUrl = "https://generativelanguage.googleapis.com";

// A failure of a Gemini exchange; the message is for the user, the details
// (the raw reply or the error) for the log only.
class GeminiFailure : public AppFailure {
 public:
  using AppFailure::AppFailure;
  std::string_view typeName() const override { return "GeminiFailure"; }
};

// Throws the GeminiFailure of an answer that is JSON of the wrong shape: the
// user sees that the answer was unreadable, the log gets why and the answer.
[[noreturn]] void failInvalidAnswer(const Json& answer, const std::string& why);

struct GeminiUsage {
  int promptTokens = 0;
  int outputTokens = 0;
  // From a reply's "usageMetadata"; thinking tokens count as output. A
  // missing, non-integral or out-of-range count is 0.
  static GeminiUsage fromMetadata(const Json& metadata);
  bool operator==(const GeminiUsage&) const = default;
};

struct GeminiTextResult {
  std::string text;
  GeminiUsage usage;
  // The answer as JSON, code fences removed first. Throws GeminiFailure with
  // the invalid-answer message.
  Json decodeJson() const;
};

struct GeminiMediaResult {
  std::string bytes;
  std::string mimeType;
  GeminiUsage usage;
};

// The joined text parts of the first candidate, thoughts left out.
std::string extractResponseText(const Json& reply);
// The first inline-data part of the first candidate.
GeminiMediaResult extractResponseMedia(const Json& reply);
// The failure for a reply that is neither 200 nor retried.
GeminiFailure geminiFailureFor(int status, const std::string& body);
std::string stripCodeFences(std::string_view text);
double estimateGeminiCostUsd(std::string_view model, const GeminiUsage& usage);
// A plain POST of an encoded body through a given client.
HttpResponse httpPost(const HttpClient& client, const std::string& url, std::string body,
                      std::vector<std::pair<std::string, std::string>> headers,
                      const CancelToken& cancel = {});

struct GeminiClientOptions {
  std::string baseUrl{kGeminiBaseUrl};
  // Wait before retry attempt+1; default 800 ms × 2^attempt.
  std::function<std::chrono::milliseconds(int attempt)> retryDelay{};
  // Waits between attempts and polls; default: sleeps.
  std::function<void(std::chrono::milliseconds)> sleep{};
  // The stopwatch of video polling; default: steady clock.
  std::function<std::chrono::steady_clock::time_point()> now{};
  // Tests only: a total limit for every request below its own, and the
  // largest video downloadVideo accepts in place of its own.
  std::optional<std::chrono::milliseconds> requestLimit{};
  std::optional<int64_t> maxVideoBytes{};
};

struct GeminiJsonRequest {
  std::vector<Json> extraParts{};
  double temperature = 0.7;
  // Empty: the text model.
  std::string model{};
  // Empty: no system instruction.
  std::string system{};
};

// The one REST client of every AI task. Immutable; calls block the calling
// worker thread and may run concurrently. The API key is sent only to the
// configured origin, which must be https (plain http only on 127.0.0.1).
class GeminiClient {
 public:
  using Options = GeminiClientOptions;

  // What a request does when repeated: a POST that reached the server may
  // have started paid work, so it is repeated only when it never left.
  enum class Repeat { safe, onlyUnsent };
  using Send = std::function<HttpResponse()>;

  // Throws std::invalid_argument for a base that is neither https nor
  // http on 127.0.0.1.
  GeminiClient(std::string apiKey, AiModels models, std::shared_ptr<const HttpClient> http = {},
               Options options = {});

  const std::string& apiKey() const { return apiKey_; }
  const AiModels& models() const { return models_; }
  const std::string& baseUrl() const { return options_.baseUrl; }

  std::vector<std::pair<std::string, std::string>> headers() const;

  Json post(const std::string& path, const Json& body, const CancelToken& cancel = {}) const;
  // Runs send until a 200 with the retry policy; throws GeminiFailure or
  // CancelledFailure. Each request has a total limit (10 min for a POST,
  // 60 s for a GET) and ends within about a second of a cancel; so do the
  // waits between attempts when no sleep is injected.
  HttpResponse postWithRetry(const Send& send, Repeat repeat, const CancelToken& cancel = {}) const;

  using JsonRequest = GeminiJsonRequest;
  GeminiTextResult generateJson(const std::string& prompt, const Json& schema,
                                const JsonRequest& request, const CancelToken& cancel = {}) const;
  GeminiTextResult generateJson(const std::string& prompt, const Json& schema) const;
  int countTokens(const std::string& prompt, const std::string& model) const;
  std::vector<std::string> listModels(const CancelToken& cancel = {}) const;
  // A source image turns the request into an edit of it.
  GeminiMediaResult generateImage(const std::string& prompt, const std::string& aspectRatio,
                                  const std::string* sourceImage = nullptr) const;
  GeminiMediaResult synthesizeSpeech(const std::string& text, const std::string& style,
                                     const std::string& voice) const;
  // The operation name.
  std::string startVideo(const std::string& prompt, const std::string& aspectRatio,
                         int seconds) const;
  // The address of the finished video. Ends with the timed-out failure after
  // 10 minutes in all, requests and waits included.
  std::string pollVideo(const std::string& operation, const CancelToken& cancel,
                        const std::function<void(std::chrono::milliseconds)>& onElapsed) const;
  // Streams the video at the address to target through its ".part" file
  // (replacing target on success; the .part file is deleted on any failure).
  // A video over 512 MiB fails at once with the too-large text and is not
  // fetched again; disk errors are FileSystemFailure.
  void downloadVideo(const std::string& address, const std::filesystem::path& target,
                     const CancelToken& cancel = {}) const;

 private:
  HttpResponse getOnce(const std::string& url, bool withContentType, const CancelToken& cancel,
                       std::chrono::milliseconds totalLimit) const;
  // The limit, or the tests' shorter one.
  std::chrono::milliseconds limitOf(std::chrono::milliseconds limit) const;
  // Waits through the injected sleep or, by default, until the time is up or
  // the token fires; throws CancelledFailure once it has.
  void pause(std::chrono::milliseconds wait, const CancelToken& cancel) const;
  HttpResponse postOnce(const std::string& url, const std::string& body,
                        const CancelToken& cancel) const;
  std::string url(const std::string& path) const;

  std::string apiKey_;
  AiModels models_;
  std::shared_ptr<const HttpClient> http_;
  Options options_;
};

}  // namespace tandrel
