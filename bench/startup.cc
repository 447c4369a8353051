// Launch of the bundle's runner to its mapped main window, on the current X
// display (make bench runs it under Xvfb). Each iteration is one fresh
// process with the same home folder; the counter median_ms is the figure.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<pid_t> windowPid(Display* display, Window window) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) != Success ||
      !data) {
    return std::nullopt;
  }
  const pid_t pid = pid_t(*reinterpret_cast<unsigned long*>(data));
  XFree(data);
  return pid;
}

// Waits for a top-level window of pid to be mapped; false on time-out.
bool waitForMappedWindow(Display* display, pid_t pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && windowPid(display, event.xmap.window) == pid) return true;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 50);
  }
  return false;
}

pid_t launch(const std::filesystem::path& home) {
  std::string program = std::string(TANDREL_BUNDLE_DIR) + "/tandrel";
  char* argv[] = {program.data(), nullptr};
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, "HOME", home.c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_DATA_HOME", (home / "data").c_str(), TRUE);
  GPid pid = 0;
  const bool started =
      g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr);
  g_strfreev(env);
  return started ? pid : -1;
}

void BM_LaunchToMappedWindow(benchmark::State& state) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    state.SkipWithError("no X display");
    return;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  std::string pattern = (std::filesystem::temp_directory_path() / "tandrel-bench-XXXXXX").string();
  const std::filesystem::path home = g_mkdtemp(pattern.data());

  std::vector<double> launches;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = launch(home);
    if (pid < 0) {
      state.SkipWithError("cannot start the runner");
      break;
    }
    const bool mapped = waitForMappedWindow(display, pid, 30000);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (!mapped) {
      state.SkipWithError("no window was mapped");
      break;
    }
    state.SetIterationTime(elapsed.count());
    launches.push_back(elapsed.count() * 1000);
  }
  if (!launches.empty()) {
    std::sort(launches.begin(), launches.end());
    state.counters["median_ms"] = launches[launches.size() / 2];
  }
  std::filesystem::remove_all(home);
  XCloseDisplay(display);
}

BENCHMARK(BM_LaunchToMappedWindow)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
