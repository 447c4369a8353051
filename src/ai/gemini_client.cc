/*
 * Speaks the Gemini REST protocol: builds JSON bodies, sends them with limits on time, size and
 * retries, and decodes text, media, token counts and failures. A generating call runs through
 * post, postWithRetry, postOnce and collect, and its reply then goes to one of the extract
 * functions. A video needs three calls in order: startVideo returns an operation name, pollVideo
 * turns that into an address, and downloadVideo saves the file. The client's key, models and
 * options are settled in the constructor, and the request methods are const.
 */
#include "ai/gemini_client.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "core/formatting.h"
#include "core/logging.h"
#include "core/part_file.h"
#include "core/part_file_writer.h"
#include "core/url_origin.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// Retries come on top of the first try, so a request is sent at most four times, as attempts 0 to
// 3.
constexpr int kMaxRetries = 3;
constexpr auto kConnectTimeout = std::chrono::seconds(15);
// A generation may think for minutes before its first byte.
constexpr auto kPostIdleTimeout = std::chrono::seconds(300);
constexpr auto kGetIdleTimeout = std::chrono::seconds(60);
// Every exchange ends by these at the latest, however slowly bytes arrive.
constexpr auto kPostTotalLimit = std::chrono::minutes(10);
// Applies to a single GET; a retry starts with a new limit.
constexpr auto kGetTotalLimit = std::chrono::seconds(60);
constexpr auto kVideoDownloadTotalLimit = std::chrono::minutes(30);
constexpr auto kLongestRetryAfter = std::chrono::seconds(60);
constexpr auto kPollInterval = std::chrono::seconds(10);
constexpr auto kPollLimit = std::chrono::seconds(600);
constexpr int kMaxRedirects = 10;
// 256 shifted by 20 is 268,435,456 bytes. It leaves room for media, which arrives as base64 text
// inside the JSON reply.
constexpr size_t kMaxReplyBytes = size_t{256} << 20;
// A generated clip is a few seconds long (tens of MB at most).
constexpr int64_t kMaxVideoBytes = int64_t{512} << 20;
// What is kept of the body of a response that is not the video.
constexpr size_t kMaxErrorBodyBytes = size_t{64} << 10;

