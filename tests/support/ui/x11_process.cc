/*
 * Starts and stops child processes, and inspects or drives their X windows from outside. A
 * TestProcess spawns in its constructor and polls waitpid() until status_ is set; from then on no
 * call waits for or signals the pid, because a reaped pid may be given to another process. Windows
 * are found by walking the window tree for a matching _NET_WM_PID and come back as decimal id
 * strings, which the geometry, property, close and screenshot functions take. Those either open a
 * short-lived X connection or run a command-line tool through runProgram.
 */
#include "support/ui/x11_process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tandrel::testing {
namespace {

// The result points into the given strings, so they have to outlive it and stay unchanged. The
// closing null marks the end of the array, as exec expects.
std::vector<char*> cStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Follows the shell's convention: an exit with 3 gives 3, a death by SIGKILL (9) gives 137. The
// status has to come from a process that has ended.
int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  return 128 + WTERMSIG(waitStatus);
}

}  // namespace

TestProcess::TestProcess(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env,
                         const std::optional<std::filesystem::path>& standardOutput) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Splits at the first '=' only, since a value may hold more of them: A=b=c gives A and b=c.
    const auto eq = entry.find('=');
    if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Going through a map lets the given values replace inherited ones, so each name reaches the
  // child once.
  for (const auto& [name, value] : env) all[name] = value;
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : all) envStrings.push_back(name + "=" + value);
  std::vector<std::string> args = argv;
  auto cArgs = cStrings(args);
  auto cEnv = cStrings(envStrings);
  int outputFd = -1;
  if (standardOutput) {
    // Close-on-exec keeps this descriptor itself out of the child, which gets the file only as its
    // standard output.
    outputFd = open(standardOutput->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (outputFd < 0) throw std::runtime_error("cannot create " + standardOutput->string());
  }
  GError* error = nullptr;
  GPid pid = 0;
  // G_SPAWN_DO_NOT_REAP_CHILD leaves the exit status for waitForExit to collect. With no search
  // flag the program has to be given as a path, unlike in runProgram. A descriptor of -1 keeps
  // GLib's default for that stream.
  const bool started =
      g_spawn_async_with_fds(nullptr, cArgs.data(), cEnv.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                             nullptr, &pid, -1, outputFd, -1, &error);
  // The child has its own copy by now, so this one is closed whether or not the start worked.
  if (outputFd >= 0) close(outputFd);
  if (!started) {
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start " + argv.front() + ": " + message);
  }
  pid_ = pid;
}

// A child not yet reaped is stopped here, so the destructor can block for up to two of terminate's
// timeouts.
TestProcess::~TestProcess() {
  if (!status_) terminate();
}

std::optional<int> TestProcess::waitForExit(int timeoutMs) {
  const gint64 deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
  while (!status_) {
    int waitStatus = 0;
    // WNOHANG returns 0 at once while the child runs. The check comes before the deadline test, so
    // even a timeout of 0 notices a child that has already ended.
    if (waitpid(pid_, &waitStatus, WNOHANG) == pid_) {
      status_ = statusOf(waitStatus);
    } else if (g_get_monotonic_time() >= deadline) {
      break;
    } else {
      g_usleep(5000);
    }
  }
  return status_;
}

int TestProcess::terminate(int timeoutMs) {
  if (status_) return *status_;
  kill(pid_, SIGTERM);
  // The child gets the full timeout to shut down by itself before SIGKILL, which it cannot catch;
  // the second wait may take as long again, and -1 means the child was still not reaped.
  if (auto status = waitForExit(timeoutMs)) return *status;
  kill(pid_, SIGKILL);
  return waitForExit(timeoutMs).value_or(-1);
}

// Blocks until the program ends and drops its error output. Only a failed start throws; a non-zero
// exit shows just in exitStatus, so callers that pass none cannot tell.
std::string runProgram(const std::vector<std::string>& argv, int* exitStatus) {
  std::vector<std::string> args = argv;
  auto cArgs = cStrings(args);
  gchar* out = nullptr;
  int waitStatus = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, cArgs.data(), nullptr,
                    GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
                    &out, nullptr, &waitStatus, &error)) {
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot run " + argv.front() + ": " + message);
  }
  std::string text = out ? out : "";
  g_free(out);
  if (exitStatus) *exitStatus = statusOf(waitStatus);
  return text;
}

