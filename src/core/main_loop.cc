#include "core/main_loop.h"

#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/before_exit.h"
#include "core/logging.h"
#include "core/thread_handoff.h"

namespace tandrel {
namespace {

// A fixed pool of worker threads fed from one queue. mutex guards queue,
// running and stopping; the threads live for the process.
class WorkerPool {
 public:
  WorkerPool() {
    const unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) {
      std::thread([this] { loop(); }).detach();
    }
  }
  void submit(std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    }
    cv_.notify_one();
  }
  // At exit: no work starts any more, and the work under way gets a while to
  // end before the process's libraries are torn down beneath it (starting a
  // player engine ahead takes seconds on a loaded machine).
  void stopAtExit() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    idle_.wait_for(lock, std::chrono::seconds(10), [this] { return running_ == 0; });
  }

 private:
  void loop() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) {
          cv_.wait(lock, [] { return false; });
        }
        work = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
      }
      runGuarded(work);
      work = nullptr;
      std::lock_guard lock(mutex_);
      if (--running_ == 0 && stopping_) idle_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  int running_ = 0;
  bool stopping_ = false;
};

WorkerPool* gWorkerPool = nullptr;

WorkerPool& pool() {
  // Threads are detached and the pool never destroyed; exit stops it first.
  static auto* p = [] {
    gWorkerPool = new WorkerPool();
    std::atexit([] { gWorkerPool->stopAtExit(); });
    return gWorkerPool;
  }();
  return *p;
}

gboolean runPosted(gpointer data) {
  takeOver(data);
  auto* fn = static_cast<std::function<void()>*>(data);
  runGuarded(*fn);
  return G_SOURCE_REMOVE;
}

void deletePosted(gpointer data) {
  takeOver(data);
  delete static_cast<std::function<void()>*>(data);
}

}  // namespace

void postToMain(std::function<void()> fn) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  auto* posted = new std::function<void()>(std::move(fn));
  g_source_set_callback(source, runPosted, posted, deletePosted);
  handOver(posted);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

void runOnWorker(std::function<void()> work) { pool().submit(std::move(work)); }

namespace {

struct BeforeExit {
  std::mutex mutex;
  std::vector<std::function<void()>> work;  // guarded by mutex
  std::vector<const void*> unfreed;         // guarded by mutex
};

BeforeExit& beforeExit() {
  // Never destroyed: work may be added while the process ends.
  static auto* list = new BeforeExit();
  return *list;
}

}  // namespace

void addBeforeExit(std::function<void()> work) {
  auto& list = beforeExit();
  const std::lock_guard lock(list.mutex);
  list.work.push_back(std::move(work));
}

void keepUnfreedUntilExit(const void* object) {
  auto& list = beforeExit();
  const std::lock_guard lock(list.mutex);
  list.unfreed.push_back(object);
}

void runBeforeExit() {
  auto& list = beforeExit();
  for (;;) {
    std::function<void()> work;
    {
      const std::lock_guard lock(list.mutex);
      if (list.work.empty()) return;
      work = std::move(list.work.back());
      list.work.pop_back();
    }
    runGuarded(work);
  }
}

void runGuarded(const std::function<void()>& fn) noexcept {
  try {
    fn();
  } catch (...) {
    try {
      const auto error = std::current_exception();
      logger("Uncaught").severe(describeException(error), error, captureStackTrace());
    } catch (...) {
    }
  }
}

bool isMainThread() {
  if (g_main_context_is_owner(g_main_context_default())) return true;
  // Outside a running loop the main thread is the process's first thread.
  return gettid() == getpid();
}

bool runMainLoopUntil(const std::function<bool()>& pred, int timeoutMs) {
  const gint64 deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
  GMainContext* context = g_main_context_default();
  while (!pred()) {
    if (g_get_monotonic_time() >= deadline) return pred();
    if (!g_main_context_iteration(context, FALSE)) g_usleep(1000);
  }
  return true;
}

}  // namespace tandrel
