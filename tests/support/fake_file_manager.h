#pragma once

#include <gio/gio.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/private_bus.h"

namespace tandrel::testing {

// A private session bus (dbus-daemon) with a file manager on it that records
// the URIs it is asked to show. The manager runs on a thread of its own.
class FakeFileManagerBus {
 public:
  FakeFileManagerBus();
  ~FakeFileManagerBus();
  FakeFileManagerBus(const FakeFileManagerBus&) = delete;
  FakeFileManagerBus& operator=(const FakeFileManagerBus&) = delete;
  const std::string& address() const { return bus_.address(); }
  std::vector<std::string> shown();

 private:
  void registerObject(GDBusConnection* connection);

  PrivateBus bus_;
  GDBusNodeInfo* node_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> shown_;
  BusService service_;
};

}  // namespace tandrel::testing
