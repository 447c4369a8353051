/*
 * Runs real shell scripts through ProcessRunner and checks line splitting, captured output,
 * failures, cancelling, time-outs, pausing and priority, reading process states from /proc. A run
 * blocks its caller, so tests that act on a live process start it on another thread, mostly with
 * BackgroundRun, and wait for its output before they cancel or resume it. Several scripts print
 * the pid of a child they leave running, which lets a test check that the whole process group
 * ended and not just the shell. The last test shuts the runner down, after which it refuses new
 * runs, so that happens in a separate process.
 */
#include "core/process_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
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

// Default options throw on a non-zero exit, so a plain call also requires the script to succeed.
ProcessOutput sh(const std::string& script, ProcessRunOptions options = {}) {
  return runner.run("/bin/sh", {"-c", script}, options);
}

// A killed process closes its files (ending the run) a moment before it
// becomes a zombie, so this waits up to a second for that.
bool gone(pid_t pid) {
  // 100 rounds of 10 ms make up the second. State 0 is taken as no such process, and a zombie
  // counts as gone because it runs no more code.
  for (int i = 0; i < 100; ++i) {
    const char state = testing::processState(pid);
    if (state == 0 || state == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Polls until the condition holds; false when it still fails at the deadline.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so it gets one try even with a zero time-out.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A killed process needs a moment to become a zombie or vanish after its
// pipes have closed.
bool goneSoon(pid_t pid) {
  // gone may itself wait a second, so a failing check can end about a second past the default
  // deadline of five.
  return eventually([pid] { return gone(pid); });
}

bool stoppedSoon(pid_t pid, bool stopped) {
  // Compares with the wanted value, so one helper waits for a stop as well as for a resume.
  return eventually([&] { return (testing::processState(pid) == 'T') == stopped; });
}

std::string exeOf(pid_t pid) {
  char target[4096];
  const auto link = "/proc/" + std::to_string(pid) + "/exe";
  // readlink adds no terminating zero, so the string is built from the returned length. An error
  // returns -1 and gives an empty string.
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, size_t(n)) : std::string();
}

// A stopped child of this process, once one exists.
std::optional<pid_t> stoppedChild() {
  std::optional<pid_t> found;
  eventually([&] {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      // Entries with other characters in their name, such as /proc/meminfo, are not processes.
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "stat");
      std::string content((std::istreambuf_iterator<char>(in)), {});
      // The second field of stat is the program name in parentheses, which may itself contain
      // spaces or parentheses, so parsing starts behind the last one. From "12 (a) b) T 7" the
      // rest is "T 7": state T, parent 7.
      const auto close = content.rfind(')');
      // A process that ended between the listing and the read leaves no content to parse.
      if (close == std::string::npos) continue;
      std::istringstream rest(content.substr(close + 2));
      char state = 0;
      pid_t parent = 0;
      rest >> state >> parent;
      if (parent == ::getpid() && state == 'T') found = std::stoi(name);
    }
    return found.has_value();
  });
  return found;
}

// Collects lines written by a run on its thread; waitFor blocks the test.
class Lines {
 public:
  // The returned function holds a pointer to this object, which must therefore outlive the run
  // that calls it.
  std::function<void(const std::string&)> sink() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
      changed_.notify_all();
    };
  }
  bool waitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before the first wait, so lines that arrived earlier count too.
    return changed_.wait_for(lock, timeout, [&] { return lines_.size() >= count; });
  }
  std::vector<std::string> all() {
    // Returns a copy made under the lock, so the caller can read it while the run still adds
    // lines.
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
  // An exception of another type is not caught here, so it leaves the helper and fails the test.
  try {
    fn();
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "expected a failure";
  // The failure is already recorded; this just gives the caller an object to go on with.
  return Failure("none");
}

TEST(LineSplitter, LineEndsSurviveEveryChunking) {
  const std::string stream = "one\ntwo\r\nthree\rfour\n\n\r\ncaf\xC3\xA9 \xFF!\nlast";
  const std::vector<std::string> expected = {
      "one", "two", "three", "four", "caf\xC3\xA9 \xEF\xBF\xBD!", "last"};
  // The cut goes from 0 to the full length, so one chunk is empty at either extreme. Cuts between
  // \r and \n and between the two bytes of the accented letter are among them and must give the
  // same lines.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    std::vector<std::string> lines;
    LineSplitter splitter([&](std::string&& line) { lines.push_back(std::move(line)); });
    splitter.feed(std::string_view(stream).substr(0, cut));
    splitter.feed(std::string_view(stream).substr(cut));
    // "last" has no line end, so finish has to deliver it.
    splitter.finish();
    EXPECT_EQ(lines, expected) << "cut at " << cut;
  }
}

