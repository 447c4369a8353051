/*
 * Performs blocking HTTP exchanges with libcurl and reports them through handlers. stream sets up
 * an easy handle and a Transfer on its stack, and libcurl's callbacks work on that Transfer while
 * curl_easy_perform runs. The callbacks collect the headers, deliver the final head once, pass on
 * the body pieces, and stop the transfer on cancellation, silence or a handler's wish. Because
 * exceptions may not pass through libcurl, they are stored in the Transfer and rethrown after
 * perform returns. send is built on stream and gathers the pieces into one bounded body.
 */
#include "core/http_client.h"

#include <curl/curl.h>

#include <charconv>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "core/ascii_text.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// Big pieces keep the per-piece costs (callbacks, write calls, progress)
// small for files of hundreds of megabytes.
constexpr long kReceiveBufferBytes = 512L * 1024;
constexpr long kMaxRedirects = 10;

// Accepts only a whole non-negative number that fits in int64: "1024" gives 1024, while "12
// bytes", "-1", an empty value or too many digits give none.
std::optional<int64_t> parseContentLength(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  auto text = trimAsciiWhiteSpace(*value);
  int64_t length = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (error != std::errc() || end != text.data() + text.size() || length < 0) return std::nullopt;
  return length;
}

// libcurl's global setup has to come before any transfer. If the initialisation throws, call_once
// leaves the flag unset, so the next client constructed tries again.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw std::runtime_error("libcurl could not be initialised");
    }
  });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The state of one transfer, shared with libcurl's callbacks. Lives on the
// calling thread's stack; the callbacks run on that thread.
struct Transfer {
  CURL* easy = nullptr;
  bool followRedirects = true;
  const CancelToken* cancel = nullptr;
  const HttpClient::HeadHandler* onHead = nullptr;
  const HttpClient::ChunkHandler* onChunk = nullptr;
  HttpResponseHead head;
  // True once onHead has been called, even if it threw. stream also uses it to tell a failed
  // connection from a broken download.
  bool headDelivered = false;
  bool stoppedByReceiver = false;
  // The no-byte limit: libcurl's own low-speed check averages over a window
  // of several seconds, so a stall would outlast a short limit by that much.
  std::chrono::steady_clock::duration idleLimit{};
  // The clock starts with the Transfer, so name lookup and connecting count as silence too. An
  // idle limit shorter than the connect limit can therefore end the attempt first.
  std::chrono::steady_clock::time_point lastByteAt = std::chrono::steady_clock::now();
  curl_off_t bytesSeen = 0;
  bool idleExpired = false;
  // What a handler threw; no exception may cross libcurl.
  std::exception_ptr error;

  // False when the transfer must stop.
  bool deliverHead() {
    // Set before the handler runs, so that a throwing handler is not called a second time.
    headDelivered = true;
    head.contentLength = parseContentLength(head.headers.get("content-length"));
    try {
      (*onHead)(head);
      return true;
    } catch (...) {
      error = std::current_exception();
      return false;
    }
  }

  // libcurl hands every header line of every response (redirects and
  // interim responses too); a blank line ends one response's head.
  size_t onHeaderLine(std::string_view line) {
    // A status line opens a new response. Starting with a fresh head drops the fields of an
    // earlier redirect or interim response, which would otherwise mix with the final ones.
    if (line.starts_with("HTTP/")) {
      head = HttpResponseHead{};
      return line.size();
    }
    if (trimAsciiWhiteSpace(line).empty()) {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      head.status = static_cast<int>(status);
      bool interim = status >= 100 && status < 200;
      // A redirect is skipped only if it will be followed: a 302 with followRedirects off, or a
      // 304 without Location, is delivered as the final head. The headDelivered test below keeps a
      // later blank line, such as one after trailers, from delivering again.
      bool followed =
          followRedirects && status >= 300 && status < 400 && head.headers.get("location");
      if (interim || followed || headDelivered) return line.size();
      // Any count other than the line's size makes libcurl abort the transfer; 0 is used here to
      // stop after the handler threw.
      return deliverHead() ? line.size() : 0;
    }
    auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      head.headers.add(std::string(trimAsciiWhiteSpace(line.substr(0, colon))),
                       std::string(trimAsciiWhiteSpace(line.substr(colon + 1))));
    }
    return line.size();
  }

  // Returning 0 for a non-empty piece aborts the transfer with CURLE_WRITE_ERROR. Cancellation, a
  // throwing handler and a receiver that has enough all end this way, so `error` and
  // `stoppedByReceiver` record which it was for stream to sort out.
  size_t onBody(std::string_view piece) {
    if (cancel->isCancelled()) return 0;
    if (!headDelivered && !deliverHead()) return 0;
    try {
      if ((*onChunk)(piece)) return piece.size();
      stoppedByReceiver = true;
    } catch (...) {
      error = std::current_exception();
    }
    return 0;
  }
};

