/*
 * Runs one-shot callbacks as GLib timeout sources. startTimer allocates a Pending record that its
 * source owns, and sources_ maps the timer id to the GLib source id, so that cancelTimer and the
 * destructor can still reach it. A source leaves the map when it fires or is cancelled, whichever
 * comes first.
 */
#include "core/timer_clock.h"

#include <glib.h>

#include <map>

#include "core/main_loop.h"

namespace tandrel {
namespace {

// Timers are GLib timeout sources on the default context; the map keeps each
// callback until it fires or is cancelled. Main thread only.
class MainLoopTimerClock final : public TimerClock {
 public:
  MainLoopTimerClock() = default;
  MainLoopTimerClock(const MainLoopTimerClock&) = delete;
  MainLoopTimerClock& operator=(const MainLoopTimerClock&) = delete;
  ~MainLoopTimerClock() override {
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
    sources_.erase(it);
    g_source_remove(source);
  }

 private:
  struct Pending {
    MainLoopTimerClock* clock;
    TimerId id;
    std::function<void()> fire;
  };

  static gboolean onFire(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    // The entry goes before the callback runs, so a cancelTimer with this id from inside fire
    // finds nothing and does not remove the source being dispatched.
    pending->clock->sources_.erase(pending->id);
    runGuarded(pending->fire);
    // Removing the source makes GLib call the destroy notify, which deletes pending.
    return G_SOURCE_REMOVE;
  }

  TimerId nextId_ = 1;
  std::map<TimerId, guint> sources_;
};

}  // namespace

std::shared_ptr<TimerClock> mainLoopTimerClock() { return std::make_shared<MainLoopTimerClock>(); }

}  // namespace tandrel