// Gives null for a missing key and also for a value that is not an object, so lookups can be
// chained over untrusted shapes. The pointer refers into the given JSON and is valid only while
// that lives unchanged.
const Json* member(const Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

const Json* firstCandidate(const Json& reply) {
  const Json* candidates = member(reply, "candidates");
  if (candidates == nullptr || !candidates->is_array() || candidates->empty()) return nullptr;
  return &candidates->front();
}

// The first candidate's parts; none when any step is missing.
std::vector<const Json*> candidateParts(const Json& candidate) {
  // The entries are borrowed pointers into the reply, which must outlive the list.
  std::vector<const Json*> parts;
  const Json* content = member(candidate, "content");
  const Json* list = content ? member(*content, "parts") : nullptr;
  if (list == nullptr || !list->is_array()) return parts;
  for (const Json& part : *list) parts.push_back(&part);
  return parts;
}

// A whole number from an answer within 0..INT_MAX; anything else is absent.
int countOf(const Json* value) {
  if (value == nullptr || !value->is_number()) return 0;
  double number = value->get<double>();
  // Integers are tested in their own 64-bit type before narrowing: 3,000,000,000 gives 0 instead
  // of wrapping to a negative count.
  if (value->is_number_integer()) {
    if (value->is_number_unsigned()) {
      auto u = value->get<uint64_t>();
      return u <= static_cast<uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(u) : 0;
    }
    auto i = value->get<int64_t>();
    return i >= 0 && i <= std::numeric_limits<int>::max() ? static_cast<int>(i) : 0;
  }
  if (!std::isfinite(number) || number < 0 ||
      number > static_cast<double>(std::numeric_limits<int>::max())) {
    return 0;
  }
  // A fraction is cut toward zero, so 12.9 counts as 12. The range test above is needed because
  // converting an out-of-range double to int is undefined.
  return static_cast<int>(number);
}

std::string stringOr(const Json* value, std::string fallback) {
  return value != nullptr && value->is_string() ? value->get<std::string>() : fallback;
}

std::string decodeBase64(const std::string& text) {
  gsize length = 0;
  guchar* data = g_base64_decode(text.c_str(), &length);
  // Media bytes may contain zeros, so the string is built from the decoded length and not from a
  // terminator.
  std::string bytes(reinterpret_cast<const char*>(data), length);
  g_free(data);
  return bytes;
}

std::string encodeBase64(const std::string& bytes) {
  gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string result(text);
  g_free(text);
  return result;
}

// Works byte by byte, so a UTF-8 character of two bytes becomes two escapes. The unsigned char
// matters: a negative value shifted right would index outside kHex. For example '/' is 0x2F and
// becomes "%2F".
std::string percentEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// "retry-after" as whole seconds, at most a minute; none when not a number.
std::optional<std::chrono::milliseconds> retryAfter(const HttpHeaders& headers) {
  auto value = headers.get("retry-after");
  if (!value) return std::nullopt;
  std::string_view text = *value;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Long digit runs are simply more than the cap.
  if (text.size() > 6) return kLongestRetryAfter;
  // At most six digits reach this point, so stol cannot overflow: "7" gives 7 seconds and "120" is
  // cut to 60.
  auto seconds = std::chrono::seconds(std::stol(std::string(text)));
  return std::min<std::chrono::milliseconds>(seconds, kLongestRetryAfter);
}

bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Sends the request and keeps at most maxBytes of body.
HttpResponse collect(const HttpClient& http, const HttpRequest& request, const CancelToken& cancel,
                     size_t maxBytes) {
  HttpResponse response;
  http.stream(
      request, cancel,
      [&](const HttpResponseHead& head) {
        response.status = head.status;
        response.headers = head.headers;
      },
      [&](std::string_view chunk) {
        // Tested before appending, so the body never grows past the limit. An oversized reply is a
        // failure and not a shortened body, since cut JSON could not be parsed.
        if (response.body.size() + chunk.size() > maxBytes) {
          throw NetworkFailure(currentTexts().geminiNoAnswer(), "reply larger than the limit");
        }
        response.body.append(chunk);
        return true;
      });
  return response;
}

Json parseReplyObject(const HttpResponse& response) {
  // The false argument makes the parser return a discarded value instead of throwing, so malformed
  // text and valid JSON of the wrong kind end in the same failure, with the body as its detail.
  Json reply = Json::parse(response.body, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) {
    throw GeminiFailure(currentTexts().geminiNoAnswer(), response.body);
  }
  return reply;
}

}  // namespace

GeminiUsage GeminiUsage::fromMetadata(const Json& metadata) {
  GeminiUsage usage;
  usage.promptTokens = countOf(member(metadata, "promptTokenCount"));
  // Thinking tokens count as output, and estimateGeminiCostUsd prices them so. The sum is made in
  // 64 bits because two counts near INT_MAX would overflow an int; it is then capped.
  int64_t output = int64_t{countOf(member(metadata, "candidatesTokenCount"))} +
                   countOf(member(metadata, "thoughtsTokenCount"));
  usage.outputTokens = static_cast<int>(std::min<int64_t>(output, std::numeric_limits<int>::max()));
  return usage;
}

// Only checks that the text is JSON after removing code fences. Whether the value has the expected
// shape is left to the caller, which can report a mismatch through failInvalidAnswer.
Json GeminiTextResult::decodeJson() const {
  try {
    return Json::parse(stripCodeFences(text));
  } catch (const Json::exception& error) {
    throw GeminiFailure(currentTexts().aiAnswerNotJson(), std::string(error.what()) + "\n" + text);
  }
}

