#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// Levels on the common numeric scale.
namespace log_level {
inline constexpr int kFine = 500;
inline constexpr int kInfo = 800;
inline constexpr int kWarning = 900;
inline constexpr int kSevere = 1000;
}  // namespace log_level

// Upper-case name of a level ("FINE", "INFO", "WARNING", "SEVERE"); other
// values give "LEVEL" followed by the number.
std::string levelName(int level);

struct LogRecord {
  int level = log_level::kInfo;
  std::string message;
  std::string loggerName;
  std::chrono::system_clock::time_point time{};
  std::optional<std::string> error;
  std::optional<std::string> stackTrace;
};

// A named logger; one name gives one logger for the whole run. All loggers
// share the root level. Thread-safe.
class Logger {
 public:
  explicit Logger(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

  void log(int level, std::string_view message, std::optional<std::string> error = std::nullopt,
           std::optional<std::string> stackTrace = std::nullopt) const;
  // Error given as a caught exception: its text form becomes the record's error.
  void log(int level, std::string_view message, const std::exception_ptr& error,
           std::optional<std::string> stackTrace = std::nullopt) const;

  void fine(std::string_view message) const { log(log_level::kFine, message); }
  void info(std::string_view message) const { log(log_level::kInfo, message); }
  void warning(std::string_view message) const { log(log_level::kWarning, message); }
  void warning(std::string_view message, const std::exception_ptr& error) const {
    log(log_level::kWarning, message, error);
  }
  void severe(std::string_view message) const { log(log_level::kSevere, message); }
  void severe(std::string_view message, const std::exception_ptr& error,
              std::optional<std::string> stackTrace = std::nullopt) const {
    log(log_level::kSevere, message, error, std::move(stackTrace));
  }

 private:
  std::string name_;
};

// The logger of that name (created on first use, never destroyed).
const Logger& logger(std::string_view name);

// Records below this level are dropped for every logger. Default: INFO.
void setRootLogLevel(int level);
int rootLogLevel();

// Record listeners, called on the thread that logs, in order of registration.
using LogListener = std::function<void(const LogRecord&)>;
int addLogListener(LogListener listener);
void removeLogListener(int id);

// Time in ISO 8601 without zone: millis always, micros only when non-zero.
std::string formatLogTime(std::chrono::system_clock::time_point time);
// The line group of one record, ending with a line break.
std::string formatLogLine(const LogRecord& record);
// "tandrel-YYYYMMDD.log" for the local date of the given time.
std::string logFileNameFor(std::chrono::system_clock::time_point time);

// Sets up the daily log file in logsDir: creates the folder, keeps only the
// seven newest earlier log files, sets the root level to INFO and routes every
// record into the file (flushed after each record) and into "last_error.txt". Also routes GLib/GTK
// warnings to the logger "GTK". Throws std::filesystem::filesystem_error when the folder cannot be
// made.
void setUpFileLogging(const std::filesystem::path& logsDir);
// Stops file logging and closes the file (flushing it). Safe to call twice.
void shutDownFileLogging();
void flushLogFile();

// Replaces "last_error.txt" in logsDir for a record of level above 999 that
// carries a stack trace; anything else is ignored. File-system errors are
// swallowed.
void writeLastErrorFile(const std::filesystem::path& logsDir, const LogRecord& record);

// Text form of a caught exception (AppFailure's toString, else what()).
std::string describeException(const std::exception_ptr& error);
// The calling thread's stack, one frame per line.
std::string captureStackTrace();

}  // namespace tandrel
