/*
 * Runs a scripted HTTP or HTTPS server on a loopback port, on a thread of its own. Catch-all
 * library handlers pass each request to Impl, which logs it, looks up its exact path and runs the
 * route found there, or answers 404. Bodies of POST, PUT and PATCH are read by hand so that a
 * script can cut them short. Routes, log and switches are shared between the test and the server's
 * threads under one mutex, which is released before a route runs.
 */
#include "support/fake_http_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "support/test_support.h"

namespace tandrel::testing {
namespace {

// The last argument tells whether the body was cut off (see setBodyCut).
using Route = std::function<void(const httplib::Request&, httplib::Response&, bool)>;

// The most that serveBody hands to the library in one write.
constexpr size_t kPieceBytes = size_t{256} * 1024;

// The N of "bytes=N-"; none for any other form.
std::optional<size_t> rangeStart(const std::string& value) {
  // "bytes=100-" has 10 characters, so 3 are kept from position 6: "100". The two checks together
  // guarantee at least 7 characters, so the subtraction can't wrap. "bytes=-" leaves nothing to
  // parse and "bytes=0-99" fails the ending check; both give none.
  std::string_view text = value;
  if (!text.starts_with("bytes=") || !text.ends_with("-")) return std::nullopt;
  text = text.substr(6, text.size() - 7);
  size_t start = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), start);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return start;
}

FakeHttpServer::Request loggedRequest(const httplib::Request& request) {
  FakeHttpServer::Request logged{.method = request.method,
                                 .path = request.path,
                                 .query = {request.params.begin(), request.params.end()},
                                 .range = std::nullopt,
                                 .headers = {},
                                 .body = request.body};
  if (request.has_header("Range")) logged.range = request.get_header_value("Range");
  for (const auto& [name, value] : request.headers) {
    std::string lower = name;
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    logged.headers.emplace(std::move(lower), value);
  }
  return logged;
}

}  // namespace

struct FakeHttpServer::Impl {
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
  std::string origin;

  mutable std::mutex mutex;
  std::condition_variable stallEnded;
  // Guarded by mutex.
  std::map<std::string, Route> routes;
  std::vector<Request> log;
  BodyCut bodyCut;
  bool keepBodies = true;
  bool stallsReleased = false;
  bool stopping = false;

  void route(const std::string& path, Route handler) {
    std::lock_guard lock(mutex);
    routes[path] = std::move(handler);
  }

  // The request is logged before its route runs, so a client that has its answer finds the request
  // in the log. The route is copied out and called without the lock: it may use the server's own
  // locking methods, and replacing it meanwhile does no harm.
  void dispatch(const httplib::Request& request, httplib::Response& response, bool cutOff = false) {
    Route handler;
    {
      std::lock_guard lock(mutex);
      log.push_back(loggedRequest(request));
      log.back().cutOff = cutOff;
      // Empties only the logged copy; the route still gets the whole body.
      if (!keepBodies) log.back().body.clear();
      auto found = routes.find(request.path);
      if (found != routes.end()) handler = found->second;
    }
    if (!handler) {
      response.status = 404;
      return;
    }
    handler(request, response, cutOff);
  }

  // Reads the body itself, so that a BodyCut can stop it part way.
  void dispatchReading(const httplib::Request& request, httplib::Response& response,
                       const httplib::ContentReader& reader) {
    BodyCut cut;
    {
      std::lock_guard lock(mutex);
      cut = bodyCut;
    }
    // Decided before any of the body is read, so the script sees the request with its headers and
    // query but without its content.
    const std::optional<size_t> limit = cut ? cut(loggedRequest(request)) : std::nullopt;
    httplib::Request full = request;
    bool cutOff = false;
    reader([&](const char* data, size_t length) {
      // With a limit of 100 and 60 bytes read, a piece of 50 adds 40 and ends the reading. A body
      // of exactly the limit is not cut. The size never passes the limit, so the subtraction can't
      // wrap.
      if (limit && full.body.size() + length > *limit) {
        full.body.append(data, *limit - full.body.size());
        cutOff = true;
        return false;
      }
      full.body.append(data, length);
      return true;
    });
    // As the library does for a handler without a reader.
    if (full.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded")) {
      httplib::detail::parse_query_text(full.body, full.params);
    }
    // A cut request is still logged and routed with the part that arrived, so a script can keep
    // it. The answer is dropped afterwards, replacing whatever body the route set.
    dispatch(full, response, cutOff);
    if (cutOff) dropAnswer(response);
  }

