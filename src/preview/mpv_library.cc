#include "preview/mpv_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <future>

namespace tandrel {
namespace {

struct MpvLoad {
  MpvLibrary functions;
  std::string error;  // empty when every function was found
};

template <typename Function>
bool resolveMpvFunction(void* library, const char* name, Function& slot, std::string& error) {
  void* address = dlsym(library, name);
  if (address == nullptr) {
    error = std::string("libmpv has no function ") + name;
    return false;
  }
  slot = reinterpret_cast<Function>(address);
  return true;
}

MpvLoad loadMpvLibrary() {
  MpvLoad load;
  const char* named = std::getenv("TANDREL_LIBMPV");
  const std::string file = named != nullptr && *named != '\0' ? named : "libmpv.so.2";
  // Lazy binding: the loader holds its lock for the whole load, and every
  // library GTK opens meanwhile on the main thread waits for it; resolving
  // each function at its first call halves that time. The library stays
  // loaded for the life of the process.
  void* library = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    load.error = reason != nullptr ? reason : file + ": cannot be loaded";
    return load;
  }
  MpvLibrary& f = load.functions;
  std::string& e = load.error;
  const bool all =
      resolveMpvFunction(library, "mpv_client_api_version", f.client_api_version, e) &&
      resolveMpvFunction(library, "mpv_error_string", f.error_string, e) &&
      resolveMpvFunction(library, "mpv_create", f.create, e) &&
      resolveMpvFunction(library, "mpv_initialize", f.initialize, e) &&
      resolveMpvFunction(library, "mpv_terminate_destroy", f.terminate_destroy, e) &&
      resolveMpvFunction(library, "mpv_set_option_string", f.set_option_string, e) &&
      resolveMpvFunction(library, "mpv_request_log_messages", f.request_log_messages, e) &&
      resolveMpvFunction(library, "mpv_set_wakeup_callback", f.set_wakeup_callback, e) &&
      resolveMpvFunction(library, "mpv_wait_event", f.wait_event, e) &&
      resolveMpvFunction(library, "mpv_command_async", f.command_async, e) &&
      resolveMpvFunction(library, "mpv_set_property_async", f.set_property_async, e) &&
      resolveMpvFunction(library, "mpv_set_property_string", f.set_property_string, e) &&
      resolveMpvFunction(library, "mpv_get_property_async", f.get_property_async, e) &&
      resolveMpvFunction(library, "mpv_observe_property", f.observe_property, e) &&
      resolveMpvFunction(library, "mpv_render_context_create", f.render_context_create, e) &&
      resolveMpvFunction(library, "mpv_render_context_set_update_callback",
                         f.render_context_set_update_callback, e) &&
      resolveMpvFunction(library, "mpv_render_context_update", f.render_context_update, e) &&
      resolveMpvFunction(library, "mpv_render_context_render", f.render_context_render, e) &&
      resolveMpvFunction(library, "mpv_render_context_free", f.render_context_free, e);
  if (!all) load.functions = MpvLibrary{};
  return load;
}

// The one load of the process. An exit while it still runs waits for it
// (the shared state of std::async joins its thread).
const std::shared_future<MpvLoad>& mpvLoading() {
  static const std::shared_future<MpvLoad> loading =
      std::async(std::launch::async, &loadMpvLibrary).share();
  return loading;
}

}  // namespace

void beginLoadingMpvLibrary() { mpvLoading(); }

const MpvLibrary& mpvLibrary() {
  const MpvLoad& load = mpvLoading().get();
  if (!load.error.empty()) throw MpvLibraryMissing(load.error);
  return load.functions;
}

}  // namespace tandrel