size_t headerCallback(char* data, size_t size, size_t count, void* user) {
  return static_cast<Transfer*>(user)->onHeaderLine(std::string_view(data, size * count));
}

size_t writeCallback(char* data, size_t size, size_t count, void* user) {
  return static_cast<Transfer*>(user)->onBody(std::string_view(data, size * count));
}

// libcurl calls this repeatedly during a transfer, also while no data moves, which is how
// cancellation and the idle limit take effect during a stall. A non-zero result aborts the
// transfer.
int progressCallback(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.cancel->isCancelled()) return 1;
  auto now = std::chrono::steady_clock::now();
  // Sent bytes count as well, so a long upload is not taken for silence. Any change of the sum
  // restarts the clock, even a drop.
  if (received + sent != transfer.bytesSeen) {
    transfer.bytesSeen = received + sent;
    transfer.lastByteAt = now;
  } else if (now - transfer.lastByteAt > transfer.idleLimit) {
    transfer.idleExpired = true;
    return 1;
  }
  return 0;
}

bool isHttpsUrl(std::string_view url) {
  // The colon is part of the comparison, so "http:/" does not match; "HTTPS:" does. A shorter
  // address is simply compared whole, as substr clamps the length.
  return equalsIgnoringAsciiCase(url.substr(0, 6), "https:");
}

}  // namespace

void HttpHeaders::add(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> HttpHeaders::get(std::string_view name) const {
  for (const auto& [fieldName, value] : fields_) {
    if (equalsIgnoringAsciiCase(fieldName, name)) return value;
  }
  return std::nullopt;
}

std::string hostOfUrl(const std::string& url) {
  // The handle frees itself, but the host text is a separate libcurl allocation that needs
  // curl_free after copying. An address that cannot be parsed, for example one without a scheme,
  // gives "".
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  char* host = nullptr;
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    return "";
  }
  std::string result(host);
  curl_free(host);
  return result;
}

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options) : options_(std::move(options)) { initCurlOnce(); }

