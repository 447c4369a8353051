/*
 * Passes log records from named loggers to registered listeners, one of which can append them to a
 * dated file. One process-wide state holds loggers, listeners and file under a single mutex; log()
 * copies the listeners under it and calls them after releasing it. setUpFileLogging() prunes old
 * files, opens the day's file and registers the file listener; shutDownFileLogging() closes the
 * file and removes that listener. GLib messages enter through the same path once file logging has
 * been set up. The mutex is not recursive, so code holding it must not call functions that lock
 * it.
 */
#include "core/logging.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/app_failure.h"

namespace tandrel {
namespace {

// Guards: the logger table, the listeners, the file sink. All public
// functions of this file are thread-safe.
struct LogState {
  std::mutex mutex;
  // Loggers are held by pointer and not removed, so the references that logger() hands out stay
  // valid. std::less<> lets a string_view be looked up without building a string.
  std::map<std::string, std::unique_ptr<Logger>, std::less<>> loggers;
  std::vector<std::pair<int, LogListener>> listeners;
  // Starts at 1 so that 0 in fileListenerId can mean no file listener.
  int nextListenerId = 1;
  int rootLevel = log_level::kInfo;
  // File sink.
  std::unique_ptr<std::ofstream> file;
  std::filesystem::path logsDir;
  int fileListenerId = 0;
  bool glibHandlerInstalled = false;
};

LogState& state() {
  static auto* s = new LogState();  // never destroyed: loggers outlive statics
  return *s;
}

std::tm localTime(std::chrono::system_clock::time_point time) {
  std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// "tandrel-" + year, month and day digits + ".log". Other files that merely
// start with "tandrel-" are not logs and are left alone.
bool isDatedLogName(const std::string& name) {
  constexpr std::string_view prefix = "tandrel-", suffix = ".log";
  // At least eight characters must lie between prefix and suffix; this also keeps the offsets
  // below within the name.
  if (name.size() < prefix.size() + 8 + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  return std::all_of(name.begin() + prefix.size(), name.end() - suffix.size(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

void glibLogHandler(const gchar* domain, GLogLevelFlags level, const gchar* message,
                    gpointer /*user*/) {
  // The level is a bit mask that may carry extra flags such as the fatal one, so bits are tested,
  // the gravest first.
  const int ours = (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) ? log_level::kSevere
                   : (level & G_LOG_LEVEL_WARNING)                      ? log_level::kWarning
                   : (level & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) ? log_level::kInfo
                                                                        : log_level::kFine;
  std::string text = domain ? fmt::format("{}: {}", domain, message ? message : "")
                            : std::string(message ? message : "");
  logger("GTK").log(ours, text);
  // GLib's own handler still runs, so its usual output is kept.
  g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

std::string levelName(int level) {
  switch (level) {
    case log_level::kFine:
      return "FINE";
    case log_level::kInfo:
      return "INFO";
    case log_level::kWarning:
      return "WARNING";
    case log_level::kSevere:
      return "SEVERE";
    default:
      return fmt::format("LEVEL{}", level);
  }
}

void Logger::log(int level, std::string_view message, std::optional<std::string> error,
                 std::optional<std::string> stackTrace) const {
  std::vector<LogListener> listeners;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (level < s.rootLevel) return;
    listeners.reserve(s.listeners.size());
    for (auto& [id, l] : s.listeners) listeners.push_back(l);
  }
  if (listeners.empty()) return;
  LogRecord record{level,
                   std::string(message),
                   name_,
                   std::chrono::system_clock::now(),
                   std::move(error),
                   std::move(stackTrace)};
  // Called without the lock, so a listener may itself log, or add and remove listeners, without
  // deadlock. One removed meanwhile can still get this record from the copy.
  for (auto& l : listeners) l(record);
}

void Logger::log(int level, std::string_view message, const std::exception_ptr& error,
                 std::optional<std::string> stackTrace) const {
  std::optional<std::string> text;
  // A null pointer leaves the error unset; describeException() would give an empty text, and
  // formatLogLine() would print a blank error line for it.
  if (error) text = describeException(error);
  log(level, message, std::move(text), std::move(stackTrace));
}

const Logger& logger(std::string_view name) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  auto it = s.loggers.find(name);
  if (it == s.loggers.end()) {
    it = s.loggers.emplace(std::string(name), std::make_unique<Logger>(std::string(name))).first;
  }
  return *it->second;
}

void setRootLogLevel(int level) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.rootLevel = level;
}

int rootLogLevel() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.rootLevel;
}

int addLogListener(LogListener listener) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const int id = s.nextListenerId++;
  s.listeners.emplace_back(id, std::move(listener));
  return id;
}

void removeLogListener(int id) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.listeners, [id](const auto& p) { return p.first == id; });
}

std::string formatLogTime(std::chrono::system_clock::time_point time) {
  const std::tm tm = localTime(time);
  const auto sinceEpoch = time.time_since_epoch();
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count() % 1000000;
  // The remainder is negative for times before the epoch: -250000 becomes 750000.
  const long long us = micros < 0 ? micros + 1000000 : micros;
  std::string text =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, us / 1000);
  // The last three digits appear only when not zero: 123000 prints .123 and 123456 prints .123456.
  if (us % 1000 != 0) text += fmt::format("{:03}", us % 1000);
  return text;
}