  // Promises a body of one byte and then refuses to supply it, so the client gets a broken
  // transfer instead of a complete empty answer.
  static void dropAnswer(httplib::Response& response) {
    response.set_content_provider(1, "text/plain",
                                  [](size_t, size_t, httplib::DataSink&) { return false; });
  }

  // Waits until stalls are released; false when the server is stopping.
  bool waitWhileStalled() {
    std::unique_lock lock(mutex);
    // The condition stays true once stalls are released, so later stalls pass straight through.
    stallEnded.wait(lock, [this] { return stallsReleased || stopping; });
    return !stopping;
  }

  // Serves bytes [from, end) of content.
  void serveBody(httplib::Response& response, std::shared_ptr<const std::string> content,
                 size_t from, size_t end, const FileOptions& options) {
    size_t length = end - from;
    // Called repeatedly with the offset reached in the body, which counts from `from` and not from
    // the start of the content. The captured pointer keeps the content alive even if the route is
    // replaced during the transfer.
    auto provide = [this, content, from, length, options](size_t offset, httplib::DataSink& sink) {
      if (options.dropAfter && offset >= *options.dropAfter) return false;
      if (options.stallAfter && offset >= *options.stallAfter && !waitWhileStalled()) return false;
      // Pieces end exactly at the drop or stall point, so the checks above meet it on the next
      // call. With dropAfter at 300 KiB the writes are 256 KiB and 44 KiB, then the transfer
      // fails. A drop point at or past the end has no effect.
      size_t limit = length;
      if (options.dropAfter) limit = std::min(limit, *options.dropAfter);
      if (options.stallAfter && offset < *options.stallAfter)
        limit = std::min(limit, *options.stallAfter);
      size_t count = std::min(kPieceBytes, limit - offset);
      if (count > 0 && !sink.write(content->data() + from + offset, count)) return false;
      // A chunked body has no length to tell the library where it ends, so the end must be
      // signalled.
      if (offset + count == length && options.withoutLength) sink.done();
      return true;
    };
    const char* type = "application/octet-stream";
    if (options.withoutLength) {
      response.set_chunked_content_provider(
          type,
          [provide](size_t offset, httplib::DataSink& sink) { return provide(offset, sink); });
    } else {
      response.set_content_provider(length, type,
                                    [provide](size_t offset, size_t, httplib::DataSink& sink) {
                                      return provide(offset, sink);
                                    });
    }
  }
};

FakeHttpServer::FakeHttpServer(Scheme scheme) : impl_(std::make_unique<Impl>()) {
  if (scheme == Scheme::https) {
    impl_->server =
        std::make_unique<httplib::SSLServer>(caFile().c_str(), fixturePath("tls/key.pem").c_str());
  } else {
    impl_->server = std::make_unique<httplib::Server>();
  }
  auto& server = *impl_->server;
  if (!server.is_valid()) throw std::runtime_error("the fake HTTP server could not be set up");
  // Ranges are answered by the scripts, never by the library (it would cut
  // every response down to the asked range, whatever its status).
  server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    // The hook receives a const request, but it is the one the library later reads the ranges
    // from.
    const_cast<httplib::Request&>(request).ranges.clear();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  auto dispatch = [impl = impl_.get()](const httplib::Request& request,
                                       httplib::Response& response) {
    impl->dispatch(request, response);
  };
  auto dispatchReading = [impl = impl_.get()](const httplib::Request& request,
                                              httplib::Response& response,
                                              const httplib::ContentReader& reader) {
    impl->dispatchReading(request, response, reader);
  };
  // The patterns match every path, leaving the choice of route to dispatch. GET and DELETE don't
  // read a body by hand, so a body cut never applies to them.
  server.Get(".*", dispatch);
  server.Post(".*", dispatchReading);
  server.Put(".*", dispatchReading);
  server.Patch(".*", dispatchReading);
  server.Delete(".*", dispatch);
  // Binding comes before the thread starts, so the port is known and url() works as soon as the
  // constructor returns.
  impl_->port = server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("the fake HTTP server could not bind");
  impl_->origin = std::string(scheme == Scheme::https ? "https" : "http") +
                  "://127.0.0.1:" + std::to_string(impl_->port);
  impl_->thread = std::thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Stalled transfers must be woken first: their threads would otherwise wait for ever and the join
// would never return. The flag is set under the mutex so that a thread about to wait can't miss
// it.
FakeHttpServer::~FakeHttpServer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->stallEnded.notify_all();
  impl_->server->stop();
  impl_->thread.join();
}

