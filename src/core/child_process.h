#pragma once

#include <sys/types.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// The program could not be started (not found, not executable, bad folder).
class SpawnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a child's standard input comes from.
enum class ChildInput { devNull, pipe };

// A started child: the leader of its own process group, standard input on
// /dev/null (or a pipe), standard output and error on the two read ends
// (close-on-exec). The owner closes the descriptors and reaps the child.
struct ChildProcess {
  pid_t pid = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
  // ChildInput::pipe only: the write end of the child's standard input
  // (close-on-exec, blocking). Write to it with writeToChild, so that a child
  // that has gone gives EPIPE rather than a SIGPIPE to this process.
  int stdinFd = -1;
  // Only for a child started stopped: the start's outcome, known once it is
  // resumed. The end of input means the program was started; an int (errno)
  // means it could not be (see spawnErrorText).
  int execErrorFd = -1;
};

// Starts command[0] (a path, or a name looked up in PATH) with the rest as
// arguments, without a shell, inheriting the environment. Throws SpawnError.
// startStopped: the child stops itself (SIGSTOP) before it executes the
// program, so not one instruction of the program runs until SIGCONT; this
// returns once it has stopped.
ChildProcess spawnChild(const std::vector<std::string>& command,
                        const std::optional<std::string>& workingDirectory,
                        bool startStopped = false, ChildInput input = ChildInput::devNull);

// Writes all of the bytes to a child's input pipe, retrying on EINTR. Never
// raises SIGPIPE: a closed pipe answers false with errno EPIPE. False with
// errno set on any failure.
bool writeToChild(int fd, std::string_view bytes);

// The text of a SpawnError for the program and the errno of the failure.
std::string spawnErrorText(const std::string& program, int error);

}  // namespace tandrel
