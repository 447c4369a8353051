#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tandrel {

// One request that reached the loopback listener.
struct LoopbackRequest {
  // Without the query.
  std::string path;
  // Decoded query values.
  std::multimap<std::string, std::string> query;
};

// A short-lived HTTP listener on 127.0.0.1 at a port the system assigns,
// serving on threads of its own. Every request is answered with the HTML page
// `page` gives and its connection is closed; `answered` runs after the reply
// was written (on a listener thread), so whoever waits for it may stop the
// listener without cutting the reply short. Thread-safe.
class LoopbackListener {
 public:
  using Page = std::function<std::string(const LoopbackRequest&)>;
  using Answered = std::function<void(const LoopbackRequest&)>;

  // Throws std::runtime_error when no port can be bound.
  LoopbackListener(Page page, Answered answered);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int port() const;
  // Closes the listening socket at once (the port then refuses connections)
  // and waits for the connections still open: an idle one, such as a
  // browser opens ahead of time, ends within a second. Safe to call twice.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tandrel
