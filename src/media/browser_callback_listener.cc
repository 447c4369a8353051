/*
 * Runs a small HTTP server on a free loopback port: the constructor binds, serve() answers on a
 * thread of its own, and the destructor stops and joins it.
 */
#include "media/browser_callback_listener.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

namespace tandrel {

BrowserCallbackListener::BrowserCallbackListener() : server_(std::make_unique<httplib::Server>()) {
  server_->set_keep_alive_max_count(1);
  server_->set_keep_alive_timeout(1);
  server_->set_read_timeout(1, 0);
  server_->set_write_timeout(1, 0);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
}

BrowserCallbackListener::~BrowserCallbackListener() {
  // Without serve() there is no thread to end.
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

void BrowserCallbackListener::serve(Handler handler) {
  // Returning Handled here passes every request to the handler, whatever its path.
  server_->set_pre_routing_handler(
      [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        handler(request, response);
        return httplib::Server::HandlerResponse::Handled;
      });
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    // Frees the waiting loop below if listening ends at once.
    ended_ = true;
  });
  // stop() does nothing to a server that is not running yet.
  while (!server_->is_running() && !ended_) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace tandrel