// Joins the text parts of the first candidate. A reply without candidates throws, with the block
// reason if one is given, but a candidate without text parts yields an empty string.
std::string extractResponseText(const Json& reply) {
  const Json* candidate = firstCandidate(reply);
  if (candidate == nullptr) {
    const Json* feedback = member(reply, "promptFeedback");
    const Json* reason = feedback ? member(*feedback, "blockReason") : nullptr;
    if (reason != nullptr && !reason->is_null()) {
      std::string text = reason->is_string() ? reason->get<std::string>() : reason->dump();
      throw GeminiFailure(currentTexts().blockedBySafetyFilters(text), reply.dump());
    }
    throw GeminiFailure(currentTexts().geminiNoAnswer(), reply.dump());
  }
  std::string text;
  for (const Json* part : candidateParts(*candidate)) {
    const Json* thought = member(*part, "thought");
    // Parts flagged as thoughts are the model's reasoning; mixed into the answer they would spoil
    // the JSON that decodeJson reads.
    if (thought != nullptr && thought->is_boolean() && thought->get<bool>()) continue;
    text += stringOr(member(*part, "text"), "");
  }
  return text;
}

// Returns the first inline data part and passes over text parts before it. Usage is optional and
// keeps its defaults when the reply has none.
GeminiMediaResult extractResponseMedia(const Json& reply) {
  const Json* candidate = firstCandidate(reply);
  if (candidate != nullptr) {
    for (const Json* part : candidateParts(*candidate)) {
      const Json* inlineData = member(*part, "inlineData");
      if (inlineData == nullptr || !inlineData->is_object()) continue;
      const Json* data = member(*inlineData, "data");
      // Inline data without a text payload ends the search, and the call fails as having no media.
      if (data == nullptr || !data->is_string()) break;
      GeminiMediaResult result;
      result.bytes = decodeBase64(data->get<std::string>());
      result.mimeType = stringOr(member(*inlineData, "mimeType"), "application/octet-stream");
      const Json* metadata = member(reply, "usageMetadata");
      if (metadata != nullptr) result.usage = GeminiUsage::fromMetadata(*metadata);
      return result;
    }
  }
  throw GeminiFailure(currentTexts().geminiNoMedia(), reply.dump());
}

void failInvalidAnswer(const Json& answer, const std::string& why) {
  throw GeminiFailure(currentTexts().aiAnswerNotJson(), why + "\n" + answer.dump());
}

// Maps an HTTP status to a message for the user and keeps the raw body as detail. The service's
// own message is shown only for status 400; a body that is not JSON stands in for that message
// whole.
GeminiFailure geminiFailureFor(int status, const std::string& body) {
  std::string message;
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded()) {
    message = body;
  } else {
    const Json* error = member(parsed, "error");
    message = stringOr(error ? member(*error, "message") : nullptr, "");
  }
  const auto& texts = currentTexts();
  switch (status) {
    case 400:
      // Status 400 covers both a bad key and a bad request, and only the wording tells them apart.
      // The search is case-sensitive.
      if (message.find("API key") != std::string::npos)
        return GeminiFailure(texts.geminiKeyInvalid(), body);
      return GeminiFailure(texts.geminiRequestRejected(message), body);
    case 401:
    case 403:
      return GeminiFailure(texts.geminiKeyNoModelAccess(), body);
    case 404:
      return GeminiFailure(texts.geminiModelNotFound(), body);
    case 429:
      return GeminiFailure(texts.geminiQuotaReached(), body);
    default:
      return GeminiFailure(texts.geminiServerError(status), body);
  }
}

// Text that does not open with a fence is only trimmed. Otherwise the fence, its language word and
// one line break go, then a closing fence: "```json\n{}\n```" becomes "{}\n". The line break left
// at the end does not disturb the JSON parser.
std::string stripCodeFences(std::string_view text) {
  auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  if (!text.starts_with("```")) return std::string(text);
  text.remove_prefix(3);
  while (!text.empty() &&
         (std::isalnum(static_cast<unsigned char>(text.front())) || text.front() == '_')) {
    text.remove_prefix(1);
  }
  if (text.starts_with("\r\n")) {
    text.remove_prefix(2);
  } else if (text.starts_with("\n")) {
    text.remove_prefix(1);
  }
  if (text.ends_with("```")) text.remove_suffix(3);
  return std::string(text);
}

