/*
 * Provides one-shot timers on the GLib main loop, along with a monotonic clock. startTimer gives
 * GLib a heap-allocated Pending to own, and sources_ links the timer's id to its GLib source. An
 * entry leaves the map when its timer fires or is cancelled, so the map holds just the sources
 * that may still be removed.
 */
#include "timeline/edit_clock.h"

#include <glib.h>

#include <map>

#include "core/main_loop.h"

namespace tandrel {
namespace {

// Timers are GLib timeout sources on the default context; the map keeps each
// callback until it fires or is cancelled. Main thread only.
class MainLoopEditClock final : public EditClock {
 public:
  MainLoopEditClock() = default;
  MainLoopEditClock(const MainLoopEditClock&) = delete;
  MainLoopEditClock& operator=(const MainLoopEditClock&) = delete;
  // Each Pending holds a raw pointer to this clock, so a source left running would fire into a
  // destroyed object.
  ~MainLoopEditClock() override {
    for (const auto& [id, source] : sources_) g_source_remove(source);
  }

  TimePoint now() const override { return std::chrono::steady_clock::now(); }

  TimerId startTimer(std::chrono::milliseconds delay, std::function<void()> fire) override {
    auto* pending = new Pending{this, nextId_++, std::move(fire)};
    const guint source =
        g_timeout_add_full(G_PRIORITY_DEFAULT, guint(delay.count()), &onFire, pending,
                           [](gpointer p) { delete static_cast<Pending*>(p); });
    sources_[pending->id] = source;
    return pending->id;
  }

  void cancelTimer(TimerId id) override {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    const guint source = it->second;
    // The entry goes first because removing the source deletes the Pending, and destructors of
    // what its callback captured may call back into this clock.
    sources_.erase(it);
    g_source_remove(source);
  }

 private:
  struct Pending {
    MainLoopEditClock* clock;
    TimerId id;
    std::function<void()> fire;
  };

  static gboolean onFire(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    // Erased before the callback runs, so cancelling its own id from inside finds nothing. GLib
    // deletes the Pending after the return.
    pending->clock->sources_.erase(pending->id);
    runGuarded(pending->fire);
    return G_SOURCE_REMOVE;
  }

  TimerId nextId_ = 1;
  std::map<TimerId, guint> sources_;
};

}  // namespace

std::shared_ptr<EditClock> mainLoopEditClock() { return std::make_shared<MainLoopEditClock>(); }

}  // namespace tandrel
