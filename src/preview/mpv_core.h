#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct mpv_handle;
struct mpv_event;

namespace tandrel {

class MainLoopWaker;

// One libmpv core, created and initialized with the given options (and
// "vo=libmpv", so that video is drawn only through a render context), and
// destroyed with the object. Render contexts made on it must be freed
// before it. mpv's wakeup callback only wakes the main loop, which then
// drains every pending event and passes it to the event handler. Log
// messages of level "error" and "fatal" are logged on "mpv" and kept in
// errors(). Main thread only.
class MpvCore {
 public:
  using Options = std::vector<std::pair<std::string, std::string>>;

  // Throws std::runtime_error when the core cannot be created or an option
  // is refused.
  explicit MpvCore(const Options& options);
  ~MpvCore();
  MpvCore(const MpvCore&) = delete;
  MpvCore& operator=(const MpvCore&) = delete;

  mpv_handle* handle() const { return handle_; }
  void setEventHandler(std::function<void(const mpv_event&)> handler);

  // An asynchronous command ("loadfile", "seek", ...); its failure arrives as
  // an event.
  void command(const std::vector<std::string>& args);
  void setFlag(const char* name, bool value);
  // Watches a property; changes arrive as MPV_EVENT_PROPERTY_CHANGE events
  // in the given format.
  void observe(const char* name, int format);

  // The error and fatal log lines of this core, in order.
  const std::vector<std::string>& errors() const { return errors_; }

  // Handles every pending event; called from the main loop after a wakeup.
  void drainEvents();

 private:
  mpv_handle* handle_ = nullptr;
  std::shared_ptr<MainLoopWaker> waker_;
  std::function<void(const mpv_event&)> onEvent_;
  std::vector<std::string> errors_;
};

}  // namespace tandrel