// Rates are dollars per million tokens, chosen by the first match in the model name, so "pro" wins
// over "tts" and "image". With the default rates, 1,000 prompt and 200 output tokens cost 0.0003 +
// 0.0005 = 0.0008.
double estimateGeminiCostUsd(std::string_view model, const GeminiUsage& usage) {
  double input = 0.3;
  double output = 2.5;
  if (model.find("pro") != std::string_view::npos) {
    input = 1.25;
    output = 10.0;
  } else if (model.find("tts") != std::string_view::npos) {
    input = 0.5;
    output = 10.0;
  } else if (model.find("image") != std::string_view::npos) {
    input = 0.3;
    output = 30.0;
  }
  return usage.promptTokens / 1e6 * input + usage.outputTokens / 1e6 * output;
}

HttpResponse httpPost(const HttpClient& client, const std::string& url, std::string body,
                      std::vector<std::pair<std::string, std::string>> headers,
                      const CancelToken& cancel) {
  HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.body = std::move(body);
  request.headers = std::move(headers);
  return client.send(request, cancel);
}

GeminiClient::GeminiClient(std::string apiKey, AiModels models,
                           std::shared_ptr<const HttpClient> http, Options options)
    : apiKey_(std::move(apiKey)),
      models_(std::move(models)),
      http_(http ? std::move(http) : std::make_shared<const HttpClient>()),
      options_(std::move(options)) {
  // Checked once here, before any request exists, because headers() attaches the key to each API
  // call made on this base.
  if (!isKeySafeOrigin(options_.baseUrl)) {
    throw std::invalid_argument("the Gemini base must be https (http only on 127.0.0.1)");
  }
  while (options_.baseUrl.ends_with('/')) options_.baseUrl.pop_back();
  // The default doubles with each attempt: 800, 1600, then 3200 ms for attempts 0, 1 and 2.
  if (!options_.retryDelay) {
    options_.retryDelay = [](int attempt) { return std::chrono::milliseconds(800LL << attempt); };
  }
  // A steady clock is used because a change of the system time must not lengthen or shorten
  // pollVideo's limit.
  if (!options_.now) options_.now = [] { return std::chrono::steady_clock::now(); };
}

// The content type must stay the last entry, since getOnce removes it with pop_back when it is not
// wanted.
std::vector<std::pair<std::string, std::string>> GeminiClient::headers() const {
  return {{"x-goog-api-key", apiKey_}, {"content-type", "application/json"}};
}

std::string GeminiClient::url(const std::string& path) const {
  return options_.baseUrl + "/v1beta" + path;
}

// The option can only shorten a limit, never extend it.
std::chrono::milliseconds GeminiClient::limitOf(std::chrono::milliseconds limit) const {
  return options_.requestLimit ? std::min(limit, *options_.requestLimit) : limit;
}

// Waits out the time or throws CancelledFailure. A replaced sleep function is not interrupted by
// the token; the cancel is then noticed once it returns.
void GeminiClient::pause(std::chrono::milliseconds wait, const CancelToken& cancel) const {
  if (options_.sleep) {
    options_.sleep(wait);
  } else {
    std::mutex mutex;
    std::condition_variable_any woken;
    std::unique_lock lock(mutex);
    // The predicate is always false, so a spurious wake-up does not end the wait early; only the
    // timeout or the token does. The mutex guards nothing and exists because wait_for needs a
    // lock.
    woken.wait_for(lock, cancel.whenCancelled(), wait, [] { return false; });
  }
  if (cancel.isCancelled()) throw CancelledFailure(currentTexts().cancelled());
}