TEST(Utf8, EachMaximalIllFormedSubsequenceBecomesOneReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xC3(", r + "("},
      {"\xE2\x82"
       "A",
       r + "A"},               // truncated three-byte sequence
      {"a\xE2\x82", "a" + r},  // truncated at the end
      {"\xF0\x9F\x98"
       "b",
       r + "b"},  // truncated four-byte sequence
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {std::string("nul\0kept", 8), std::string("nul\0kept", 8)},
      {"\xED\xA0\x80x", r + r + r + "x"},   // surrogate: ED cannot take A0
      {"\xE0\x80\x80", r + r + r},          // overlong: E0 cannot take 80
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"\xC0\xAF", r + r},                  // never a lead byte
      {"\x80\xBF", r + r},                  // lone continuation bytes
      {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},
  };
  // E2 82 begins a valid character and is replaced as one unit. In ED A0 80 the second byte cannot
  // follow the first, so the three bytes are replaced one by one.
  for (const auto& c : cases) EXPECT_EQ(toValidUtf8(c.in), c.out) << c.in;

  // Lines are decoded whole, so a subsequence cut between feeds still gives
  // one replacement character.
  std::vector<std::string> lines;
  LineSplitter splitter([&](std::string&& line) { lines.push_back(std::move(line)); });
  for (const std::string_view chunk : {"x\xE2", "\x82", "A\n\xF0\x9F", "\x98"})
    splitter.feed(chunk);
  // The unfinished four-byte character after the line end is flushed here as a second line with
  // one replacement character.
  splitter.finish();
  EXPECT_THAT(lines, ElementsAre("x" + r + "A", r));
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
    // The single quotes keep the shell away from the backslashes, so printf itself turns \r and
    // \377 into bytes.
    const std::string fmt = std::string("'") + c.printf + "'";
    const auto output = sh("printf " + fmt + "; printf " + fmt + " >&2", options);
    std::string joined;
    // The captured text is made of the split lines: \r and \r\n become \n, and empty lines vanish.
    for (const auto& line : c.lines) joined += line + "\n";
    EXPECT_EQ(output.stdout, joined) << c.printf;
    EXPECT_EQ(outLines.all(), c.lines) << c.printf;
    EXPECT_EQ(errLines.all(), c.lines) << c.printf;
  }
}

TEST(ProcessRunner, KeepsTheLastFortyStderrLinesAndHonoursCaptureFlag) {
  Lines lines;
  ProcessRunOptions options;
  // With capturing off, output.stdout stays empty while the line callback still gets its lines.
  options.captureStdout = false;
  options.onStdoutLine = lines.sink();
  const auto output =
      sh("i=1; while [ $i -le 100 ]; do echo e$i >&2; i=$((i+1)); done; echo out", options);
  std::string expected;
  // Of 100 lines the last 40 are e61 to e100, joined without a final line end.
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

  // The same script with default options throws. The message names the file sh and not the path
  // /bin/sh, and the details carry the stderr text.
  const auto failure = failureOf<ProcessFailure>([] { sh("echo why >&2; exit 3"); });
  EXPECT_EQ(failure.message(), currentTexts().processFailedWithExitCode("sh", 3));
  EXPECT_EQ(failure.details(), "why");
  EXPECT_EQ(failure.exitCode(), 3);
}

TEST(ProcessRunner, StartFailuresNameTheProgramFile) {
  testing::TempDir dir;
  testing::writeFile(dir / "not-executable", "#!/bin/sh\n");
  // One program is given by path and the other is looked up in PATH; the message uses the last
  // path component for both.
  const std::pair<const char*, const char*> programs[] = {{"/no/such/dir/tool-x", "tool-x"},
                                                          {"no-such-tool-x", "no-such-tool-x"}};
  for (const auto& program : programs) {
    const auto failure = failureOf<ProcessFailure>([&] { runner.run(program.first, {}); });
    EXPECT_EQ(failure.message(), currentTexts().couldNotRun(program.second));
    EXPECT_THAT(failure.details().value_or(""), HasSubstr("No such file"));
    // No program ran, so there is no exit code to report.
    EXPECT_FALSE(failure.exitCode());
  }
  const auto denied =
      failureOf<ProcessFailure>([&] { runner.run((dir / "not-executable").string(), {}); });
  EXPECT_EQ(denied.message(), currentTexts().couldNotRun("not-executable"));
  ProcessRunOptions badFolder;
  // A missing working folder makes the run fail too, although the program itself exists.
  badFolder.workingDirectory = (dir / "missing").string();
  EXPECT_THROW(sh("true", badFolder), ProcessFailure);
  badFolder.workingDirectory = dir.path().string();
  EXPECT_EQ(sh("pwd", badFolder).stdout, dir.path().string() + "\n");
}

