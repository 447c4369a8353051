/*
 * Gives tests a D-Bus daemon of their own and services that answer on it. PrivateBus starts the
 * daemon and learns its address from the daemon's output; a BusService connects to such an address
 * on a new thread and then runs a main loop there. Later work reaches that thread through run,
 * which queues a step on the service's context and blocks until it is done; emit and the
 * destructor both build on it.
 */
#include "support/private_bus.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <stdexcept>

namespace tandrel::testing {

PrivateBus::PrivateBus() {
  const char* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address", nullptr};
  int out = -1;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                                nullptr, nullptr, &daemon_, nullptr, &out, nullptr, &error)) {
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error(message);
  }
  // The read blocks until the daemon prints its address line, and one byte at a time stops exactly
  // at the line's end. End of file also ends the loop.
  char c;
  while (::read(out, &c, 1) == 1 && c != '\n') address_ += c;
  ::close(out);
}

PrivateBus::~PrivateBus() {
  ::kill(daemon_, SIGTERM);
  g_spawn_close_pid(daemon_);
}

BusService::BusService(const std::string& address, const std::string& name, Step setUp) {
  std::promise<void> ready;
  auto started = ready.get_future();
  thread_ = std::thread([&] {
    serve(address, name, setUp);
    // Reached even when connecting failed, so the constructor does not hang; connection_ is then
    // null, and steps receive that null.
    ready.set_value();
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
  started.wait();
}

void BusService::serve(const std::string& address, const std::string& name, const Step& setUp) {
  context_ = g_main_context_new();
  // Pushed before connecting and before setUp, because GDBus delivers callbacks to the context
  // that is the thread's default when they are registered.
  g_main_context_push_thread_default(context_);
  loop_ = g_main_loop_new(context_, FALSE);
  connection_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!connection_) return;
  // Runs before the name is requested, so clients that wait for the name find the objects already
  // registered.
  setUp(connection_);
  if (name.empty()) return;
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", name.c_str(), 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, nullptr);
  if (reply) g_variant_unref(reply);
}

BusService::~BusService() {
  // Besides closing the connection, this waits until the loop is dispatching. A quit sent before
  // g_main_loop_run started would be lost and the join would hang.
  run([](GDBusConnection* connection) {
    if (connection) g_dbus_connection_close_sync(connection, nullptr, nullptr);
  });
  g_main_loop_quit(loop_);
  thread_.join();
  if (connection_) g_object_unref(connection_);
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void BusService::run(const Step& step) {
  std::promise<void> done;
  auto finished = done.get_future();
  struct Call {
    const Step* step;
    GDBusConnection* connection;
    std::promise<void>* done;
  };
  // Lives on this stack frame, which the wait below keeps in place until the step has run.
  Call call{&step, connection_, &done};
  g_main_context_invoke(
      context_,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Call*>(data);
        (*c->step)(c->connection);
        c->done->set_value();
        return G_SOURCE_REMOVE;
      },
      &call);
  finished.wait();
}

void BusService::emit(const char* path, const char* interface, const char* signal,
                      GVariant* parameters) {
  // Takes a real reference to a possibly floating variant, so it outlives the emission and is
  // released here.
  g_variant_ref_sink(parameters);
  run([&](GDBusConnection* connection) {
    g_dbus_connection_emit_signal(connection, nullptr, path, interface, signal, parameters,
                                  nullptr);
    // Emitting only queues the message; the flush waits until it is written out.
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  });
  g_variant_unref(parameters);
}

SharedSessionBusHold::SharedSessionBusHold()
    : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
  if (bus_) g_dbus_connection_set_exit_on_close(bus_, FALSE);
}

SharedSessionBusHold::~SharedSessionBusHold() {
  if (bus_) g_object_unref(bus_);
}

}  // namespace tandrel::testing
