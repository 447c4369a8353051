#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tandrel::testing {

// A private PulseAudio server for the test: HOME and XDG_RUNTIME_DIR in a
// temporary folder, an anonymous socket there, and a 440 Hz sine source at
// 48 kHz as the default source, so a capture of "default" holds a known
// tone. Needs no sound card and no D-Bus. PULSE_SERVER points at it while it
// lives (the previous value comes back after); the server is killed by its
// pid on destruction. available() is false when pulseaudio is missing or
// its socket did not appear within 10 s.
class PulseServer {
 public:
  PulseServer();
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool available() const { return available_; }
  // "unix:" and the socket's path.
  std::string address() const { return "unix:" + socket_.string(); }
  // The log of the server (its standard error), for failure messages.
  std::string log() const;

 private:
  std::filesystem::path folder_;
  std::filesystem::path socket_;
  pid_t pid_ = -1;
  bool available_ = false;
  std::optional<std::string> previousServer_;
};

}  // namespace tandrel::testing
