/*
 * Runs SQL through statements compiled once per distinct text and cached under that text. query
 * and execute share one path: prepared finds or compiles the statement and binds the arguments, a
 * ResetOnExit guard is set, and sqlite3_step runs to the end. The guard leaves the cached
 * statement reset and unbound, so the next call can bind afresh. executeScript bypasses the cache.
 * Errors from SQLite surface as SqliteError.
 */
#include "core/db/sqlite_connection.h"

#include <fmt/format.h>
#include <sqlite3.h>

namespace tandrel {
namespace {

// Resets the statement when a run ends, however it ends.
struct ResetOnExit {
  sqlite3_stmt* stmt;
  // On failure this runs after fail has read the connection's message, as the exception is built
  // before the stack unwinds. A cached statement left unreset could not be bound again.
  ~ResetOnExit() {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  }
};

SqlValue columnValue(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return int64_t(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, i);
    case SQLITE_NULL:
      return std::monostate{};
    default: {
      // Blobs land here too and come back as strings. The text call must come first: it may
      // convert the value, and sqlite3_column_bytes then gives the length of the converted form.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return std::string(text, size_t(sqlite3_column_bytes(stmt, i)));
    }
  }
}

}  // namespace

SqliteError::SqliteError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

void SqliteConnection::StatementDeleter::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

SqliteConnection::SqliteConnection(const std::string& path) {
  const int rc =
      sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message, so the text is copied
    // before the close. The destructor does not run when a constructor throws, hence the close
    // here.
    const std::string message = db_ ? sqlite3_errmsg(db_) : std::string(sqlite3_errstr(rc));
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqliteError(rc, fmt::format("cannot open database {}: {}", path, message));
  }
  sqlite3_extended_result_codes(db_, 1);
}

SqliteConnection::~SqliteConnection() {
  // Finalizes the statements first; with live ones, close_v2 would keep the connection open until
  // the last is finalized.
  cache_.clear();
  sqlite3_close_v2(db_);
}

void SqliteConnection::fail(int code) const {
  throw SqliteError(code, fmt::format("SqliteException({}): {}", code, sqlite3_errmsg(db_)));
}

sqlite3_stmt* SqliteConnection::prepared(std::string_view sql, const std::vector<SqlValue>& args) {
  auto it = cache_.find(std::string(sql));
  if (it == cache_.end()) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    it = cache_.emplace(std::string(sql), Statement(stmt)).first;
  }
  sqlite3_stmt* stmt = it->second.get();
  // SQL parameters count from 1, so args[0] binds to index 1.
  for (size_t i = 0; i < args.size(); ++i) {
    const int index = int(i + 1);
    const int rc = std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            return sqlite3_bind_null(stmt, index);
          } else if constexpr (std::is_same_v<T, int64_t>) {
            return sqlite3_bind_int64(stmt, index, v);
          } else if constexpr (std::is_same_v<T, double>) {
            return sqlite3_bind_double(stmt, index, v);
          } else {
            // SQLITE_TRANSIENT makes SQLite copy the text, so args need not outlive the bind.
            return sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
          }
        },
        args[i]);
    if (rc != SQLITE_OK) {
      // The caller has no ResetOnExit yet, so arguments already bound are dropped here before the
      // throw.
      sqlite3_clear_bindings(stmt);
      fail(rc);
    }
  }
  return stmt;
}

std::vector<RowData> SqliteConnection::query(std::string_view sql,
                                             const std::vector<SqlValue>& args) {
  sqlite3_stmt* stmt = prepared(sql, args);
  ResetOnExit reset{stmt};
  const int columns = sqlite3_column_count(stmt);
  std::vector<std::string> names;
  names.reserve(size_t(columns));
  for (int i = 0; i < columns; ++i) names.emplace_back(sqlite3_column_name(stmt, i));
  std::vector<RowData> rows;
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) fail(rc);
    std::vector<std::pair<std::string, SqlValue>> entries;
    entries.reserve(size_t(columns));
    for (int i = 0; i < columns; ++i) entries.emplace_back(names[size_t(i)], columnValue(stmt, i));
    rows.emplace_back(std::move(entries));
  }
  return rows;
}

int64_t SqliteConnection::execute(std::string_view sql, const std::vector<SqlValue>& args) {
  sqlite3_stmt* stmt = prepared(sql, args);
  ResetOnExit reset{stmt};
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) fail(rc);
  return sqlite3_changes64(db_);
}

void SqliteConnection::executeScript(const std::string& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw SqliteError(rc, fmt::format("SqliteException({}): {}", rc, message));
  }
}

}  // namespace tandrel