TEST(ProcessRunner, CancelledTokenFailsBeforeStartingOrLogging) {
  std::vector<LogRecord> records;
  // The run record has fine level, so the root level is lowered for this test and set to info
  // afterwards.
  setRootLogLevel(log_level::kFine);
  const int id = addLogListener([&](const LogRecord& r) { records.push_back(r); });
  CancelToken token;
  token.cancel();
  ProcessRunOptions options;
  options.cancelToken = token;
  const auto failure = failureOf<CancelledFailure>([&] { sh("echo started", options); });
  // This run does log, so the single record checked below is its own and the cancelled run left
  // none.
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
  // The sink replaces a stdout callback set by the caller, and it is set before the options are
  // copied into the thread.
  BackgroundRun(const std::string& script, ProcessRunOptions options) {
    options.onStdoutLine = lines.sink();
    result = std::async(std::launch::async, [script, options] { sh(script, options); });
  }
  // Must stay declared before result. Members are destroyed in reverse order, and a future from
  // std::async waits for its thread, so the lines still exist while the run writes to them.
  Lines lines;
  std::future<void> result;
};

// In the first script the shell survives TERM, because its trap just prints a word and the loop
// goes on, so a harder signal has to end it.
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
    // The script sets its trap before it prints the pid, so this line also shows that the trap is
    // in place.
    ASSERT_TRUE(run.lines.waitFor(1)) << c.name;
    const pid_t grandchild = std::stoi(run.lines.all()[0]);
    token.cancel();
    ASSERT_EQ(run.result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.name;
    EXPECT_THROW(run.result.get(), CancelledFailure) << c.name;
    EXPECT_TRUE(goneSoon(grandchild)) << c.name;
  }
}

TEST(ProcessRunner, TimeOutKillsTheGroupAndReportsWholeSeconds) {
  Lines lines;
  ProcessRunOptions options;
  // Reported as 1s below: the seconds are cut, not rounded. The stderr text follows on the next
  // line of the details.
  options.timeout = std::chrono::milliseconds(1900);
  options.onStdoutLine = lines.sink();
  const auto failure =
      failureOf<ProcessFailure>([&] { sh("echo late >&2; sleep 60 & echo $!; wait", options); });
  EXPECT_EQ(failure.message(), currentTexts().couldNotRun("sh"));
  EXPECT_EQ(failure.details(), "timed out after 1s\nlate");
  ASSERT_EQ(lines.all().size(), 1u);
  EXPECT_TRUE(goneSoon(std::stoi(lines.all()[0])));
}