std::string FakeHttpServer::url(const std::string& path) const { return impl_->origin + path; }

int FakeHttpServer::port() const { return impl_->port; }

// Handlers run on the server's threads, possibly several at once, so state they share needs its
// own lock. A second call for the same path replaces the first.
void FakeHttpServer::handle(const std::string& path, Handler handler) {
  impl_->route(path, [handler = std::move(handler)](const httplib::Request& request,
                                                    httplib::Response& response, bool cutOff) {
    auto logged = loggedRequest(request);
    logged.cutOff = cutOff;
    auto answer = handler(logged);
    response.status = answer.status;
    std::string type = "text/plain";
    for (const auto& [name, value] : answer.headers) {
      // Set aside because set_content takes the type itself. The name is compared exactly, so
      // another spelling is sent as an ordinary header.
      if (name == "Content-Type") {
        type = value;
      } else {
        response.set_header(name, value);
      }
    }
    if (answer.dropConnection) {
      Impl::dropAnswer(response);
    } else if (!answer.body.empty()) {
      response.set_content(answer.body, type);
    }
  });
}

void FakeHttpServer::serveFile(const std::string& path, std::string content, FileOptions options) {
  auto shared = std::make_shared<const std::string>(std::move(content));
  impl_->route(path, [impl = impl_.get(), shared, options](const httplib::Request& request,
                                                           httplib::Response& response, bool) {
    for (const auto& [name, value] : options.headers) response.set_header(name, value);
    size_t size = shared->size();
    std::optional<size_t> start;
    if (request.has_header("Range") && !options.ignoreRange) {
      // A range of any other form leaves this empty, and the whole file is sent with 200.
      start = rangeStart(request.get_header_value("Range"));
    }
    if (!start) {
      response.status = 200;
      impl->serveBody(response, shared, 0, size, options);
      return;
    }
    // Starting exactly at the end counts as past it, so any range on an empty file gets 416.
    if (*start >= size) {
      response.status = 416;
      response.set_header("Content-Range", "bytes */" + std::to_string(size));
      return;
    }
    size_t from = options.rangeFromStart ? 0 : *start;
    // `end` is exclusive but the header's last byte is inclusive. For 1000 bytes, a start of 200
    // and rangeBytes of 300, end is 500 and the header says "bytes 200-499/1000".
    size_t end = options.rangeBytes ? std::min(size, from + *options.rangeBytes) : size;
    response.status = 206;
    response.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                             std::to_string(end - 1) + "/" + std::to_string(size));
    impl->serveBody(response, shared, from, end, options);
  });
}

void FakeHttpServer::serveStatus(const std::string& path, int status, std::string body,
                                 std::map<std::string, std::string> headers) {
  handle(path, [answer = Response{status, std::move(body), std::move(headers)}](const Request&) {
    return answer;
  });
}

void FakeHttpServer::redirect(const std::string& path, const std::string& location, int status) {
  serveStatus(path, status, "", {{"Location", location}});
}

// Affects requests logged from now on; bodies already in the log stay.
void FakeHttpServer::keepBodies(bool keep) {
  std::lock_guard lock(impl_->mutex);
  impl_->keepBodies = keep;
}

// An empty function turns cutting off. A body already being read keeps the cut it started with.
void FakeHttpServer::setBodyCut(BodyCut cut) {
  std::lock_guard lock(impl_->mutex);
  impl_->bodyCut = std::move(cut);
}

std::vector<FakeHttpServer::Request> FakeHttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

// Lasts for the rest of the server's life; nothing sets the flag back.
void FakeHttpServer::releaseStalls() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stallsReleased = true;
  }
  impl_->stallEnded.notify_all();
}

// The constructor gives this same file to the HTTPS server as its certificate.
std::string FakeHttpServer::caFile() { return fixturePath("tls/cert.pem").string(); }

}  // namespace tandrel::testing
