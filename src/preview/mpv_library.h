#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

#include <stdexcept>
#include <string>

#include "core/export.h"

namespace tandrel {

// libmpv cannot be loaded, or lacks a function we call. The message is the
// loader's own explanation.
class MpvLibraryMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The libmpv functions the player calls. libmpv (and the hundred and more
// libraries it pulls in) is loaded at run time rather than linked, so a
// process that never plays anything does not pay for it at start.
struct MpvLibrary {
  decltype(&::mpv_client_api_version) client_api_version = nullptr;
  decltype(&::mpv_error_string) error_string = nullptr;
  decltype(&::mpv_create) create = nullptr;
  decltype(&::mpv_initialize) initialize = nullptr;
  decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
  decltype(&::mpv_set_option_string) set_option_string = nullptr;
  decltype(&::mpv_request_log_messages) request_log_messages = nullptr;
  decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
  decltype(&::mpv_wait_event) wait_event = nullptr;
  decltype(&::mpv_command_async) command_async = nullptr;
  decltype(&::mpv_set_property_async) set_property_async = nullptr;
  decltype(&::mpv_set_property_string) set_property_string = nullptr;
  decltype(&::mpv_get_property_async) get_property_async = nullptr;
  decltype(&::mpv_observe_property) observe_property = nullptr;
  decltype(&::mpv_render_context_create) render_context_create = nullptr;
  decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback = nullptr;
  decltype(&::mpv_render_context_update) render_context_update = nullptr;
  decltype(&::mpv_render_context_render) render_context_render = nullptr;
  decltype(&::mpv_render_context_free) render_context_free = nullptr;
};

// Starts loading libmpv on a worker thread and returns at once; later calls
// do nothing. The file is "libmpv.so.2", or the one named by the environment
// variable TANDREL_LIBMPV. Thread-safe.
TANDREL_EXPORT void beginLoadingMpvLibrary();

// The loaded functions, waiting for the load that beginLoadingMpvLibrary
// started (starting it first when nobody did). Throws MpvLibraryMissing when
// the library or one of the functions cannot be found; every call reports
// the same outcome. Thread-safe.
const MpvLibrary& mpvLibrary();

}  // namespace tandrel
