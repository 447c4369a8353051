#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tandrel::testing {

// A program started by a test with extra environment variables; on
// destruction it is sent SIGTERM (then SIGKILL) and reaped. Its standard
// output goes to standardOutput when given (created or truncated).
class TestProcess {
 public:
  TestProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::optional<std::filesystem::path>& standardOutput = std::nullopt);
  ~TestProcess();
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status (128 + signal for a killed process) once it has ended
  // within timeoutMs.
  std::optional<int> waitForExit(int timeoutMs);
  // SIGTERM, then the exit status (SIGKILL after timeoutMs).
  int terminate(int timeoutMs = 30000);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a program (found on PATH) to its end; its standard output.
std::string runProgram(const std::vector<std::string>& argv, int* exitStatus = nullptr);

// The X window ids (decimal texts) of the process's mapped windows.
std::vector<std::string> visibleWindowsOf(pid_t pid);
// The first mapped window of the process within timeoutMs.
std::optional<std::string> waitForVisibleWindow(pid_t pid, int timeoutMs = 60000);

struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
// Of a window, or with "root" of the whole screen.
WindowGeometry windowGeometry(const std::string& windowId);
// xprop's line for the property, e.g. `WM_NAME(STRING) = "Quorvel"`, or
// `WM_NAME:  not found.`
std::string windowProperty(const std::string& windowId, const std::string& atom);
// Asks the window to close as a window manager's close button does
// (WM_DELETE_WINDOW), whichever window has the focus.
void requestWindowClose(const std::string& windowId);
// Writes the window's pixels as a PNG file.
void screenshotWindow(const std::string& windowId, const std::filesystem::path& png);

}  // namespace tandrel::testing