namespace {

// Collects the viewable windows under `window` whose _NET_WM_PID is `pid`.
// Windows of other clients may vanish during the walk: their errors are
// ignored (the caller's handler is swapped for one that drops them).
void collectWindowsOf(Display* display, Window window, Atom pidAtom, pid_t pid,
                      std::vector<std::string>& ids) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // Zero means the query failed, as when the window has vanished, and this branch of the tree is
  // skipped.
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return;
  for (unsigned i = 0; i < count; ++i) {
    const Window child = children[i];
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, child, &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, child, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                             &items, &after, &data) == Success &&
          data != nullptr) {
        // Xlib hands out 32-bit property items as an array of unsigned long, which is 8 bytes each
        // on 64-bit Linux, so the cast must not be to a 32-bit type.
        if (format == 32 && items == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid) {
          ids.push_back(std::to_string(child));
        }
        XFree(data);
      }
    }
    // Goes below windows that did not match or are not viewable too, since a window manager may
    // put a client's window inside a frame of its own.
    collectWindowsOf(display, child, pidAtom, pid, ids);
  }
  if (children != nullptr) XFree(children);
}

int ignoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::vector<std::string> visibleWindowsOf(pid_t pid) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) throw std::runtime_error("no X display");
  std::vector<std::string> ids;
  // The handler is shared by the whole process, and Xlib's default one exits on an error, so it is
  // replaced only for the walk.
  const auto previous = XSetErrorHandler(ignoreXError);
  // True asks for an existing atom only. None means that no client has ever used the name, so no
  // window can carry the property.
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom != None) collectWindowsOf(display, DefaultRootWindow(display), pidAtom, pid, ids);
  // Brings in the errors of requests already sent while the ignoring handler is still in place.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return ids;
}

std::optional<std::string> waitForVisibleWindow(pid_t pid, int timeoutMs) {
  const gint64 deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
  // Looks at least once, even with a timeout of 0.
  do {
    if (auto ids = visibleWindowsOf(pid); !ids.empty()) return ids.front();
    g_usleep(20000);
  } while (g_get_monotonic_time() < deadline);
  return std::nullopt;
}

WindowGeometry windowGeometry(const std::string& windowId) {
  const std::string info =
      runProgram(windowId == "root" ? std::vector<std::string>{"xwininfo", "-root"}
                                    : std::vector<std::string>{"xwininfo", "-id", windowId});
  // Takes the number after the label, so "Absolute upper-left X:  -5" gives -5. When xwininfo
  // fails, its output lacks the label and the failure surfaces here as an exception.
  auto field = [&info](const std::string& name) {
    std::smatch m;
    if (!std::regex_search(info, m, std::regex(name + R"(:\s+(-?\d+))"))) {
      throw std::runtime_error("xwininfo has no " + name);
    }
    return std::stoi(m[1]);
  };
  return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
          field("Height")};
}

// Returns xprop's output with the name and type still in front, such as WM_NAME(STRING) = "x";
// only trailing blanks and newlines go.
std::string windowProperty(const std::string& windowId, const std::string& atom) {
  std::string line = runProgram({"xprop", "-id", windowId, atom});
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

// Only asks, as a window manager's close button does: the client decides whether to close, and the
// call does not wait for it.
void requestWindowClose(const std::string& windowId) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) throw std::runtime_error("no X display");
  // The id has to be decimal, as visibleWindowsOf gives it: stoul stops at the x of 0x1a00003 and
  // returns 0.
  const Window window = std::stoul(windowId);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // It may still sit in the output buffer until XCloseDisplay flushes it.
  XSendEvent(display, window, False, NoEventMask, &event);
  XCloseDisplay(display);
}

void screenshotWindow(const std::string& windowId, const std::filesystem::path& png) {
  int status = 0;
  runProgram({"import", "-window", windowId, png.string()}, &status);
  // runProgram throws only when import cannot start, so a failed capture has to be noticed here.
  if (status != 0 || !std::filesystem::exists(png)) {
    throw std::runtime_error("import could not capture window " + windowId);
  }
}

}  // namespace tandrel::testing