TEST(ProcessRunner, CancelWinsOverTimeOut) {
  CancelToken token;
  ProcessRunOptions options;
  options.cancelToken = token;
  // The script ignores TERM, so it can still be alive when the 800 ms are over. The cancel came
  // first and decides which failure is thrown.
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
  // $$ is the shell and $! its sleep, so two processes of one group are watched.
  BackgroundRun run("sleep 60 & echo $$; echo $!; wait", options);
  ASSERT_TRUE(run.lines.waitFor(2));
  const pid_t child = std::stoi(run.lines.all()[0]);
  const pid_t grandchild = std::stoi(run.lines.all()[1]);
  pause.set(true);
  EXPECT_TRUE(stoppedSoon(child, true));
  EXPECT_TRUE(stoppedSoon(grandchild, true));
  pause.set(false);
  EXPECT_TRUE(stoppedSoon(child, false));
  EXPECT_TRUE(stoppedSoon(grandchild, false));
  // Cancelling a suspended run resumes it first, so TERM is acted upon.
  pause.set(true);
  // Waits until the stop has taken effect, so that the cancel really meets a suspended process.
  EXPECT_TRUE(stoppedSoon(child, true));
  token.cancel();
  ASSERT_EQ(run.result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_THROW(run.result.get(), CancelledFailure);
  EXPECT_TRUE(goneSoon(grandchild));
}

TEST(ProcessRunner, PauseSetBeforeTheRunHoldsItFromTheStart) {
  PauseSignal pause;
  pause.set(true);
  ProcessRunOptions options;
  options.pauseSignal = pause;
  BackgroundRun run("echo hello", options);
  // Not one instruction of the program has run: the stopped child has not
  // even replaced this program's image with it yet.
  const auto child = stoppedChild();
  ASSERT_TRUE(child.has_value());
  // The child's exe link still points to the test binary, which shows that exec has not happened.
  EXPECT_EQ(exeOf(*child), exeOf(::getpid()));
  // The wait is expected to run out; an early line would mean that the program ran while paused.
  EXPECT_FALSE(run.lines.waitFor(1, std::chrono::milliseconds(300)));
  pause.set(false);
  ASSERT_TRUE(run.lines.waitFor(1));
  run.result.get();
  EXPECT_THAT(run.lines.all(), ElementsAre("hello"));

  // A program that cannot be executed is reported when it is resumed.
  testing::TempDir dir;
  const auto script = dir / "no-interpreter";
  testing::writeFile(script, "#!/no/such/interpreter\n");
  // The script is made executable so that the missing interpreter stops it, not its permissions.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  pause.set(true);
  auto held = std::async(std::launch::async, [&] { runner.run(script.string(), {}, options); });
  ASSERT_EQ(held.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  pause.set(false);
  const auto failure = failureOf<ProcessFailure>([&] { held.get(); });
  EXPECT_EQ(failure.message(), currentTexts().couldNotRun("no-interpreter"));
  EXPECT_THAT(failure.details().value_or(""), HasSubstr("No such file"));
}

TEST(ProcessRunner, TheTimeOutEndsWithTheProgramAndStragglersGetAShortGrace) {
  enum class Outcome { exitStatus, timedOut, cancelled };
  struct Case {
    const char* name;
    const char* script;  // first line: the pid of a process left in the group
    Outcome outcome;
  } cases[] = {
      {"straggler outlives the program", "sleep 30 & echo $!; exit 0", Outcome::exitStatus},
      {"straggler with the pipes, failing program", "(sleep 3; echo late) & echo $!; exit 4",
       Outcome::exitStatus},
      {"program outlives the time-out", "sleep 30 & echo $!; sleep 5", Outcome::timedOut},
      {"cancel", "sleep 30 & echo $!; wait", Outcome::cancelled},
  };
  for (const auto& c : cases) {
    CancelToken token;
    ProcessRunOptions options;
    // The limit applies to the program itself. The first two scripts exit at once, so what they
    // leave behind must not turn the run into a time-out, even though it holds the output pipes
    // open.
    options.timeout = std::chrono::seconds(1);
    options.throwOnError = false;
    options.cancelToken = token;
    BackgroundRun run(c.script, options);
    ASSERT_TRUE(run.lines.waitFor(1)) << c.name;
    if (c.outcome == Outcome::cancelled) token.cancel();
    // Shorter than the 30 s sleeps, so a run that waited for the pipes to close by themselves
    // would fail here.
    ASSERT_EQ(run.result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << c.name;
    switch (c.outcome) {
      case Outcome::exitStatus:
        EXPECT_NO_THROW(run.result.get()) << c.name;
        break;
      case Outcome::timedOut: {
        const auto failure = failureOf<ProcessFailure>([&] { run.result.get(); });
        EXPECT_THAT(failure.details().value_or(""), StartsWith("timed out after 1s")) << c.name;
        break;
      }
      case Outcome::cancelled:
        EXPECT_THROW(run.result.get(), CancelledFailure) << c.name;
        break;
    }
    // Just the pid line may be there: the "late" due after 3 s must not arrive.
    EXPECT_THAT(run.lines.all(), ElementsAre(::testing::_)) << c.name << ": no late output";
    EXPECT_TRUE(goneSoon(std::stoi(run.lines.all()[0]))) << c.name << ": the group is ended";
  }
  // The exit status is the program's, whatever is left of its group.
  ProcessRunOptions lenient;
  lenient.throwOnError = false;
  lenient.timeout = std::chrono::seconds(1);
  // The shell's code 5 comes back without a time-out failure, and the pending echo is cut off.
  EXPECT_EQ(sh("(sleep 3; echo late) & exit 5", lenient), (ProcessOutput{5, "", ""}));
}

TEST(ProcessRunner, ProgramThatCannotRunFailsAlsoWhenStartedPaused) {
  testing::TempDir dir;
  const auto garbage = dir / "garbage";
  // The file has neither a #! line nor a binary format, so the system refuses to execute it even
  // with the permission set.
  testing::writeFile(garbage, "not a program\n");
  ::chmod(garbage.c_str(), 0755);
  EXPECT_EQ(failureOf<ProcessFailure>([&] { runner.run(garbage.string(), {}); }).message(),
            currentTexts().couldNotRun("garbage"));

  PauseSignal pause;
  pause.set(true);
  ProcessRunOptions options;
  options.pauseSignal = pause;
  auto result =
      std::async(std::launch::async, [&] { return runner.run(garbage.string(), {}, options); });
  // While paused, the run reports nothing; the failed start shows once it is resumed.
  EXPECT_EQ(result.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  pause.set(false);
  EXPECT_EQ(failureOf<ProcessFailure>([&] { result.get(); }).message(),
            currentTexts().couldNotRun("garbage"));
}

TEST(ProcessRunner, LowPriorityRunsThroughNice) {
  // nice becomes the program that is started, with the tool and its arguments behind it.
  EXPECT_THAT(wrapForPriority("ffmpeg", {"-i", "x"}, ProcessPriority::low),
              ElementsAre("nice", "-n", "10", "ffmpeg", "-i", "x"));
  EXPECT_THAT(wrapForPriority("ffmpeg", {"-i", "x"}, ProcessPriority::normal),
              ElementsAre("ffmpeg", "-i", "x"));
  // Exit code 127 is read as a missing program for nice, but from ffmpeg it is not taken that way.
  EXPECT_TRUE(isWrapperNotFound("nice", 127));
  EXPECT_FALSE(isWrapperNotFound("ffmpeg", 127));

  const auto niceness = [](ProcessPriority priority) {
    ProcessRunOptions options;
    options.priority = priority;
    // The shell reads its own stat file and prints field 19, the nice value. Splitting at spaces
    // works because the name sh contains none.
    const auto out =
        runner
            .run("/bin/sh",
                 {"-c",
                  "read -r a b c d e f g h i j k l m n o p q r s rest < /proc/$$/stat; echo $s"},
                 options)
            .stdout;
    return std::stoi(out);
  };
  // Compared with a normal run because the tests may be niced already. 19 is the highest value, so
  // 0 gives 10 and 12 gives 19.
  EXPECT_EQ(niceness(ProcessPriority::low), std::min(19, niceness(ProcessPriority::normal) + 10));

  ProcessRunOptions low;
  low.priority = ProcessPriority::low;
  // Here nice is found but the tool behind it is not. The failure must look like that of a direct
  // start: it names the tool and has no exit code.
  const auto failure = failureOf<ProcessFailure>([&] { runner.run("no-such-tool-x", {}, low); });
  EXPECT_EQ(failure.message(), currentTexts().couldNotRun("no-such-tool-x"));
  EXPECT_FALSE(failure.exitCode());
}

TEST(ProcessRunner, LowPriorityWithoutNiceRunsDirectly) {
  testing::TempDir emptyPath;
  // An empty folder as PATH hides nice, while /bin/sh is still found by its full path and has echo
  // built in.
  const testing::ScopedEnv path("PATH", emptyPath.path().string());
  std::vector<LogRecord> records;
  const int id = addLogListener([&](const LogRecord& r) { records.push_back(r); });
  ProcessRunOptions low;
  low.priority = ProcessPriority::low;
  const auto output = runner.run("/bin/sh", {"-c", "echo ran"}, low);
  removeLogListener(id);
  EXPECT_EQ(output.stdout, "ran\n");
  // The fallback is logged once at info level. The record of the run itself has fine level and
  // does not show up here.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, log_level::kInfo);
  EXPECT_THAT(records[0].message, StartsWith("priority wrapper nice unavailable: "));
}

TEST(ProcessRunnerDeathTest, QuitEndsEveryRunningChild) {
  // The threadsafe style runs the body in a newly started copy of the test binary, since forking a
  // process that has threads can deadlock. The shutdown inside then leaves the other tests alone.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        testing::TempDir dir;
        const auto pidFile = dir / "pid";
        auto run = std::async(std::launch::async, [&] {
          try {
            // Ignored signals are inherited, so TERM ends neither the shell nor its sleep and the
            // shutdown has to go further. The pid goes to a file, which the loop below polls until
            // it has content.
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
          // The script would succeed, so a CancelledFailure here comes from the shutdown.
          sh("true");
        } catch (const CancelledFailure&) {
          refused = true;
        }
        std::exit(goneSoon(grandchild) && refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tandrel
