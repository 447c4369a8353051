#include "core/process_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "core/app_failure.h"
#include "core/line_splitter.h"
#include "core/logging.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const ProcessRunner runner;

ProcessOutput sh(const std::string& script, ProcessRunOptions options = {}) {
  return runner.run("/bin/sh", {"-c", script}, options);
}

// The state letter of /proc/<pid>/stat ('T' stopped, 'Z' zombie), or 0 when
// the process is gone.
char processState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string content((std::istreambuf_iterator<char>(in)), {});
  const auto close = content.rfind(')');
  return close == std::string::npos || close + 2 >= content.size() ? '\0' : content[close + 2];
}

// Whether the process has ended, allowing it up to two seconds: a process
// killed while it is not running still has to be scheduled to exit, which on
// a loaded machine happens after the run that killed it has returned.
bool gone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    const char state = processState(pid);
    if (state == 0 || state == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Collects lines written by a run on its thread; waitFor blocks the test.
class Lines {
 public:
  std::function<void(const std::string&)> sink() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
      changed_.notify_all();
    };
  }
  bool waitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
  }
  std::vector<std::string> all() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

template <class Failure>
Failure failureOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "expected a failure";
  return Failure("none");
}

TEST(LineSplitter, LineEndsSurviveEveryChunking) {
  const std::string stream = "one\ntwo\r\nthree\rfour\n\n\r\ncaf\xC3\xA9 \xFF!\nlast";
  const std::vector<std::string> expected = {
      "one", "two", "three", "four", "caf\xC3\xA9 \xEF\xBF\xBD!", "last"};
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    std::vector<std::string> lines;
    LineSplitter splitter([&](std::string&& line) { lines.push_back(std::move(line)); });
    splitter.feed(std::string_view(stream).substr(0, cut));
    splitter.feed(std::string_view(stream).substr(cut));
    splitter.finish();
    EXPECT_EQ(lines, expected) << "cut at " << cut;
  }
}

TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xC3(", "\xEF\xBF\xBD("},
      {"a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string("nul\0kept", 8), std::string("nul\0kept", 8)},
      {"\xED\xA0\x80x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},
  };
  for (const auto& c : cases) EXPECT_EQ(toValidUtf8(c.in), c.out) << c.in;
}

TEST(ProcessRunner, SplitsOutputLinesAndDropsEmptyOnes) {
  struct Case {
    const char* printf;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\\nb\\n", {"a", "b"}},
      {"a\\r\\nb\\r\\n", {"a", "b"}},
      {"10%%\\r20%%\\r30%%", {"10%", "20%", "30%"}},
      {"\\n\\r\\n\\ra\\n\\n", {"a"}},
      {"bad \\377\\376 bytes\\n", {"bad \xEF\xBF\xBD\xEF\xBF\xBD bytes"}},
  };
  for (const auto& c : cases) {
    Lines outLines, errLines;
    ProcessRunOptions options;
    options.onStdoutLine = outLines.sink();
    options.onStderrLine = errLines.sink();
    const std::string fmt = std::string("'") + c.printf + "'";
    const auto output = sh("printf " + fmt + "; printf " + fmt + " >&2", options);
    std::string joined;
    for (const auto& line : c.lines) joined += line + "\n";
    EXPECT_EQ(output.stdout, joined) << c.printf;
    EXPECT_EQ(outLines.all(), c.lines) << c.printf;
    EXPECT_EQ(errLines.all(), c.lines) << c.printf;
  }
}

TEST(ProcessRunner, KeepsTheLastFortyStderrLinesAndHonoursCaptureFlag) {
  Lines lines;
  ProcessRunOptions options;
  options.captureStdout = false;
  options.onStdoutLine = lines.sink();
  const auto output =
      sh("i=1; while [ $i -le 100 ]; do echo e$i >&2; i=$((i+1)); done; echo out", options);
  std::string expected;
  for (int i = 61; i <= 100; ++i) expected += (i > 61 ? "\n" : "") + ("e" + std::to_string(i));
  EXPECT_EQ(output.stderr, expected);
  EXPECT_EQ(output.stdout, "");
  EXPECT_THAT(lines.all(), ElementsAre("out"));
}

TEST(ProcessRunner, NonZeroExitDependsOnThrowOnError) {
  ProcessRunOptions lenient;
  lenient.throwOnError = false;
  const auto output = sh("echo why >&2; exit 3", lenient);
  EXPECT_EQ(output.exitCode, 3);
  EXPECT_EQ(output.stderr, "why");

  const auto failure = failureOf<ProcessFailure>([] { sh("echo why >&2; exit 3"); });
  EXPECT_EQ(failure.message(), currentTexts().processFailedWithExitCode("sh", 3));
  EXPECT_EQ(failure.details(), "why");
  EXPECT_EQ(failure.exitCode(), 3);
}

TEST(ProcessRunner, StartFailuresNameTheProgramFile) {
  testing::TempDir dir;
  testing::writeFile(dir / "not-executable", "#!/bin/sh\n");
  const std::pair<const char*, const char*> programs[] = {{"/no/such/dir/tool-x", "tool-x"},
                                                          {"no-such-tool-x", "no-such-tool-x"}};
  for (const auto& program : programs) {
    const auto failure = failureOf<ProcessFailure>([&] { runner.run(program.first, {}); });
    EXPECT_EQ(failure.message(), currentTexts().couldNotRun(program.second));
    EXPECT_THAT(failure.details().value_or(""), HasSubstr("No such file"));
    EXPECT_FALSE(failure.exitCode());
  }
  const auto denied =
      failureOf<ProcessFailure>([&] { runner.run((dir / "not-executable").string(), {}); });
  EXPECT_EQ(denied.message(), currentTexts().couldNotRun("not-executable"));
  ProcessRunOptions badFolder;
  badFolder.workingDirectory = (dir / "missing").string();
  EXPECT_THROW(sh("true", badFolder), ProcessFailure);
  badFolder.workingDirectory = dir.path().string();
  EXPECT_EQ(sh("pwd", badFolder).stdout, dir.path().string() + "\n");
}

TEST(ProcessRunner, CancelledTokenFailsBeforeStartingOrLogging) {
  std::vector<LogRecord> records;
  setRootLogLevel(log_level::kFine);
  const int id = addLogListener([&](const LogRecord& r) { records.push_back(r); });
  CancelToken token;
  token.cancel();
  ProcessRunOptions options;
  options.cancelToken = token;
  const auto failure = failureOf<CancelledFailure>([&] { sh("echo started", options); });
  sh("exit 0");
  removeLogListener(id);
  setRootLogLevel(log_level::kInfo);
  EXPECT_EQ(failure.message(), currentTexts().cancelled());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].loggerName, "ProcessRunner");
  EXPECT_EQ(records[0].level, log_level::kFine);
  EXPECT_EQ(records[0].message, "run: /bin/sh -c exit 0");
}

