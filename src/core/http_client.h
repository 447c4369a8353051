#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app_failure.h"
#include "core/cancel_token.h"

namespace tandrel {

// Header fields of one response in arrival order; names compare without
// regard to case.
class HttpHeaders {
 public:
  void add(std::string name, std::string value);
  // The first field of that name; none when absent.
  std::optional<std::string> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

struct HttpRequest {
  // "GET", "HEAD", "POST", ... A HEAD request asks for no body.
  std::string method = "GET";
  // Absolute http or https address; other schemes are refused.
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers{};
  std::string body{};
  // Redirects from an https address are followed to https addresses only.
  bool followRedirects = true;
  // This request's limits in place of the client's.
  std::optional<std::chrono::milliseconds> connectTimeout{};
  // The transfer fails when no byte arrives for this long.
  std::optional<std::chrono::seconds> idleTimeout{};
  // The whole exchange fails after this long; none sets no limit.
  std::optional<std::chrono::milliseconds> totalTimeout{};
};

// The final response's status line and fields (followed redirects are not
// reported).
struct HttpResponseHead {
  int status = 0;
  HttpHeaders headers;
  // From Content-Length; none when absent or unreadable.
  std::optional<int64_t> contentLength;
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;
  std::string body;
};

// A transfer that could not be completed (no connection, name lookup, TLS,
// a refused redirect, a time-out, a dropped connection). The message is
// localized: "could not connect to <host>" when no response had begun, the
// download connection-problem text after; the details hold libcurl's text.
class HttpTransferFailure : public NetworkFailure {
 public:
  HttpTransferFailure(std::string message, std::string details, bool responseStarted,
                      bool requestSent = true)
      : NetworkFailure(std::move(message), std::move(details)),
        responseStarted_(responseStarted),
        requestSent_(requestSent || responseStarted) {}
  bool responseStarted() const { return responseStarted_; }
  // False only when the request provably never left: no connection (name
  // lookup, refused, TLS) or a refused redirect before any byte was sent.
  // Repeating such a request cannot do its work twice.
  bool requestSent() const { return requestSent_; }

 private:
  bool responseStarted_;
  bool requestSent_;
};

// The application's HTTP client: libcurl's easy interface, one blocking
// transfer per call on the calling thread (never the main thread). TLS
// peers are always verified; responses are passed on as sent (no content
// decoding). Immutable and thread-safe: any number of calls may run at once.
class HttpClient {
 public:
  struct Options {
    // Certificates to trust instead of the system's; only tests set it.
    std::optional<std::string> caFile{};
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
    std::chrono::seconds idleTimeout{60};
    // The largest body `send` accepts.
    size_t maxBodyBytes = size_t{4} << 20;
  };

  HttpClient();
  explicit HttpClient(Options options);

  const Options& options() const { return options_; }

  using HeadHandler = std::function<void(const HttpResponseHead&)>;
  // Gets each received piece of the body; false stops the transfer, which
  // then ends normally.
  using ChunkHandler = std::function<bool(std::string_view)>;

  // Sends the request and streams the response: onHead runs once, before
  // the first body byte, then onChunk per piece. An exception thrown by a
  // handler ends the transfer and is rethrown here. Throws
  // HttpTransferFailure, and CancelledFailure once the token fires.
  void stream(const HttpRequest& request, const CancelToken& cancel, const HeadHandler& onHead,
              const ChunkHandler& onChunk) const;

  // The whole response. A body larger than maxBodyBytes fails with a
  // NetworkFailure. Throws as stream does.
  HttpResponse send(const HttpRequest& request, const CancelToken& cancel = {}) const;

 private:
  Options options_;
};

// The host of an absolute address ("" when it has none); for messages.
std::string hostOfUrl(const std::string& url);

}  // namespace tandrel
