/*
 * Starts a pulseaudio process in a temporary folder and points this process's clients at it. The
 * constructor prepares the folder and arguments, forks, then polls for the socket; PULSE_SERVER is
 * set only once that socket exists. The destructor undoes the environment, the process and the
 * folder in that order.
 */
#include "support/pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace tandrel::testing {

namespace fs = std::filesystem;

PulseServer::PulseServer() {
  std::string pattern = (fs::temp_directory_path() / "tandrel_pulse_XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern then holds the real path.
  if (!::mkdtemp(pattern.data())) return;
  folder_ = pattern;
  socket_ = folder_ / "pulse.sock";
  fs::create_directories(folder_ / "home");
  fs::create_directories(folder_ / "run");
  // Mode 0700, which the XDG specification requires of a runtime directory.
  fs::permissions(folder_ / "run", fs::perms::owner_all);
  const std::string home = (folder_ / "home").string();
  const std::string runtime = (folder_ / "run").string();
  const std::string logPath = (folder_ / "pulse.log").string();
  const std::string native =
      "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string();
  const std::string sine = "--load=module-sine-source source_name=tone frequency=440 rate=48000";
  std::vector<std::string> args{
      "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
      native,       sine};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int none = ::open("/dev/null", O_RDONLY);
    if (log >= 0) {
      ::dup2(log, 1);
      ::dup2(log, 2);
    }
    if (none >= 0) ::dup2(none, 0);
    ::execvp("pulseaudio", argv.data());
    ::_exit(127);
  }
  if (pid < 0) return;
  pid_ = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(socket_)) {
      available_ = true;
      break;
    }
    // A child that ended early, such as with 127 when pulseaudio is not installed, stops the wait
    // before the 10 seconds are over.
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // The child has been reaped and its pid may be reused, so the destructor must not signal it.
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Copied into a string, since setenv may invalidate the pointer from getenv.
  if (const char* previous = ::getenv("PULSE_SERVER")) previousServer_ = previous;
  if (available_) ::setenv("PULSE_SERVER", address().c_str(), 1);
}

PulseServer::~PulseServer() {
  if (previousServer_) {
    ::setenv("PULSE_SERVER", previousServer_->c_str(), 1);
  } else {
    ::unsetenv("PULSE_SERVER");
  }
  // A pid of -1 must not reach kill, where it would address every process this user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // The error-code form keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

std::string PulseServer::log() const {
  std::ifstream in(folder_ / "pulse.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace tandrel::testing
