#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <thread>

namespace tandrel::testing {

// A dbus-daemon of the test's own (session configuration), stopped on
// destruction.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  const std::string& address() const { return address_; }

 private:
  GPid daemon_ = 0;
  std::string address_;
};

// A service on a bus, served from a thread of its own with its own main
// context, so the code under test may call it synchronously. Each function
// given runs on that thread with the service's connection.
class BusService {
 public:
  using Step = std::function<void(GDBusConnection*)>;
  // Connects, runs setUp and, when name is not empty, owns that name
  // before returning.
  BusService(const std::string& address, const std::string& name, Step setUp);
  ~BusService();
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;

  // Runs step on the service's thread and waits for it.
  void run(const Step& step);
  // Emits a signal to every listener and waits until it is sent.
  void emit(const char* path, const char* interface, const char* signal, GVariant* parameters);

 private:
  void serve(const std::string& address, const std::string& name, const Step& setUp);

  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
};

// Holds the process's shared session-bus connection with exit-on-close off,
// so libraries that keep it (libnotify) do not end the test when the
// private bus stops.
class SharedSessionBusHold {
 public:
  SharedSessionBusHold();
  ~SharedSessionBusHold();
  SharedSessionBusHold(const SharedSessionBusHold&) = delete;
  SharedSessionBusHold& operator=(const SharedSessionBusHold&) = delete;

 private:
  GDBusConnection* bus_ = nullptr;
};

}  // namespace tandrel::testing