HttpResponse GeminiClient::postOnce(const std::string& address, const std::string& body,
                                    const CancelToken& cancel) const {
  HttpRequest request;
  request.method = "POST";
  request.url = address;
  request.body = body;
  request.headers = headers();
  // A followed redirect would repeat the key header to another host. Left alone, a 3xx answer is
  // simply not 200, and postWithRetry reports it as a failure.
  request.followRedirects = false;
  request.connectTimeout = kConnectTimeout;
  request.idleTimeout = kPostIdleTimeout;
  request.totalTimeout = limitOf(kPostTotalLimit);
  return collect(*http_, request, cancel, kMaxReplyBytes);
}

HttpResponse GeminiClient::getOnce(const std::string& address, bool withContentType,
                                   const CancelToken& cancel,
                                   std::chrono::milliseconds totalLimit) const {
  HttpRequest request;
  request.url = address;
  request.headers = headers();
  if (!withContentType) request.headers.pop_back();
  request.followRedirects = false;
  request.connectTimeout = kConnectTimeout;
  request.idleTimeout = kGetIdleTimeout;
  // The smallest of the caller's limit, the GET limit and the option wins: with 20 seconds of
  // polling left, the request gets at most 20 and not 60.
  request.totalTimeout = limitOf(std::min<std::chrono::milliseconds>(totalLimit, kGetTotalLimit));
  return collect(*http_, request, cancel, kMaxReplyBytes);
}

// Serves GETs as well as POSTs. It returns only a response with status 200; every other outcome is
// retried or thrown, so callers need not test the status.
HttpResponse GeminiClient::postWithRetry(const Send& send, Repeat repeat,
                                         const CancelToken& cancel) const {
  for (int attempt = 0;; ++attempt) {
    if (cancel.isCancelled()) throw CancelledFailure(currentTexts().cancelled());
    HttpResponse response;
    try {
      response = send();
    } catch (const CancelledFailure&) {
      // A cancel passes through unchanged, so it is neither retried nor reported as an unreachable
      // service.
      throw;
    } catch (const NetworkFailure& error) {
      auto* transfer = dynamic_cast<const HttpTransferFailure*>(&error);
      // A generation whose request went out may already be running and be charged, so sending it
      // again could pay twice. Such a POST is repeated only when the transfer failure shows that
      // nothing was sent; a GET marked safe is repeated after any network failure.
      bool repeatable = repeat == Repeat::safe || (transfer != nullptr && !transfer->requestSent());
      if (repeatable && attempt < kMaxRetries) {
        pause(options_.retryDelay(attempt), cancel);
        continue;
      }
      throw GeminiFailure(currentTexts().geminiUnreachable(), error.toString());
    }
    if (response.status == 200) return response;
    // Here the server has answered, so these statuses are retried for POSTs too, whatever repeat
    // says. Other statuses would not change by asking again and fail at once.
    bool retryable = response.status == 429 || response.status >= 500;
    if (retryable && attempt < kMaxRetries) {
      logger("Gemini").info("Gemini " + std::to_string(response.status) + ", retry " +
                            std::to_string(attempt + 1));
      // The server's own wait takes precedence over the growing delay, which serves when the
      // header is absent or not a plain number.
      pause(retryAfter(response.headers).value_or(options_.retryDelay(attempt)), cancel);
      continue;
    }
    throw geminiFailureFor(response.status, response.body);
  }
}

Json GeminiClient::post(const std::string& path, const Json& body,
                        const CancelToken& cancel) const {
  // Encoded once, outside the lambda, so each retry sends exactly the same bytes.
  std::string encoded = body.dump();
  std::string address = url(path);
  HttpResponse response =
      postWithRetry([&] { return postOnce(address, encoded, cancel); }, Repeat::onlyUnsent, cancel);
  return parseReplyObject(response);
}

GeminiTextResult GeminiClient::generateJson(const std::string& prompt, const Json& schema) const {
  return generateJson(prompt, schema, JsonRequest{});
}

