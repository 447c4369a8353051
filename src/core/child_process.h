#pragma once

#include <sys/types.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tandrel {

// The program could not be started (not found, not executable, bad folder).
class SpawnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A started child: the leader of its own process group, standard input on
// /dev/null, standard output and error on the two read ends (close-on-exec).
// The owner closes the descriptors and reaps the child.
struct ChildProcess {
  pid_t pid = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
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
                        bool startStopped = false);

// The text of a SpawnError for the program and the errno of the failure.
std::string spawnErrorText(const std::string& program, int error);

}  // namespace tandrel
