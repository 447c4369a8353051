/*
 * Builds the command line for a priority and stops or continues a child's whole process group. The
 * signals need a child that leads its own group, because they go to the negated pid.
 */
#include <signal.h>

#include <cerrno>
#include <cstring>

#include "core/logging.h"
#include "core/process_runner.h"

namespace tandrel {
namespace {

constexpr const char* kWrapper = "nice";

bool signalGroup(pid_t pid, int signal, const char* action) {
  // A pid of 0 would signal the caller's own group.
  if (pid <= 0) return false;
  if (::kill(-pid, signal) == 0) return true;
  // The group is gone (the child ended): a plain refusal, not worth a line.
  if (errno == ESRCH) return false;
  logger("ProcessPriority")
      .warning(std::string(action) + " " + std::to_string(pid) +
               " failed: " + std::strerror(errno));
  return false;
}

}  // namespace

std::vector<std::string> wrapForPriority(const std::string& executable,
                                         const std::vector<std::string>& arguments,
                                         ProcessPriority priority) {
  std::vector<std::string> command;
  // For low priority, "tool" with "-x" becomes nice -n 10 tool -x.
  if (priority == ProcessPriority::low) command = {kWrapper, "-n", "10"};
  command.push_back(executable);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

bool suspendProcess(pid_t pid) { return signalGroup(pid, SIGSTOP, "suspend"); }
bool resumeProcess(pid_t pid) { return signalGroup(pid, SIGCONT, "resume"); }

// nice exits with 127 when it cannot find the program it should run; without the wrapper, 127 is
// the program's own result.
bool isWrapperNotFound(const std::string& startedProgram, int exitCode) {
  return startedProgram == kWrapper && exitCode == 127;
}

}  // namespace tandrel
