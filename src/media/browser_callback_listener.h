#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace tandrel {

// A short-lived HTTP listener on 127.0.0.1 at a port the system picks, for a
// browser to come back to (the Google sign-in, the Drive picker). Keep-alive
// and time-outs are short, so an idle browser connection never holds it.
// Destroying it stops it at once, dropping open connections.
class BrowserCallbackListener {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Binds the port. Throws std::runtime_error when it cannot.
  BrowserCallbackListener();
  ~BrowserCallbackListener();
  BrowserCallbackListener(const BrowserCallbackListener&) = delete;
  BrowserCallbackListener& operator=(const BrowserCallbackListener&) = delete;

  int port() const { return port_; }
  // Starts answering every request (any path and method) with the handler,
  // on the listener's threads. Once only.
  void serve(Handler handler);

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> ended_ = false;
  int port_ = 0;
};

}  // namespace tandrel