GeminiTextResult GeminiClient::generateJson(const std::string& prompt, const Json& schema,
                                            const JsonRequest& request,
                                            const CancelToken& cancel) const {
  Json body = Json::object();
  if (!request.system.empty()) {
    body["systemInstruction"] = {{"parts", Json::array({{{"text", request.system}}})}};
  }
  Json parts = Json::array();
  // Extra parts come before the prompt, so the instructions follow the material they refer to.
  for (const Json& part : request.extraParts) parts.push_back(part);
  parts.push_back({{"text", prompt}});
  body["contents"] = Json::array({{{"role", "user"}, {"parts", parts}}});
  body["generationConfig"] = {{"temperature", request.temperature},
                              {"responseMimeType", "application/json"},
                              {"responseSchema", schema}};
  // An empty model in the request means the configured text model.
  const std::string& model = request.model.empty() ? models_.textModel : request.model;
  Json reply = post("/models/" + model + ":generateContent", body, cancel);
  GeminiTextResult result;
  result.text = extractResponseText(reply);
  const Json* metadata = member(reply, "usageMetadata");
  if (metadata != nullptr) result.usage = GeminiUsage::fromMetadata(*metadata);
  return result;
}

// Returns 0 when the reply has no usable total, so a caller cannot tell that from a true count of
// zero.
int GeminiClient::countTokens(const std::string& prompt, const std::string& model) const {
  Json body = {{"contents",
                Json::array({{{"role", "user"}, {"parts", Json::array({{{"text", prompt}}})}}})}};
  Json reply = post("/models/" + model + ":countTokens", body);
  return countOf(member(reply, "totalTokens"));
}

// Follows the page tokens until a reply has none. A failure on a later page throws away the names
// already gathered, so a caller never gets a partial list.
std::vector<std::string> GeminiClient::listModels(const CancelToken& cancel) const {
  std::vector<std::string> names;
  std::string token;
  do {
    std::string address = url("/models") + "?pageSize=200";
    // The token is opaque and may hold characters such as '+' or '=', which have a meaning of
    // their own in a query.
    if (!token.empty()) address += "&pageToken=" + percentEncode(token);
    Json reply = parseReplyObject(postWithRetry(
        [&] { return getOnce(address, true, cancel, kGetTotalLimit); }, Repeat::safe, cancel));
    const Json* models = member(reply, "models");
    if (models != nullptr && models->is_array()) {
      for (const Json& entry : *models) {
        std::string name = stringOr(member(entry, "name"), "");
        auto prefix = name.find("models/");
        // 7 is the length of "models/", so "models/abc" is listed as "abc". post callers add the
        // prefix again when they build a path.
        if (prefix != std::string::npos) name.erase(prefix, 7);
        names.push_back(std::move(name));
      }
    }
    token = stringOr(member(reply, "nextPageToken"), "");
  } while (!token.empty());
  return names;
}

GeminiMediaResult GeminiClient::generateImage(const std::string& prompt,
                                              const std::string& aspectRatio,
                                              const std::string* sourceImage) const {
  Json parts = Json::array();
  if (sourceImage != nullptr) {
    parts.push_back(
        {{"inlineData", {{"mimeType", "image/png"}, {"data", encodeBase64(*sourceImage)}}}});
  }
  parts.push_back({{"text", prompt}});
  // Text is allowed beside the image, so the reply may open with text parts; extractResponseMedia
  // skips those.
  Json body = {{"contents", Json::array({{{"parts", parts}}})},
               {"generationConfig",
                {{"responseModalities", Json::array({"IMAGE", "TEXT"})},
                 {"imageConfig", {{"aspectRatio", aspectRatio}}}}}};
  return extractResponseMedia(post("/models/" + models_.imageModel + ":generateContent", body));
}

