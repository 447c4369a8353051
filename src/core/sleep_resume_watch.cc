/*
 * Listens for the login manager's wake-up signal through a chain of asynchronous steps: open a
 * private bus connection, ask whether the login manager is present, then subscribe. State holds
 * what each step obtained and releases it when the watch is destroyed. Each step owns a
 * heap-allocated weak pointer to State, so a late callback can tell that the watch is gone. A
 * failure at any step ends the chain and leaves the watch idle.
 */
#include "core/sleep_resume_watch.h"

#include <gio/gio.h>

#include <string>

#include "core/logging.h"
#include "core/main_loop.h"

namespace tandrel {
namespace {

constexpr const char* kLogin = "org.freedesktop.login1";

const Logger& desktopLog() { return logger("Desktop"); }

}  // namespace

// Owned by the watch; the asynchronous steps hold it weakly through a heap
// pointer they free themselves.
struct SleepResumeWatch::State {
  std::function<void()> onResume;
  GCancellable* cancellable = g_cancellable_new();
  GDBusConnection* bus = nullptr;
  guint subscription = 0;

  // Cancelling comes first, so a connect or call still under way ends early; its callback still
  // runs, finds the weak pointer expired and only cleans up. Unsubscribing needs the connection,
  // so it precedes the unref.
  ~State() {
    g_cancellable_cancel(cancellable);
    if (subscription) g_dbus_connection_signal_unsubscribe(bus, subscription);
    if (bus) g_object_unref(bus);
    g_object_unref(cancellable);
  }

  static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer data) {
    runGuarded([&] {
      gboolean sleeping = TRUE;
      // g_variant_get requires a matching type, so a signal with other parameters is ignored.
      if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
      g_variant_get(parameters, "(b)", &sleeping);
      auto* self = static_cast<State*>(data);
      // The signal comes twice per suspend: true before sleeping, false after waking. Only the
      // second counts.
      if (!sleeping && self->onResume) self->onResume();
    });
  }

  void subscribe() {
    // Passes a raw pointer to this State, which the destructor's unsubscribe keeps from being used
    // after its end.
    subscription = g_dbus_connection_signal_subscribe(
        bus, kLogin, "org.freedesktop.login1.Manager", "PrepareForSleep", "/org/freedesktop/login1",
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &State::onSignal, this, nullptr);
  }
};

SleepResumeWatch::SleepResumeWatch(std::function<void()> onResume)
    : state_(std::make_shared<State>()) {
  state_->onResume = std::move(onResume);
  GError* error = nullptr;
  // A connection of our own: the shared one would end the process if the
  // system bus went away.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (!address) {
    desktopLog().fine(std::string("no system bus, resume not watched: ") + error->message);
    g_error_free(error);
    return;
  }
  // GLib's user data is a plain pointer, so the weak pointer lives on the heap; the callback takes
  // ownership of it.
  auto* weak = new std::weak_ptr<State>(state_);
  g_dbus_connection_new_for_address(
      address,
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, state_->cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Frees the weak pointer on every return path below.
        std::unique_ptr<std::weak_ptr<State>> held(static_cast<std::weak_ptr<State>*>(data));
        GError* error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
        const auto state = held->lock();
        if (!bus) {
          // Without a State the watch was destroyed meanwhile and the connect cancelled, which is
          // not worth logging.
          if (state)
            desktopLog().fine(std::string("no system bus, resume not watched: ") + error->message);
          g_error_free(error);
          return;
        }
        if (!state) {
          // Nobody is left to own the new connection, so its reference is dropped here.
          g_object_unref(bus);
          return;
        }
        // State takes over the reference and its destructor releases it.
        state->bus = bus;
        g_dbus_connection_call(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", kLogin), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, state->cancellable,
            [](GObject* source, GAsyncResult* result, gpointer data) {
              // This is a second weak pointer, because the first is freed when the connect
              // callback returns.
              std::unique_ptr<std::weak_ptr<State>> held(static_cast<std::weak_ptr<State>*>(data));
              GVariant* reply =
                  g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
              // Stays FALSE when the call fails or passes its 5000 ms timeout, so both count as no
              // login manager.
              gboolean owned = FALSE;
              if (reply) {
                g_variant_get(reply, "(b)", &owned);
                g_variant_unref(reply);
              }
              const auto state = held->lock();
              if (!state) return;
              if (!owned) {
                desktopLog().fine("no login manager on the system bus, resume not watched");
                return;
              }
              state->subscribe();
            },
            new std::weak_ptr<State>(*held));
      },
      weak);
  g_free(address);
}

SleepResumeWatch::~SleepResumeWatch() = default;

// False while the steps are still running, and for good if one of them failed.
bool SleepResumeWatch::watching() const { return state_->subscription != 0; }

}  // namespace tandrel
