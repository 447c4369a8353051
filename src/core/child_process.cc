#include "core/child_process.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

extern char** environ;

namespace tandrel {
namespace {

bool canExecute(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The path execve gets: a name without "/" is looked up in PATH like execvp.
std::string resolveProgram(const std::string& program) {
  if (program.empty()) throw SpawnError(spawnErrorText(program, ENOENT));
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  const std::string searchPath = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    const std::string folder = searchPath.substr(start, end - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (canExecute(candidate)) return candidate;
    start = end + 1;
  }
  throw SpawnError(spawnErrorText(program, ENOENT));
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Between fork and exec only async-signal-safe calls are made. A child that
// shares the parent's memory (vfork) gets every signal blocked: the
// handlers it inherits go back to the default before it takes signals.
[[noreturn]] void execChild(pid_t parent, const char* path, char* const* argv, const char* folder,
                            int in, int out, int err, int errorPipe, bool startStopped) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action {};
    if (::sigaction(sig, nullptr, &action) != 0 || action.sa_handler == SIG_IGN ||
        action.sa_handler == SIG_DFL) {
      continue;
    }
    action.sa_handler = SIG_DFL;
    action.sa_flags = 0;
    ::sigaction(sig, &action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  int error = 0;
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) error = errno;
  if (!error && folder && ::chdir(folder) != 0) error = errno;
  if (!error) {
    if (startStopped) ::kill(::getpid(), SIGSTOP);
    ::execve(path, argv, environ);
    error = errno;
  }
  [[maybe_unused]] auto written = ::write(errorPipe, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

std::string spawnErrorText(const std::string& program, int error) {
  return "Failed to start \"" + program + "\": " + std::strerror(error);
}

ChildProcess spawnChild(const std::vector<std::string>& command,
                        const std::optional<std::string>& workingDirectory, bool startStopped,
                        ChildInput input) {
  const std::string path = resolveProgram(command.empty() ? std::string() : command.front());
  std::vector<char*> argv;
  for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);

  // in[0] is what the child reads as its standard input; in[1] the parent's
  // write end when the input is a pipe.
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, errorPipe[2] = {-1, -1};
  const bool inputOpened = input == ChildInput::pipe
                               ? ::pipe2(in, O_CLOEXEC) == 0
                               : (in[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;
  if (!inputOpened || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
      ::pipe2(errorPipe, O_CLOEXEC) != 0) {
    const int error = errno;
    for (int* fd :
         {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1], &errorPipe[0], &errorPipe[1]})
      closeFd(*fd);
    throw std::system_error(error, std::generic_category(), "pipe");
  }
  const pid_t parent = ::getpid();
  // vfork: the child borrows the parent's memory until it executes the
  // program, so nothing of the (large) parent is copied or marked
  // copy-on-write; every thread of the parent would otherwise take a page
  // fault on each page it writes next. A child that stops itself before
  // executing would hold this thread: it is forked.
  sigset_t all, previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = startStopped ? ::fork() : ::vfork();
  if (pid == 0) {
    execChild(parent, path.c_str(), argv.data(),
              workingDirectory ? workingDirectory->c_str() : nullptr, in[0], out[1], err[1],
              errorPipe[1], startStopped);
  }
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  for (int* fd : {&in[0], &out[1], &err[1], &errorPipe[1]}) closeFd(*fd);
  if (pid < 0) {
    for (int* fd : {&in[1], &out[0], &err[0], &errorPipe[0]}) closeFd(*fd);
    throw std::system_error(forkError, std::generic_category(), "fork");
  }
  ::setpgid(pid, pid);  // also here, so the group exists before we signal it

  if (startStopped) {
    // Stopped means set up and about to execute the program; ended means the
    // set-up failed, and the error is in the pipe.
    siginfo_t info{};
    int waited;
    do {
      waited = ::waitid(P_PID, id_t(pid), &info, WSTOPPED | WEXITED | WNOWAIT);
    } while (waited != 0 && errno == EINTR);
    if (waited != 0) {
      const int error = errno;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      for (int* fd : {&in[1], &out[0], &err[0], &errorPipe[0]}) closeFd(*fd);
      throw std::system_error(error, std::generic_category(), "waitid");
    }
    if (info.si_code == CLD_STOPPED) return ChildProcess{pid, out[0], err[0], in[1], errorPipe[0]};
  }

  int childError = 0;
  ssize_t n;
  do {
    n = ::read(errorPipe[0], &childError, sizeof childError);
  } while (n < 0 && errno == EINTR);
  closeFd(errorPipe[0]);
  if (n == sizeof childError) {
    ::waitpid(pid, nullptr, 0);
    for (int* fd : {&in[1], &out[0], &err[0]}) closeFd(*fd);
    throw SpawnError(spawnErrorText(command.front(), childError));
  }
  return ChildProcess{pid, out[0], err[0], in[1]};
}

bool writeToChild(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL works only on sockets; for a pipe SIGPIPE is blocked on
    // this thread for the write and a pending one is taken back.
    sigset_t pipeOnly, previous;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    const int error = errno;
    if (n < 0 && error == EPIPE && !wasPending) {
      const timespec zero{0, 0};
      while (::sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (n < 0) {
      if (error == EINTR) continue;
      errno = error;
      return false;
    }
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

}  // namespace tandrel