GeminiMediaResult GeminiClient::synthesizeSpeech(const std::string& text, const std::string& style,
                                                 const std::string& voice) const {
  // The style is sent as a lead-in to the spoken text: "Calm" and "Hello" become "Calm:\nHello".
  std::string spoken = style.empty() ? text : style + ":\n" + text;
  Json body = {
      {"contents", Json::array({{{"parts", Json::array({{{"text", spoken}}})}}})},
      {"generationConfig",
       {{"responseModalities", Json::array({"AUDIO"})},
        {"speechConfig", {{"voiceConfig", {{"prebuiltVoiceConfig", {{"voiceName", voice}}}}}}}}}};
  return extractResponseMedia(post("/models/" + models_.speechModel + ":generateContent", body));
}

// Only starts the work and returns the operation's name, which pollVideo needs. Because post does
// not repeat a request that was already sent, a lost reply cannot start a second video.
std::string GeminiClient::startVideo(const std::string& prompt, const std::string& aspectRatio,
                                     int seconds) const {
  Json body = {{"instances", Json::array({{{"prompt", prompt}}})},
               {"parameters", {{"aspectRatio", aspectRatio}, {"durationSeconds", seconds}}}};
  Json reply = post("/models/" + models_.videoModel + ":predictLongRunning", body);
  const Json* name = member(reply, "name");
  if (name == nullptr || !name->is_string()) {
    throw GeminiFailure(currentTexts().veoNoOperation(), reply.dump());
  }
  return name->get<std::string>();
}

// Asks until the operation is done and returns the video's address, for downloadVideo to fetch.
// onElapsed is called after each unfinished answer, before the pause, and not for the final one.
std::string GeminiClient::pollVideo(
    const std::string& operation, const CancelToken& cancel,
    const std::function<void(std::chrono::milliseconds)>& onElapsed) const {
  auto start = options_.now();
  auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(options_.now() - start);
  };
  const auto left = [&] { return std::chrono::milliseconds(kPollLimit) - elapsed(); };
  std::string address = url("/" + operation);
  while (left() > std::chrono::milliseconds(0)) {
    if (cancel.isCancelled()) throw CancelledFailure(currentTexts().cancelled());
    Json state;
    try {
      // left() is evaluated inside the lambda, so every retry gets only the time that remains
      // then, not what was left at the first try.
      state = parseReplyObject(postWithRetry([&] { return getOnce(address, true, cancel, left()); },
                                             Repeat::safe, cancel));
    } catch (const GeminiFailure&) {
      // A poll cut short by the overall limit is the limit's failure.
      if (left() <= std::chrono::milliseconds(0)) break;
      throw;
    }
    const Json* done = member(state, "done");
    // Anything but a true boolean means still running. Once done, an error object takes precedence
    // over a response.
    if (done != nullptr && done->is_boolean() && done->get<bool>()) {
      const Json* error = member(state, "error");
      if (error != nullptr && error->is_object()) {
        throw GeminiFailure(currentTexts().videoGenerationFailedWithMessage(
                                stringOr(member(*error, "message"), "")),
                            error->dump());
      }
      const Json* node = member(state, "response");
      // Each step passes a null on, so a reply that lacks any level ends in the blocked-or-empty
      // failure below.
      node = node ? member(*node, "generateVideoResponse") : nullptr;
      node = node ? member(*node, "generatedSamples") : nullptr;
      if (node != nullptr && node->is_array() && !node->empty()) {
        const Json* video = member(node->front(), "video");
        const Json* uri = video ? member(*video, "uri") : nullptr;
        if (uri != nullptr && uri->is_string()) return uri->get<std::string>();
      }
      throw GeminiFailure(currentTexts().generatedVideoBlockedOrEmpty(), state.dump());
    }
    if (onElapsed) onElapsed(elapsed());
    const auto rest = left();
    if (rest <= std::chrono::milliseconds(0)) break;
    // The last pause is shortened to the time that remains: 595 seconds in, it lasts 5 seconds and
    // not 10, and the loop then ends.
    pause(std::min<std::chrono::milliseconds>(kPollInterval, rest), cancel);
  }
  throw GeminiFailure(currentTexts().videoGenerationTimedOut());
}

