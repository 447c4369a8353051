/*
 * Collects log records in memory: the constructor registers a listener that filters by logger
 * name, and records() returns a copy taken under the lock.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/logging.h"

namespace tandrel::testing {

// Keeps the records of one logger while it lives. Thread-safe.
class LogCapture {
 public:
  explicit LogCapture(std::string loggerName) : name_(std::move(loggerName)) {
    id_ = addLogListener([this](const LogRecord& record) {
      if (record.loggerName != name_) return;
      std::lock_guard lock(mutex_);
      records_.push_back(record);
    });
  }
  ~LogCapture() { removeLogListener(id_); }
  // The listener holds this object's address, and a copy would remove the same listener id a
  // second time.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  std::string name_;
  int id_ = 0;
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
};

}  // namespace tandrel::testing
