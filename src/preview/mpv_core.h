#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "preview/completion.h"
#include "preview/task.h"

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;

namespace tandrel {

class MainLoopWaker;

// mpv answered a request with an error status.
class MpvError : public std::runtime_error {
 public:
  MpvError(const std::string& what, int status) : std::runtime_error(what), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// One libmpv core, created and initialized with the given options (and
// "vo=libmpv", so that video is drawn only through a render context), and
// ended when the object goes (on the worker pool, which waits for its
// threads). Render contexts made on it must be freed
// before it. mpv's wakeup callback only wakes the main loop, which then
// drains every pending event: replies complete the request they answer,
// everything else goes to the event handler. Log messages of level "error"
// and "fatal" are logged on "mpv" and kept in errors(). Main thread only.
class MpvCore {
 public:
  using Options = std::vector<std::pair<std::string, std::string>>;

  // Throws std::runtime_error when the core cannot be created or an option
  // is refused.
  explicit MpvCore(const Options& options);
  // Requests still waiting for their reply fail; the engine ends on the
  // worker pool.
  ~MpvCore();
  MpvCore(const MpvCore&) = delete;
  MpvCore& operator=(const MpvCore&) = delete;

  // Makes cores with these options on the worker pool until count of them
  // are ready or under way; a core made later with the same options takes
  // one of them instead of starting an engine on the calling thread.
  // withSoftwareRender: each also gets a render context into memory there,
  // for takePreparedRender(). Main thread only.
  static void prepare(const Options& options, size_t count, bool withSoftwareRender = false);
  // Ends the prepared cores nobody took (on the worker pool).
  static void dropPrepared();

  mpv_handle* handle() const { return handle_; }
  // The render context into memory made with the core ahead of time, once;
  // null when there is none. The caller frees it before the core goes.
  mpv_render_context* takePreparedRender() { return std::exchange(preparedRender_, nullptr); }
  void setEventHandler(std::function<void(const mpv_event&)> handler);

  // A command ("loadfile", "seek", ...), done when mpv has run it; yields the
  // playlist entry id that "loadfile" reports (0 for other commands). Fails
  // with mpv's error.
  Task<int64_t> command(std::vector<std::string> args);
  // Sets a property from its text form ("yes", "1.500000", "lavfi=[...]").
  Task<void> set(std::string name, std::string value);
  // Sets a property and waits until mpv has (the calling thread waits for
  // the core's own); fails with mpv's error. For what must hold before the
  // next call, such as the video turned off before a render context goes.
  void setNow(const std::string& name, const std::string& value);
  // Sends a command without waiting for it or reporting its reply. Any
  // thread: it reads only the handle.
  void send(const std::vector<std::string>& args);
  // A property's text form.
  Task<std::string> get(std::string name);
  // Watches a property; changes arrive as MPV_EVENT_PROPERTY_CHANGE events
  // in the given format.
  void observe(const char* name, int format);

  // Fails every request that waits for its reply.
  void failPending(const std::exception_ptr& error);

  // The error and fatal log lines of this core, in order.
  const std::vector<std::string>& errors() const { return errors_; }

  // Handles every pending event; called from the main loop after a wakeup.
  void drainEvents();

 private:
  bool deliverReply(const mpv_event& event);
  // Starts a command whose reply comes with the given request number. Reads
  // only the handle, so any thread may.
  void startCommand(const std::vector<std::string>& args, uint64_t id);

  mpv_handle* handle_ = nullptr;
  mpv_render_context* preparedRender_ = nullptr;
  std::shared_ptr<MainLoopWaker> waker_;
  std::function<void(const mpv_event&)> onEvent_;
  std::vector<std::string> errors_;
  uint64_t nextRequest_ = 1;
  std::map<uint64_t, Completion<int64_t>> commands_;
  std::map<uint64_t, Completion<std::string>> properties_;
  // Cleared by the destructor, so that a drain that ran into the core's end
  // (a reply whose waiter disposed it) stops.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