void HttpClient::stream(const HttpRequest& request, const CancelToken& cancel,
                        const HeadHandler& onHead, const ChunkHandler& onChunk) const {
  // A token that has already fired ends the call before any connection is made.
  if (cancel.isCancelled()) throw CancelledFailure(currentTexts().cancelled());
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) throw std::runtime_error("libcurl could not create a transfer");
  CURL* e = easy.get();

  Transfer transfer;
  transfer.easy = e;
  transfer.followRedirects = request.followRedirects;
  transfer.cancel = &cancel;
  transfer.onHead = &onHead;
  transfer.onChunk = &onChunk;
  auto idleTimeout = request.idleTimeout.value_or(options_.idleTimeout);
  transfer.idleLimit = idleTimeout;
  char errorText[CURL_ERROR_SIZE] = {};

  std::unique_ptr<curl_slist, ListDeleter> headers;
  // curl_slist_append returns the head of the list, normally the same node `headers` already owns.
  // Ownership is therefore released before the reset, which would otherwise free the list just
  // extended. If the append fails, `headers` still owns the old list and frees it.
  auto appendHeader = [&headers](const std::string& line) {
    curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
    if (!grown) throw std::bad_alloc();
    (void)headers.release();
    headers.reset(grown);
  };
  for (const auto& [name, value] : request.headers) appendHeader(name + ": " + value);
  // A body is sent at once instead of after a wait for "100 Continue".
  appendHeader("Expect:");

  auto connectTimeout = request.connectTimeout.value_or(options_.connectTimeout);

  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  // The safety settings must take: a libcurl that refuses one is not used.
  // Once on https, a redirect may not fall back to plain http.
  if (curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
      curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR,
                       isHttpsUrl(request.url) ? "https" : "http,https") != CURLE_OK ||
      curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) != CURLE_OK ||
      curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) != CURLE_OK) {
    throw std::runtime_error("libcurl refused a protocol or certificate setting");
  }
  if (options_.caFile) curl_easy_setopt(e, CURLOPT_CAINFO, options_.caFile->c_str());
  // Keeps libcurl from using signals for time-outs, which is needed when transfers run on several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
  if (request.totalTimeout) {
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout->count()));
  }
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Quorvel");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  // NOBODY tells libcurl not to expect a body. Setting only the method name to HEAD would leave it
  // waiting for the bytes that Content-Length announces.
  if (request.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET" && request.method != "POST") {
    // POST needs no name: the body below makes the request a POST.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  // A body is sent for POST, PUT and PATCH even when empty, and for any
  // other method only when there is one.
  bool sendsBody = !request.body.empty() || request.method == "POST" || request.method == "PUT" ||
                   request.method == "PATCH";
  if (sendsBody) {
    // The size is given explicitly, so a body containing zero bytes is sent whole. libcurl does
    // not copy POSTFIELDS data: request.body must stay unchanged until perform returns.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
  }
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, headerCallback);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeCallback);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progressCallback);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
  // libcurl leaves progress reports off by default; without this line progressCallback would not
  // run and a silent transfer could be neither cancelled nor timed out as idle.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

  CURLcode code = curl_easy_perform(e);

  // The order of these checks matters. A handler's exception comes first, because libcurl itself
  // reports just a write error for it. Cancellation comes before the result code, since an
  // aborting callback would otherwise look like a network failure; it also wins when the transfer
  // has just completed.
  if (transfer.error) std::rethrow_exception(transfer.error);
  if (cancel.isCancelled()) throw CancelledFailure(currentTexts().cancelled());
  // A stop asked for by onChunk is a normal end. The code alone does not show it, as other aborts
  // from the write callback give the same one.
  if (code == CURLE_WRITE_ERROR && transfer.stoppedByReceiver) return;
  if (code != CURLE_OK) {
    std::string details = transfer.idleExpired
                              ? "no data received for " + std::to_string(idleTimeout.count()) + " s"
                              : curl_easy_strerror(code);
    if (errorText[0] != '\0') details += ": " + std::string(errorText);
    if (transfer.headDelivered) {
      throw HttpTransferFailure(currentTexts().downloadConnectionProblem(), std::move(details),
                                true);
    }
    // libcurl counts the request's bytes only once they were written out.
    long requestBytes = 0;
    curl_easy_getinfo(e, CURLINFO_REQUEST_SIZE, &requestBytes);
    throw HttpTransferFailure(currentTexts().couldNotConnectTo(hostOfUrl(request.url)),
                              std::move(details), false, requestBytes > 0);
  }
  // A response without a body still has its head reported.
  if (!transfer.headDelivered) {
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    transfer.head.status = static_cast<int>(status);
    // This call happens outside libcurl, so the exception deliverHead stored can be rethrown at
    // once.
    if (!transfer.deliverHead()) std::rethrow_exception(transfer.error);
  }
}

HttpResponse HttpClient::send(const HttpRequest& request, const CancelToken& cancel) const {
  HttpResponse response;
  // The handlers may capture locals by reference because stream runs them only before it returns.
  stream(
      request, cancel,
      [&response](const HttpResponseHead& head) {
        response.status = head.status;
        response.headers = head.headers;
      },
      [&response, limit = options_.maxBodyBytes, &request](std::string_view piece) {
        // Checked before appending, so the body never grows past the limit. With the default of
        // 4194304 bytes, a body of exactly that size passes and one more byte throws; the
        // exception travels through onBody's catch and is rethrown by stream.
        if (response.body.size() + piece.size() > limit) {
          throw NetworkFailure(currentTexts().downloadFailedSeeLog(),
                               "the response of " + request.url + " is larger than " +
                                   std::to_string(limit) + " bytes");
        }
        response.body.append(piece);
        return true;
      });
  return response;
}

}  // namespace tandrel
