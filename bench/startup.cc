// Launch of the bundle's runner to its mapped main window, on the current X
// display (make bench runs it under Xvfb). Each iteration is one fresh
// process with the same home folder; the counter median_ms is the figure.
// The runner also records when it reached main, the end of the application
// library's entry and its first drawn frame (TANDREL_STARTUP_MARKS), which
// give the medians main_ms, entry_end_ms and first_frame_ms from launch.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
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

// CLOCK_MONOTONIC in µs, the clock of the runner's marks.
long long monotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The marks written so far: name to µs.
std::map<std::string, long long> readMarks(const std::filesystem::path& file) {
  std::map<std::string, long long> marks;
  std::ifstream in(file);
  std::string name;
  long long micros = 0;
  while (in >> name >> micros) marks.emplace(name, micros);
  return marks;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

pid_t launch(const std::filesystem::path& home, const std::filesystem::path& marks) {
  std::string program = std::string(TANDREL_BUNDLE_DIR) + "/tandrel";
  char* argv[] = {program.data(), nullptr};
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, "HOME", home.c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_DATA_HOME", (home / "data").c_str(), TRUE);
  env = g_environ_setenv(env, "TANDREL_STARTUP_MARKS", marks.c_str(), TRUE);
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

  const std::filesystem::path marksFile = home / "startup-marks";
  const std::vector<std::string> markNames{"main", "entry-end", "first-frame"};
  std::vector<double> launches;
  std::map<std::string, std::vector<double>> markTimes;
  for (auto _ : state) {
    std::filesystem::remove(marksFile);
    const long long startMicros = monotonicMicros();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = launch(home, marksFile);
    if (pid < 0) {
      state.SkipWithError("cannot start the runner");
      break;
    }
    const bool mapped = waitForMappedWindow(display, pid, 30000);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The first frame is drawn once the window is mapped.
    std::map<std::string, long long> marks;
    for (int wait = 0; wait < 500; ++wait) {
      marks = readMarks(marksFile);
      if (marks.size() >= markNames.size()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (const std::string& name : markNames) {
      if (auto found = marks.find(name); found != marks.end()) {
        markTimes[name].push_back(double(found->second - startMicros) / 1000);
      }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (!mapped) {
      state.SkipWithError("no window was mapped");
      break;
    }
    state.SetIterationTime(elapsed.count());
    launches.push_back(elapsed.count() * 1000);
  }
  if (!launches.empty()) state.counters["median_ms"] = median(launches);
  for (const std::string& name : markNames) {
    std::string counter = name + "_ms";
    std::replace(counter.begin(), counter.end(), '-', '_');
    if (!markTimes[name].empty()) state.counters[counter] = median(markTimes[name]);
  }
  std::filesystem::remove_all(home);
  XCloseDisplay(display);
}

BENCHMARK(BM_LaunchToMappedWindow)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
