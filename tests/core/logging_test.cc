/*
 * Checks the format of log lines and the files written from them: one log per day, old ones
 * pruned, and a separate file for the last severe error. The file tests share a fixture because
 * file logging is set up for the whole process. One test forks a child that is killed, to show
 * that lines survive a sudden end.
 */
#include "core/logging.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "support/test_support.h"

namespace tandrel {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

class FileLogging : public ::testing::Test {
 protected:
  // Ends the process-wide file logging so that the next test can set it up with its own directory.
  void TearDown() override { shutDownFileLogging(); }
  TempDir dir;
};

TEST(LogFormat, LineGroups) {
  LogRecord r;
  r.level = log_level::kSevere;
  r.loggerName = "JobQueue";
  r.message = "boom";
  // A whole number of milliseconds prints three decimals, .123; adding 456 microseconds below
  // makes it .123456. The pattern leaves date and hour open.
  r.time = std::chrono::system_clock::time_point(std::chrono::microseconds(1700000000123000));
  const std::string plain = formatLogLine(r);
  EXPECT_TRUE(std::regex_match(
      plain, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.123 SEVERE  JobQueue: boom\n)")))
      << plain;
  r.error = "ProcessFailure: x";
  r.stackTrace = "#0 a\n#1 b";
  EXPECT_TRUE(plain.size() < formatLogLine(r).size());
  EXPECT_NE(formatLogLine(r).find("boom\n  ProcessFailure: x\n#0 a\n#1 b\n"), std::string::npos);
  r.time += std::chrono::microseconds(456);
  EXPECT_NE(formatLogTime(r.time).find(".123456"), std::string::npos);
  EXPECT_EQ(levelName(log_level::kInfo), "INFO");
}

TEST(LogFormat, FileNameIsDated) {
  EXPECT_TRUE(std::regex_match(logFileNameFor(std::chrono::system_clock::now()),
                               std::regex(R"(tandrel-\d{8}\.log)")));
}

TEST_F(FileLogging, KeepsSevenOlderDatedFilesPlusToday) {
  // Ten old days are written. Today's file comes on top of the seven that may stay, so days 4 to
  // 10 survive and days 1 to 3 go.
  for (int day = 1; day <= 10; ++day) {
    writeFile(
        dir / ("tandrel-202001" + std::string(day < 10 ? "0" : "") + std::to_string(day) + ".log"),
        "x");
  }
  // This name does not fit the dated pattern, so pruning has to leave it alone.
  writeFile(dir / "tandrel-notes.txt", "keep");
  setUpFileLogging(dir.path());
  for (int day = 1; day <= 3; ++day) {
    EXPECT_FALSE(std::filesystem::exists(dir / ("tandrel-2020010" + std::to_string(day) + ".log")));
  }
  for (int day = 4; day <= 10; ++day) {
    EXPECT_TRUE(std::filesystem::exists(dir / ("tandrel-202001" + std::string(day < 10 ? "0" : "") +
                                               std::to_string(day) + ".log")));
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "tandrel-notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / logFileNameFor(std::chrono::system_clock::now())));
}

TEST_F(FileLogging, WritesRecordsAndLastErrorOnlyForSevereWithStack) {
  // An existing file for today must be continued, not overwritten.
  writeFile(dir / logFileNameFor(std::chrono::system_clock::now()), "earlier line\n");
  setUpFileLogging(dir.path());
  logger("main").fine("hidden");
  logger("main").info("Quorvel starting, data dir /x");
  // A warning with a stack and a severe record without one each meet half of the condition, so
  // neither may create last_error.txt.
  logger("JobQueue").log(log_level::kWarning, "warned", std::nullopt, std::string("#0 w"));
  logger("JobQueue").log(log_level::kSevere, "no stack", std::string("E"));
  EXPECT_FALSE(std::filesystem::exists(dir / "last_error.txt"));
  logger("Uncaught").log(log_level::kSevere, "crash", std::string("E2"), std::string("#0 f"));
  flushLogFile();

  const std::string log = readFile(dir / logFileNameFor(std::chrono::system_clock::now()));
  EXPECT_EQ(log.rfind("earlier line\n", 0), 0u);
  EXPECT_EQ(log.find("hidden"), std::string::npos);
  EXPECT_NE(log.find("INFO    main: Quorvel starting, data dir /x\n"), std::string::npos);
  EXPECT_NE(log.find("SEVERE  Uncaught: crash\n  E2\n#0 f\n"), std::string::npos);
  const std::string last = readFile(dir / "last_error.txt");
  EXPECT_TRUE(std::regex_match(last, std::regex(R"(\S+ Uncaught: crash\nE2\n#0 f\n)"))) << last;
}

TEST_F(FileLogging, ARunKilledAfterLoggingKeepsEveryLine) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setUpFileLogging(dir.path());
    logger("main").info("before the kill");
    logger("Session").fine("below the level");
    logger("Editor").info("last line");
    // SIGKILL cannot be caught, so no destructor or exit handler gets to flush. Each line must
    // already have left the process when the logging call returns.
    kill(getpid(), SIGKILL);
    // Keeps the child from ever going on into the parent's half of the test.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string log = readFile(dir / logFileNameFor(std::chrono::system_clock::now()));
  EXPECT_NE(log.find("INFO    main: before the kill\n"), std::string::npos) << log;
  EXPECT_NE(log.find("INFO    Editor: last line\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace tandrel