std::string formatLogLine(const LogRecord& record) {
  // The level is padded to seven characters, the length of WARNING, so logger names line up.
  std::string line = fmt::format("{} {:<7} {}: {}", formatLogTime(record.time),
                                 levelName(record.level), record.loggerName, record.message);
  if (record.error) {
    line += "\n  ";
    line += *record.error;
  }
  if (record.stackTrace) {
    line += '\n';
    line += *record.stackTrace;
  }
  line += '\n';
  return line;
}

std::string logFileNameFor(std::chrono::system_clock::time_point time) {
  const std::tm tm = localTime(time);
  return fmt::format("tandrel-{}{:02}{:02}.log", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

void writeLastErrorFile(const std::filesystem::path& logsDir, const LogRecord& record) {
  // Only a record above level 999 with a stack trace is written, replacing the one before.
  if (record.level <= 999 || !record.stackTrace) return;
  const std::string content =
      fmt::format("{} {}: {}\n{}\n{}\n", formatLogTime(record.time), record.loggerName,
                  record.message, record.error.value_or(""), *record.stackTrace);
  std::ofstream out(logsDir / "last_error.txt", std::ios::binary | std::ios::trunc);
  if (out) out << content;
}

void setUpFileLogging(const std::filesystem::path& logsDir) {
  namespace fs = std::filesystem;
  fs::create_directories(logsDir);

  // Clean up before today's file is opened, so that seven earlier files plus
  // today's remain.
  const std::string today = logFileNameFor(std::chrono::system_clock::now());
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(logsDir)) {
    std::error_code ec;
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    if (isDatedLogName(name) && name != today) logs.push_back(entry.path());
  }
  // Names hold year, month and day in fixed width, so descending text order puts the newest first.
  // With ten earlier files, indexes 7 to 9, the three oldest, are removed.
  std::sort(logs.begin(), logs.end(),
            [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
  for (size_t i = 7; i < logs.size(); ++i) {
    std::error_code ignored;
    fs::remove(logs[i], ignored);
  }

  // Opened before the old sink is shut down: if this fails, logging to the previous file goes on.
  // Append mode keeps the lines of earlier runs on the same day.
  auto file = std::make_unique<std::ofstream>(logsDir / today, std::ios::binary | std::ios::app);
  if (!*file) {
    throw fs::filesystem_error("cannot open log file", logsDir / today,
                               std::make_error_code(std::errc::io_error));
  }

  shutDownFileLogging();
  auto& s = state();
  {
    std::lock_guard lock(s.mutex);
    s.file = std::move(file);
    s.logsDir = logsDir;
    // Overrides an earlier setRootLogLevel(), so set another level after this call.
    s.rootLevel = log_level::kInfo;
  }
  // addLogListener() takes the mutex itself, so the block above has to release it first.
  const int id = addLogListener([](const LogRecord& record) {
    auto& st = state();
    std::filesystem::path dir;
    {
      std::lock_guard lock(st.mutex);
      // log() may have copied this listener before shutDownFileLogging() closed the file.
      if (!st.file) return;
      // Flushed per record: a run ended by a crash or a kill keeps every
      // line logged before it.
      *st.file << formatLogLine(record);
      st.file->flush();
      dir = st.logsDir;
    }
    writeLastErrorFile(dir, record);
  });
  std::lock_guard lock(s.mutex);
  s.fileListenerId = id;
  // Done once per process; later calls only switch files. The state is never destroyed, so no
  // stream destructor flushes at exit and the exit handler does it.
  if (!s.glibHandlerInstalled) {
    g_log_set_default_handler(glibLogHandler, nullptr);
    s.glibHandlerInstalled = true;
    std::atexit([] { flushLogFile(); });
  }
}

void shutDownFileLogging() {
  auto& s = state();
  int id = 0;
  {
    std::lock_guard lock(s.mutex);
    id = s.fileListenerId;
    s.fileListenerId = 0;
    if (s.file) s.file->flush();
    s.file.reset();
  }
  // removeLogListener() locks too, so it runs after the block. A second shutdown finds id 0 and
  // does nothing.
  if (id) removeLogListener(id);
}

void flushLogFile() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (s.file) s.file->flush();
}

std::string describeException(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const AppFailure& failure) {
    return failure.toString();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return "unknown error";
    int status = 0;
    // Names the type of an exception outside std::exception: throwing 42 gives "exception of type
    // int". The demangled name is allocated with malloc, hence the free below.
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : type->name();
    std::free(name);
    return "exception of type " + text;
  }
}

std::string captureStackTrace() {
  void* frames[64];
  const int count = backtrace(frames, 64);
  // One malloc block holds all the strings, so a single free releases them; on failure it is null
  // and frames print as "?".
  char** symbols = backtrace_symbols(frames, count);
  std::string text;
  for (int i = 1; i < count; ++i) {  // skip this function
    fmt::format_to(std::back_inserter(text), "#{:<3}{}\n", i - 1, symbols ? symbols[i] : "?");
  }
  std::free(symbols);
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace tandrel