// Runs `script` on a thread; the script's first stdout line must be ready.
struct BackgroundRun {
  BackgroundRun(const std::string& script, ProcessRunOptions options) {
    options.onStdoutLine = lines.sink();
    result = std::async(std::launch::async, [script, options] { sh(script, options); });
  }
  Lines lines;
  std::future<void> result;
};

TEST(ProcessRunner, CancelEndsTheWholeGroupEvenWhenTermIsIgnored) {
  struct Case {
    const char* name;
    const char* script;
  } cases[] = {
      {"ignores TERM", "trap 'echo term' TERM; sleep 60 & echo $!; while :; do sleep 0.05; done"},
      {"plain", "sleep 60 & echo $!; wait"},
  };
  for (const auto& c : cases) {
    CancelToken token;
    ProcessRunOptions options;
    options.cancelToken = token;
    BackgroundRun run(c.script, options);
    ASSERT_TRUE(run.lines.waitFor(1)) << c.name;
    const pid_t grandchild = std::stoi(run.lines.all()[0]);
    token.cancel();
    ASSERT_EQ(run.result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.name;
    EXPECT_THROW(run.result.get(), CancelledFailure) << c.name;
    EXPECT_TRUE(gone(grandchild)) << c.name;
  }
}

TEST(ProcessRunner, TimeOutKillsTheGroupAndReportsWholeSeconds) {
  Lines lines;
  ProcessRunOptions options;
  options.timeout = std::chrono::milliseconds(1900);
  options.onStdoutLine = lines.sink();
  const auto failure =
      failureOf<ProcessFailure>([&] { sh("echo late >&2; sleep 60 & echo $!; wait", options); });
  EXPECT_EQ(failure.message(), currentTexts().couldNotRun("sh"));
  EXPECT_EQ(failure.details(), "timed out after 1s\nlate");
  ASSERT_EQ(lines.all().size(), 1u);
  EXPECT_TRUE(gone(std::stoi(lines.all()[0])));
}

TEST(ProcessRunner, CancelWinsOverTimeOut) {
  CancelToken token;
  ProcessRunOptions options;
  options.cancelToken = token;
  options.timeout = std::chrono::milliseconds(800);
  BackgroundRun run("trap '' TERM; echo up; while :; do sleep 0.05; done", options);
  ASSERT_TRUE(run.lines.waitFor(1));
  token.cancel();
  EXPECT_THROW(run.result.get(), CancelledFailure);
}

TEST(ProcessRunner, PauseStopsAndResumesTheGroup) {
  PauseSignal pause;
  CancelToken token;
  ProcessRunOptions options;
  options.pauseSignal = pause;
  options.cancelToken = token;
  BackgroundRun run("sleep 60 & echo $$; echo $!; wait", options);
  ASSERT_TRUE(run.lines.waitFor(2));
  const pid_t child = std::stoi(run.lines.all()[0]);
  const pid_t grandchild = std::stoi(run.lines.all()[1]);
  const auto waitState = [](pid_t pid, bool stopped) {
    for (int i = 0; i < 200; ++i) {
      if ((processState(pid) == 'T') == stopped) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  pause.set(true);
  EXPECT_TRUE(waitState(child, true));
  EXPECT_TRUE(waitState(grandchild, true));
  pause.set(false);
  EXPECT_TRUE(waitState(child, false));
  EXPECT_TRUE(waitState(grandchild, false));
  // Cancelling a suspended run resumes it first, so TERM is acted upon.
  pause.set(true);
  EXPECT_TRUE(waitState(child, true));
  token.cancel();
  ASSERT_EQ(run.result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_THROW(run.result.get(), CancelledFailure);
  EXPECT_TRUE(gone(grandchild));
}

TEST(ProcessRunner, PauseSetBeforeTheRunHoldsItFromTheStart) {
  PauseSignal pause;
  pause.set(true);
  ProcessRunOptions options;
  options.pauseSignal = pause;
  BackgroundRun run("echo hello", options);
  EXPECT_FALSE(run.lines.waitFor(1, std::chrono::milliseconds(500)));
  pause.set(false);
  ASSERT_TRUE(run.lines.waitFor(1));
  run.result.get();
  EXPECT_THAT(run.lines.all(), ElementsAre("hello"));
}

TEST(ProcessRunner, LowPriorityRunsThroughNice) {
  EXPECT_THAT(wrapForPriority("ffmpeg", {"-i", "x"}, ProcessPriority::low),
              ElementsAre("nice", "-n", "10", "ffmpeg", "-i", "x"));
  EXPECT_THAT(wrapForPriority("ffmpeg", {"-i", "x"}, ProcessPriority::normal),
              ElementsAre("ffmpeg", "-i", "x"));
  EXPECT_TRUE(isWrapperNotFound("nice", 127));
  EXPECT_FALSE(isWrapperNotFound("ffmpeg", 127));

  const auto niceness = [](ProcessPriority priority) {
    ProcessRunOptions options;
    options.priority = priority;
    const auto out =
        runner
            .run("/bin/sh",
                 {"-c",
                  "read -r a b c d e f g h i j k l m n o p q r s rest < /proc/$$/stat; echo $s"},
                 options)
            .stdout;
    return std::stoi(out);
  };
  EXPECT_EQ(niceness(ProcessPriority::low), std::min(19, niceness(ProcessPriority::normal) + 10));

  ProcessRunOptions low;
  low.priority = ProcessPriority::low;
  const auto failure = failureOf<ProcessFailure>([&] { runner.run("no-such-tool-x", {}, low); });
  EXPECT_EQ(failure.message(), currentTexts().couldNotRun("no-such-tool-x"));
  EXPECT_FALSE(failure.exitCode());
}

TEST(ProcessRunner, LowPriorityWithoutNiceRunsDirectly) {
  testing::TempDir emptyPath;
  const testing::ScopedEnv path("PATH", emptyPath.path().string());
  std::vector<LogRecord> records;
  const int id = addLogListener([&](const LogRecord& r) { records.push_back(r); });
  ProcessRunOptions low;
  low.priority = ProcessPriority::low;
  const auto output = runner.run("/bin/sh", {"-c", "echo ran"}, low);
  removeLogListener(id);
  EXPECT_EQ(output.stdout, "ran\n");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, log_level::kInfo);
  EXPECT_THAT(records[0].message, StartsWith("priority wrapper nice unavailable: "));
}

TEST(ProcessRunnerDeathTest, QuitEndsEveryRunningChild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        testing::TempDir dir;
        const auto pidFile = dir / "pid";
        auto run = std::async(std::launch::async, [&] {
          try {
            sh("trap '' TERM; sleep 60 & echo $! > '" + pidFile.string() + "'; wait");
          } catch (const CancelledFailure&) {
          }
        });
        while (testing::readFile(pidFile).empty())
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const pid_t grandchild = std::stoi(testing::readFile(pidFile));
        terminateAllChildProcesses(std::chrono::milliseconds(300));
        run.get();
        bool refused = false;
        try {
          sh("true");
        } catch (const CancelledFailure&) {
          refused = true;
        }
        std::exit(gone(grandchild) && refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tandrel
