#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/db/companion.h"
#include "core/db/record_forms.h"
#include "core/db/sql_value.h"
#include "core/db/table_descriptor.h"

namespace tandrel {

class SqliteConnection;

// The statements of the typed SQL layer, run on the database worker over its
// one connection. Writes pass the integrity check first and record the
// tables they changed; a change counts once its transaction has committed.
// Conditions are SQL text with "?" placeholders; values are always bound.
// Not thread-safe: only the worker uses it.
class DbSession {
 public:
  explicit DbSession(SqliteConnection& connection) : connection_(connection) {}

  std::vector<RowData> select(std::string_view sql, const std::vector<SqlValue>& args = {});

  // The rows of Row's table matching `where` (may be empty), in `orderBy`.
  template <RowRecord Row>
  std::vector<Row> selectRows(std::string_view where = {}, const std::vector<SqlValue>& args = {},
                              std::string_view orderBy = {}) {
    std::vector<Row> out;
    for (const auto& data : select(selectSql(RecordInfo<Row>::table(), where, orderBy), args)) {
      out.push_back(mapRow<Row>(data));
    }
    return out;
  }
  // The first matching row, or none; several matches are no error.
  template <RowRecord Row>
  std::optional<Row> firstRowOrNull(std::string_view where, const std::vector<SqlValue>& args) {
    auto rows = selectRows<Row>(where, args);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  }

  template <RowRecord Row>
  void insert(const Row& row) {
    insertColumns(
        RecordInfo<Row>::table(), toColumns(row), [&] { return tandrel::toText(row); }, false);
  }
  template <RowRecord Row>
  void insert(const Companion<Row>& values) {
    insertColumns(
        RecordInfo<Row>::table(), values.toColumns(), [&] { return values.toText(); }, false);
  }
  // Insert that updates the columns it names when the primary key exists.
  template <RowRecord Row>
  void upsert(const Row& row) {
    insertColumns(
        RecordInfo<Row>::table(), toColumns(row), [&] { return tandrel::toText(row); }, true);
  }
  template <RowRecord Row>
  void upsert(const Companion<Row>& values) {
    insertColumns(
        RecordInfo<Row>::table(), values.toColumns(), [&] { return values.toText(); }, true);
  }
  // Updates the present columns of the rows matching `where`; returns the
  // number of rows changed (0 without a statement when nothing is present).
  template <RowRecord Row>
  int64_t update(const Companion<Row>& values, std::string_view where,
                 const std::vector<SqlValue>& args) {
    return updateColumns(
        RecordInfo<Row>::table(), values.toColumns(), [&] { return values.toText(); }, where, args);
  }
  int64_t deleteWhere(const TableDescriptor& table, std::string_view where,
                      const std::vector<SqlValue>& args);

  // A statement that notifies no watched query.
  void customStatement(std::string_view sql, const std::vector<SqlValue>& args = {});

  // Runs fn inside one transaction: committed when fn returns, rolled back
  // (and its changes forgotten) when it throws. Nested calls join the outer one.
  template <class Fn>
  auto transaction(Fn&& fn) {
    if (depth_ > 0) return fn();
    begin();
    try {
      if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        commit();
      } else {
        auto result = fn();
        commit();
        return result;
      }
    } catch (...) {
      rollback();
      throw;
    }
  }

  // The changes of every committed write since the last call.
  std::vector<TableChange> takeCommittedChanges();

  // The columns of a table for a join, each named "<table>.<column>" so that
  // mapRow with that prefix reads them.
  static std::string prefixedColumns(const TableDescriptor& table);

  static std::string selectSql(const TableDescriptor& table, std::string_view where,
                               std::string_view orderBy);

 private:
  void insertColumns(const TableDescriptor& table, const ColumnMap& values,
                     const std::function<std::string()>& describe, bool upsert);
  int64_t updateColumns(const TableDescriptor& table, const ColumnMap& values,
                        const std::function<std::string()>& describe, std::string_view where,
                        const std::vector<SqlValue>& args);
  void record(const TableDescriptor& table, ChangeKind kind);
  void begin();
  void commit();
  void rollback();

  SqliteConnection& connection_;
  int depth_ = 0;
  std::vector<TableChange> staged_;
  std::vector<TableChange> committed_;
};

}  // namespace tandrel
