#pragma once

#include <memory>
#include <stop_token>

namespace tandrel {

// A one-shot cancellation shared by a job, its program runs and other long
// calls. Copies share one state. Every method is thread-safe.
class CancelToken {
 public:
  CancelToken() : source_(std::make_shared<std::stop_source>()) {}

  bool isCancelled() const { return source_->stop_requested(); }
  // Cancels once; later calls do nothing.
  void cancel() const { source_->request_stop(); }
  // For std::stop_callback: its callback runs on the cancelling thread, or at
  // once when the token is already cancelled.
  std::stop_token whenCancelled() const { return source_->get_token(); }

 private:
  std::shared_ptr<std::stop_source> source_;
};

}  // namespace tandrel
