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
};

// Starts command[0] (a path, or a name looked up in PATH) with the rest as
// arguments, without a shell, inheriting the environment. Throws SpawnError.
// With startStopped the child stops itself (SIGSTOP) just before it executes
// the program, so none of the program runs before a SIGCONT; a failing exec
// then shows as exit status 127 rather than as SpawnError.
ChildProcess spawnChild(const std::vector<std::string>& command,
                        const std::optional<std::string>& workingDirectory,
                        bool startStopped = false);

}  // namespace tandrel
