#include "account/loopback_listener.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tandrel {
namespace {

LoopbackRequest requestOf(const httplib::Request& request) {
  return {.path = request.path, .query = {request.params.begin(), request.params.end()}};
}

}  // namespace

struct LoopbackListener::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::once_flag stopped;
  std::atomic<bool> ended = false;
};

LoopbackListener::LoopbackListener(Page page, Answered answered) : impl_(std::make_unique<Impl>()) {
  auto& server = impl_->server;
  // One request per connection, and short waits: a connection the browser
  // opened and left idle must not hold the listener open for long.
  server.set_keep_alive_max_count(1);
  server.set_keep_alive_timeout(1);
  server.set_read_timeout(1, 0);
  server.set_write_timeout(1, 0);
  // Every request is handled here, before the library's pattern routing.
  server.set_pre_routing_handler(
      [page = std::move(page)](const httplib::Request& request, httplib::Response& response) {
        response.set_content(page(requestOf(request)), "text/html; charset=utf-8");
        response.set_header("Cache-Control", "no-store");
        response.set_header("Connection", "close");
        return httplib::Server::HandlerResponse::Handled;
      });
  server.set_logger(
      [answered = std::move(answered)](const httplib::Request& request, const httplib::Response&) {
        answered(requestOf(request));
      });
  impl_->port = server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
  impl_->thread = std::thread([impl = impl_.get()] {
    impl->server.listen_after_bind();
    impl->ended = true;
  });
  // stop() does nothing to a server that is not running yet.
  while (!server.is_running() && !impl_->ended) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

LoopbackListener::~LoopbackListener() { stop(); }

int LoopbackListener::port() const { return impl_->port; }

void LoopbackListener::stop() {
  std::call_once(impl_->stopped, [this] {
    // Ends the accept loop; listen_after_bind then waits for the workers of
    // the connections still open.
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
  });
}

}  // namespace tandrel
