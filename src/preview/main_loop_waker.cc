/*
 * Merges wake-ups from other threads into one posted main-loop call through an atomic flag.
 */
#include "preview/main_loop_waker.h"

#include "core/main_loop.h"

namespace tandrel {

std::shared_ptr<MainLoopWaker> MainLoopWaker::create(std::function<void()> handler) {
  std::shared_ptr<MainLoopWaker> waker(new MainLoopWaker(std::move(handler)));
  waker->self_ = waker;
  return waker;
}

void MainLoopWaker::wake(void* data) {
  auto* waker = static_cast<MainLoopWaker*>(data);
  if (waker->pending_.exchange(true)) return;
  postToMain([weak = waker->self_] {
    auto waker = weak.lock();
    if (!waker) return;
    // Cleared before the handler runs, so a wake during it posts another call.
    waker->pending_ = false;
    if (waker->handler_) waker->handler_();
  });
}

}  // namespace tandrel
