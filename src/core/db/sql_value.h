#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tandrel {

// One value as SQLite stores it: NULL, INTEGER, REAL or TEXT.
using SqlValue = std::variant<std::monostate, int64_t, double, std::string>;

inline bool isNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }

// Column name to value, in declared column order.
using ColumnMap = std::vector<std::pair<std::string, SqlValue>>;

// One result row: result column names with their raw values.
class RowData {
 public:
  RowData() = default;
  explicit RowData(std::vector<std::pair<std::string, SqlValue>> entries)
      : entries_(std::move(entries)) {}
  // The value under that name; null when the row has no such entry.
  const SqlValue& operator[](std::string_view name) const;
  const std::vector<std::pair<std::string, SqlValue>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, SqlValue>> entries_;
};

enum class ChangeKind { insert, update, remove, unspecified };

// A table name with the kind of change a write made to it.
struct TableChange {
  std::string table;
  ChangeKind kind = ChangeKind::unspecified;
  auto operator<=>(const TableChange&) const = default;
};

}  // namespace tandrel
