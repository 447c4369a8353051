#include "preview/mpv_core.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "core/logging.h"
#include "core/main_loop.h"
#include "preview/main_loop_waker.h"
#include "preview/mpv_library.h"
#include "preview/mpv_render_context.h"

namespace tandrel {
namespace {

MpvError mpvError(const std::string& what, int status) {
  return MpvError(what + ": " + mpvLibrary().error_string(status), status);
}

// The "playlist_entry_id" of a command's result map, 0 when there is none.
int64_t entryIdOf(const mpv_node& result) {
  if (result.format != MPV_FORMAT_NODE_MAP || !result.u.list) return 0;
  const auto* list = result.u.list;
  for (int i = 0; i < list->num; ++i) {
    if (std::strcmp(list->keys[i], "playlist_entry_id") == 0 &&
        list->values[i].format == MPV_FORMAT_INT64) {
      return list->values[i].u.int64;
    }
  }
  return 0;
}

MpvCore::Options allOptions(const MpvCore::Options& options) {
  MpvCore::Options all{{"vo", "libmpv"}};
  all.insert(all.end(), options.begin(), options.end());
  return all;
}

// A created and initialized core; throws MpvError. Thread-safe.
mpv_handle* startCore(const MpvCore::Options& all) {
  mpv_handle* handle = mpvLibrary().create();
  if (!handle) throw std::runtime_error("mpv_create failed");
  auto fail = [handle](const std::string& what, int status) {
    mpvLibrary().terminate_destroy(handle);
    throw mpvError(what, status);
  };
  for (const auto& [name, value] : all) {
    if (int status = mpvLibrary().set_option_string(handle, name.c_str(), value.c_str());
        status < 0) {
      fail("mpv option " + name + "=" + value, status);
    }
  }
  if (int status = mpvLibrary().initialize(handle); status < 0) fail("mpv_initialize", status);
  mpvLibrary().request_log_messages(handle, "warn");
  return handle;
}

// A core made ahead, with the render context into memory that a core with
// video keeps while no view shows it (none for a sound-only core).
struct PreparedCore {
  mpv_handle* handle = nullptr;
  mpv_render_context* render = nullptr;
};

// Ends a core made ahead, or one whose owner has gone; any thread.
void endPreparedCore(const PreparedCore& core) {
  if (core.render) mpvLibrary().render_context_free(core.render);
  mpvLibrary().terminate_destroy(core.handle);
}

// The cores made ahead, by their options. A drop ends the ready ones and,
// through the generation, those under way.
struct PreparedCores {
  std::mutex mutex;
  std::map<MpvCore::Options, std::vector<PreparedCore>> ready;
  std::map<MpvCore::Options, size_t> underWay;
  uint64_t generation = 0;
};

PreparedCores& preparedCores() {
  static auto* cores = new PreparedCores;
  return *cores;
}

PreparedCore takePreparedCore(const MpvCore::Options& all) {
  auto& cores = preparedCores();
  const std::lock_guard lock(cores.mutex);
  auto found = cores.ready.find(all);
  if (found == cores.ready.end() || found->second.empty()) return {};
  const PreparedCore core = found->second.back();
  found->second.pop_back();
  return core;
}

}  // namespace

void MpvCore::prepare(const Options& options, size_t count, bool withSoftwareRender) {
  // Loaded here, so that a missing library shows on the caller's thread.
  (void)mpvLibrary();
  const Options all = allOptions(options);
  auto& cores = preparedCores();
  size_t missing = 0;
  uint64_t generation = 0;
  {
    const std::lock_guard lock(cores.mutex);
    const size_t have = cores.ready[all].size() + cores.underWay[all];
    missing = count > have ? count - have : 0;
    cores.underWay[all] += missing;
    generation = cores.generation;
  }
  for (size_t i = 0; i < missing; ++i) {
    runOnWorker([all, generation, withSoftwareRender] {
      PreparedCore core;
      try {
        core.handle = startCore(all);
        // None when mpv refuses it: the core's video output then makes its own.
        if (withSoftwareRender && createSoftwareRenderContext(core.handle, &core.render) < 0) {
          core.render = nullptr;
        }
      } catch (const std::exception& error) {
        // The core made on the main thread will report it.
        logger("mpv").fine(std::string("no core made ahead: ") + error.what());
      }
      auto& cores = preparedCores();
      {
        const std::lock_guard lock(cores.mutex);
        if (generation == cores.generation) {
          --cores.underWay[all];
          if (core.handle) cores.ready[all].push_back(std::exchange(core, {}));
        }
      }
      if (core.handle) endPreparedCore(core);
    });
  }
}

void MpvCore::dropPrepared() {
  std::vector<PreparedCore> unused;
  {
    auto& cores = preparedCores();
    const std::lock_guard lock(cores.mutex);
    ++cores.generation;
    for (auto& [options, made] : cores.ready) unused.insert(unused.end(), made.begin(), made.end());
    cores.ready.clear();
    cores.underWay.clear();
  }
  if (unused.empty()) return;
  runOnWorker([unused] {
    for (const PreparedCore& core : unused) endPreparedCore(core);
  });
}

MpvCore::MpvCore(const Options& options) {
  const Options all = allOptions(options);
  const PreparedCore core = takePreparedCore(all);
  handle_ = core.handle;
  preparedRender_ = core.render;
  const bool prepared = handle_ != nullptr;
  if (!prepared) handle_ = startCore(all);
  waker_ = MainLoopWaker::create([this] { drainEvents(); });
  mpvLibrary().set_wakeup_callback(handle_, &MainLoopWaker::wake, waker_.get());
  // A core made ahead may hold events from before it had a callback.
  if (prepared) MainLoopWaker::wake(waker_.get());
}

MpvCore::~MpvCore() {
  *alive_ = false;
  failPending(std::make_exception_ptr(std::runtime_error("the media player is gone")));
  if (!handle_) return;
  // After this returns mpv calls the old callback no more.
  mpvLibrary().set_wakeup_callback(handle_, nullptr, nullptr);
  waker_->disarm();
  // Ending a core waits for its threads (demuxer, decoders, audio output):
  // that wait belongs to the worker pool, not the main loop. Playback stops
  // now, so nothing is heard or decoded while the pool is busy with others.
  const char* stop[] = {"stop", nullptr};
  mpvLibrary().command_async(handle_, 0, stop);
  runOnWorker([core = PreparedCore{handle_, preparedRender_}] { endPreparedCore(core); });
}

void MpvCore::setEventHandler(std::function<void(const mpv_event&)> handler) {
  onEvent_ = std::move(handler);
}

void MpvCore::startCommand(const std::vector<std::string>& args, uint64_t id) {
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  if (int status = mpvLibrary().command_async(handle_, id, argv.data()); status < 0) {
    throw mpvError("mpv command " + args.front(), status);
  }
}

Task<int64_t> MpvCore::command(std::vector<std::string> args) {
  const uint64_t id = nextRequest_++;
  startCommand(args, id);
  Completion<int64_t> reply;
  commands_.emplace(id, reply);
  co_return co_await reply;
}

Task<void> MpvCore::set(std::string name, std::string value) {
  const char* text = value.c_str();
  const uint64_t id = nextRequest_++;
  if (int status =
          mpvLibrary().set_property_async(handle_, id, name.c_str(), MPV_FORMAT_STRING, &text);
      status < 0) {
    throw mpvError("mpv property " + name, status);
  }
  Completion<std::string> reply;
  properties_.emplace(id, reply);
  co_await reply;
}

void MpvCore::setNow(const std::string& name, const std::string& value) {
  if (int status = mpvLibrary().set_property_string(handle_, name.c_str(), value.c_str());
      status < 0) {
    throw mpvError("mpv property " + name, status);
  }
}

void MpvCore::send(const std::vector<std::string>& args) {
  // Request 0: its reply answers no request of ours.
  startCommand(args, 0);
}

Task<std::string> MpvCore::get(std::string name) {
  const uint64_t id = nextRequest_++;
  if (int status = mpvLibrary().get_property_async(handle_, id, name.c_str(), MPV_FORMAT_STRING);
      status < 0) {
    throw mpvError("mpv property " + name, status);
  }
  Completion<std::string> reply;
  properties_.emplace(id, reply);
  co_return co_await reply;
}

void MpvCore::observe(const char* name, int format) {
  mpvLibrary().observe_property(handle_, 0, name, static_cast<mpv_format>(format));
}

void MpvCore::failPending(const std::exception_ptr& error) {
  auto commands = std::exchange(commands_, {});
  auto properties = std::exchange(properties_, {});
  for (auto& [id, reply] : commands) reply.fail(error);
  for (auto& [id, reply] : properties) reply.fail(error);
}

bool MpvCore::deliverReply(const mpv_event& event) {
  const bool isCommand = event.event_id == MPV_EVENT_COMMAND_REPLY;
  if (!isCommand && event.event_id != MPV_EVENT_SET_PROPERTY_REPLY &&
      event.event_id != MPV_EVENT_GET_PROPERTY_REPLY) {
    return false;
  }
  const auto error = [&] { return std::make_exception_ptr(mpvError("mpv", event.error)); };
  if (isCommand) {
    auto node = commands_.extract(event.reply_userdata);
    if (node.empty()) return true;
    if (event.error < 0) {
      node.mapped().fail(error());
    } else {
      node.mapped().complete(entryIdOf(static_cast<mpv_event_command*>(event.data)->result));
    }
    return true;
  }
  auto node = properties_.extract(event.reply_userdata);
  if (node.empty()) return true;
  if (event.error < 0) {
    node.mapped().fail(error());
    return true;
  }
  std::string text;
  if (event.event_id == MPV_EVENT_GET_PROPERTY_REPLY) {
    const auto* property = static_cast<const mpv_event_property*>(event.data);
    if (property->format == MPV_FORMAT_STRING && property->data) {
      text = *static_cast<char**>(property->data);
    }
  }
  node.mapped().complete(std::move(text));
  return true;
}

void MpvCore::drainEvents() {
  const auto alive = alive_;
  while (*alive && handle_) {
    mpv_event* event = mpvLibrary().wait_event(handle_, 0);
    if (event->event_id == MPV_EVENT_NONE) break;
    if (event->event_id == MPV_EVENT_LOG_MESSAGE) {
      auto* message = static_cast<mpv_event_log_message*>(event->data);
      std::string line = std::string(message->prefix) + ": " + message->text;
      while (!line.empty() && line.back() == '\n') line.pop_back();
      if (message->log_level <= MPV_LOG_LEVEL_ERROR) {
        errors_.push_back(line);
        logger("mpv").severe(line);
      } else {
        logger("mpv").warning(line);
      }
      continue;
    }
    runGuarded([&] {
      if (!deliverReply(*event) && onEvent_) onEvent_(*event);
    });
  }
}

}  // namespace tandrel
