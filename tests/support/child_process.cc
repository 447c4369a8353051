/*
 * Restarts the running test program as a child process, lets that child do a piece of work instead
 * of its tests, and kills it. An environment variable links the two sides: startSelfAsChild sets
 * it, and the environment registered by becomeChildWhenSet looks for it before the first test.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace tandrel::testing {

int startSelfAsChild(const std::string& variable, const std::string& value,
                     const std::string& filter) {
  std::vector<std::string> env;
  // The child runs its one test whatever shard the runner gave this
  // program: with the sharding variables it could get a shard without it.
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("GTEST_SHARD_INDEX=") || entry.starts_with("GTEST_TOTAL_SHARDS=") ||
        entry.starts_with("GTEST_SHARD_STATUS_FILE=")) {
      continue;
    }
    env.emplace_back(entry);
  }
  env.push_back(variable + "=" + value);
  std::vector<char*> envp;
  // The pointers refer into env's strings, so env must be complete by now: another push_back could
  // move them.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string filterArgument = "--gtest_filter=" + filter;
  char* argv[] = {self.data(), filterArgument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn returns the error number itself instead of setting errno.
  const int error = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

bool becomeChildWhenSet(const char* variable, void (*work)(const std::filesystem::path&)) {
  class ChildEnvironment : public ::testing::Environment {
   public:
    ChildEnvironment(const char* variable, void (*work)(const std::filesystem::path&))
        : variable_(variable), work_(work) {}
    void SetUp() override {
      if (const char* value = std::getenv(variable_)) work_(value);
    }

   private:
    // Only the pointer is kept, so the name must live until the tests start, as a string literal
    // does.
    const char* variable_;
    void (*work_)(const std::filesystem::path&);
  };
  ::testing::AddGlobalTestEnvironment(new ChildEnvironment(variable, work));
  return true;
}

// A child that ended by itself stays a zombie until waitpid, which then reports its own exit, so
// the answer is false. Pass only a real child's pid: to kill, -1 means every process it may
// signal.
bool killChild(int pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace tandrel::testing
