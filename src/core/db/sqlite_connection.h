#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/db/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tandrel {

// An error reported by SQLite; code is its extended result code.
class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message);
  int code() const { return code_; }

 private:
  int code_;
};

// One open SQLite connection with a cache of prepared statements. Not
// thread-safe: the database worker is its only user.
class SqliteConnection {
 public:
  // Opens (creating when missing) the file; throws SqliteError.
  explicit SqliteConnection(const std::string& path);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Runs one statement with bound arguments; returns the result rows, each
  // named by the result column names.
  std::vector<RowData> query(std::string_view sql, const std::vector<SqlValue>& args = {});
  // Runs one statement without result rows; returns the number of rows changed.
  int64_t execute(std::string_view sql, const std::vector<SqlValue>& args = {});
  // Runs SQL text that may hold several statements, without arguments.
  void executeScript(const std::string& sql);

  sqlite3* handle() const { return db_; }

 private:
  struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
  sqlite3_stmt* prepared(std::string_view sql, const std::vector<SqlValue>& args);
  [[noreturn]] void fail(int code) const;

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, Statement> cache_;
};

}  // namespace tandrel