// Streams the video into a part file and moves it to the target only when complete, so an existing
// target survives a failed or cancelled download.
void GeminiClient::downloadVideo(const std::string& address, const std::filesystem::path& target,
                                 const CancelToken& cancel) const {
  const int64_t cap = options_.maxVideoBytes.value_or(kMaxVideoBytes);
  const auto tooLarge = [cap] {
    return GeminiFailure(currentTexts().downloadTooLarge(formatBytes(cap)),
                         "video larger than " + std::to_string(cap) + " bytes");
  };
  const auto part = downloadPartPath(target);
  // Redirects are followed here, not by the HTTP client, which would repeat
  // the key to whatever host the chain leads to. The video goes to the .part
  // file as it arrives; other answers keep a little of their body.
  auto fetch = [&] {
    // Each retry begins at the original address with an empty hop count, not at the host where the
    // last try failed.
    std::string current = address;
    for (int hop = 0;; ++hop) {
      HttpRequest request;
      request.url = current;
      // Decided anew for every hop by the current address, so the key goes along only while the
      // chain stays on the API's own origin.
      if (isSameOrigin(current, options_.baseUrl)) request.headers = {{"x-goog-api-key", apiKey_}};
      request.followRedirects = false;
      request.connectTimeout = kConnectTimeout;
      request.idleTimeout = kGetIdleTimeout;
      request.totalTimeout = limitOf(kVideoDownloadTotalLimit);
      HttpResponse response;
      PartFileWriter out;
      http_->stream(
          request, cancel,
          [&](const HttpResponseHead& head) {
            response.status = head.status;
            response.headers = head.headers;
            // The part file is opened for status 200 only; redirects and errors put their body in
            // the response instead.
            if (head.status != 200) return;
            // A declared length over the cap is refused before a byte is written. The check on
            // each chunk covers a length that is missing or too low.
            if (head.contentLength && *head.contentLength > cap) throw tooLarge();
            out.open(part);
          },
          [&](std::string_view chunk) {
            if (response.status != 200) {
              // With 65,000 bytes kept, 536 of the 65,536 remain; the rest of a chunk is dropped
              // while the transfer runs on. The inner min keeps the unsigned subtraction from
              // wrapping.
              const size_t room =
                  kMaxErrorBodyBytes - std::min(kMaxErrorBodyBytes, response.body.size());
              response.body.append(chunk.substr(0, room));
              return true;
            }
            if (out.written() + static_cast<int64_t>(chunk.size()) > cap) throw tooLarge();
            out.write(chunk);
            return true;
          });
      if (response.status == 200) out.finish();
      auto location = response.headers.get("location");
      // Hops 0 to 9 may follow a redirect, so ten are followed. An eleventh is returned as it is,
      // and its 3xx status makes postWithRetry throw.
      if (!isRedirect(response.status) || !location || hop >= kMaxRedirects) return response;
      std::string next = resolveUrl(current, *location);
      // An address that cannot be resolved is refused, and so is a step from https down to an
      // unencrypted one.
      if (next.empty() || (current.starts_with("https:") && !next.starts_with("https:"))) {
        throw HttpTransferFailure(currentTexts().couldNotConnectTo(hostOfUrl(next)),
                                  "redirect refused: " + *location, false);
      }
      current = std::move(next);
    }
  };
  try {
    std::filesystem::create_directories(target.parent_path());
    (void)postWithRetry(fetch, Repeat::safe, cancel);
    moveIntoPlace(part, target, ExistingTarget::replace);
  } catch (...) {
    // Runs for every kind of failure, a cancel included. The error_code form does not throw, so a
    // failed removal cannot replace the failure being handled.
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    try {
      // Rethrows the current exception to sort it by type: only filesystem errors are translated,
      // and all others leave with their own type and message.
      throw;
    } catch (const std::filesystem::filesystem_error& error) {
      throw FileSystemFailure(currentTexts().downloadFailedSeeLog(), error.what());
    }
  }
}

}  // namespace tandrel
