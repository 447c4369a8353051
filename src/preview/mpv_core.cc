#include "preview/mpv_core.h"

#include <mpv/client.h>

#include <stdexcept>

#include "core/logging.h"
#include "core/main_loop.h"
#include "preview/main_loop_waker.h"

namespace tandrel {

MpvCore::MpvCore(const Options& options) {
  handle_ = mpv_create();
  if (!handle_) throw std::runtime_error("mpv_create failed");
  auto fail = [this](const std::string& what, int status) {
    mpv_terminate_destroy(handle_);
    handle_ = nullptr;
    throw std::runtime_error(what + ": " + mpv_error_string(status));
  };
  Options all{{"vo", "libmpv"}};
  all.insert(all.end(), options.begin(), options.end());
  for (const auto& [name, value] : all) {
    if (int status = mpv_set_option_string(handle_, name.c_str(), value.c_str()); status < 0) {
      fail("mpv option " + name + "=" + value, status);
    }
  }
  if (int status = mpv_initialize(handle_); status < 0) fail("mpv_initialize", status);
  mpv_request_log_messages(handle_, "warn");
  waker_ = MainLoopWaker::create([this] { drainEvents(); });
  mpv_set_wakeup_callback(handle_, &MainLoopWaker::wake, waker_.get());
}

MpvCore::~MpvCore() {
  if (!handle_) return;
  // After this returns mpv calls the old callback no more.
  mpv_set_wakeup_callback(handle_, nullptr, nullptr);
  waker_->disarm();
  mpv_terminate_destroy(handle_);
}

void MpvCore::setEventHandler(std::function<void(const mpv_event&)> handler) {
  onEvent_ = std::move(handler);
}

void MpvCore::command(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const auto& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  if (int status = mpv_command_async(handle_, 0, argv.data()); status < 0) {
    throw std::runtime_error("mpv command " + args.front() + ": " + mpv_error_string(status));
  }
}

void MpvCore::setFlag(const char* name, bool value) {
  int flag = value ? 1 : 0;
  mpv_set_property_async(handle_, 0, name, MPV_FORMAT_FLAG, &flag);
}

void MpvCore::observe(const char* name, int format) {
  mpv_observe_property(handle_, 0, name, static_cast<mpv_format>(format));
}

void MpvCore::drainEvents() {
  while (handle_) {
    mpv_event* event = mpv_wait_event(handle_, 0);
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
    if (onEvent_) runGuarded([&] { onEvent_(*event); });
  }
}

}  // namespace tandrel
