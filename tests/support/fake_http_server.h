#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tandrel::testing {

// How a file is served. By default: Content-Length, and "Range: bytes=N-"
// answered with 206 "bytes N-<last>/<size>", or 416 "bytes */<size>" when
// N is not below the size.
struct FileServeOptions {
  // Answer ranged requests with 200 and the whole file.
  bool ignoreRange = false;
  // Answer ranged requests with 206 from byte 0, as a server confused
  // about the range would.
  bool rangeFromStart = false;
  // Answer ranged requests with at most this many bytes (a shorter 206).
  std::optional<size_t> rangeBytes{};
  // Send no Content-Length (chunked).
  bool withoutLength = false;
  // Close the connection after this many body bytes of each response.
  std::optional<size_t> dropAfter{};
  // Stop sending after this many body bytes until releaseStalls() or the
  // server's end.
  std::optional<size_t> stallAfter{};
  std::map<std::string, std::string> headers{};
};

// An HTTP or HTTPS server on 127.0.0.1 at a free port, answering from a
// script of paths, for tests of code that talks to web services. Requests
// are handled on the server's own threads; every method is thread-safe.
// The HTTPS form presents tests/fixtures/tls/cert.pem, which clients trust
// through caFile().
class FakeHttpServer {
 public:
  enum class Scheme { http, https };

  using FileOptions = FileServeOptions;

  struct Request {
    std::string method;
    // Without the query.
    std::string path;
    // The decoded query values.
    std::multimap<std::string, std::string> query;
    // The Range field, when sent.
    std::optional<std::string> range;
    // Every field as sent, names in lower case.
    std::multimap<std::string, std::string> headers;
    std::string body;
    // The body was cut off (see setBodyCut): `body` holds what arrived.
    bool cutOff = false;
  };

  struct Response {
    int status = 200;
    std::string body{};
    std::map<std::string, std::string> headers{};
    // Close the connection after the status line and fields, in place of
    // the body: the client sees a dropped connection.
    bool dropConnection = false;
  };
  // Answers one request; runs on a server thread.
  using Handler = std::function<Response(const Request&)>;

  explicit FakeHttpServer(Scheme scheme = Scheme::http);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  // "http://127.0.0.1:<port>" (or https) followed by path.
  std::string url(const std::string& path = "") const;
  int port() const;

  // Every request for path (any method) is answered by handler.
  void handle(const std::string& path, Handler handler);
  // GET and HEAD of path serve content.
  void serveFile(const std::string& path, std::string content, FileOptions options = {});
  // Requests for path answer status with the body and fields.
  void serveStatus(const std::string& path, int status, std::string body = "",
                   std::map<std::string, std::string> headers = {});
  // Requests for path answer a redirect to location (absolute or not).
  void redirect(const std::string& path, const std::string& location, int status = 302);

  // Decides from a request's method, path, query and fields (its body not
  // read yet) after how many body bytes the server stops reading it; none
  // reads it whole. A cut-off request still reaches its handler (with
  // `cutOff` set), but the connection closes without an answer. Runs on a
  // server thread.
  using BodyCut = std::function<std::optional<size_t>(const Request& head)>;
  void setBodyCut(BodyCut cut);

  // Whether requests() keeps the bodies (true at first); benchmarks of large
  // transfers turn it off.
  void keepBodies(bool keep);

  // Every request received so far, in order.
  std::vector<Request> requests() const;
  // Lets stalled responses go on.
  void releaseStalls();

  // The certificate the HTTPS form presents.
  static std::string caFile();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tandrel::testing
