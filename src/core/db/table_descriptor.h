#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/db/sql_value.h"

namespace tandrel {

// How a column's values are stored and read back.
enum class ColumnKind { text, integer, real, boolean, dateTime };

// One column of a table: SQL name, the field name of its record (the same
// words in lower camelCase), storage, nullability, default and constraint.
struct ColumnDescriptor {
  std::string name;
  std::string fieldName;
  ColumnKind kind = ColumnKind::text;
  bool nullable = false;
  std::optional<std::string> defaultLiteral;
  std::optional<std::string> constraint;

  const char* sqlType() const;
  // Name, type, NULL/NOT NULL, default and constraint, as in CREATE TABLE.
  std::string definition() const;
  bool requiredOnInsert() const { return !nullable && !defaultLiteral; }
};

// A refused write: the values did not pass the table's integrity check.
class IntegrityFailure : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// One table of the schema. Immutable; createAlias gives a renamed copy.
class TableDescriptor {
 public:
  TableDescriptor(std::string tableName, std::vector<ColumnDescriptor> columns,
                  std::string primaryKey);

  const std::string& tableName() const { return tableName_; }
  // The alias under which a statement names the table, else tableName.
  const std::string& nameOrAlias() const { return nameOrAlias_; }
  const std::vector<ColumnDescriptor>& columns() const { return columns_; }
  const std::string& primaryKey() const { return primaryKey_; }
  const ColumnDescriptor* column(std::string_view name) const;

  TableDescriptor createAlias(std::string alias) const;

  std::string createTableSql() const;
  std::string addColumnSql(const ColumnDescriptor& column) const;

  // One line per failed column, in declared order: "<fieldName>: <message>".
  std::vector<std::string> checkIntegrity(const ColumnMap& values, bool inserting) const;
  // Throws IntegrityFailure naming the values by describe() (their text
  // form) when checkIntegrity finds anything.
  void requireIntegrity(const ColumnMap& values, bool inserting,
                        const std::function<std::string()>& describe) const;

  bool operator==(const TableDescriptor& other) const {
    return tableName_ == other.tableName_ && nameOrAlias_ == other.nameOrAlias_;
  }

 private:
  std::string tableName_;
  std::string nameOrAlias_;
  std::vector<ColumnDescriptor> columns_;
  std::string primaryKey_;
};

// "snake_case" to "snakeCase".
std::string camelCaseOf(std::string_view snake);
// The SQL identifier in double quotes, inner quotes doubled.
std::string quoteIdentifier(std::string_view identifier);

}  // namespace tandrel

template <>
struct std::hash<tandrel::TableDescriptor> {
  size_t operator()(const tandrel::TableDescriptor& t) const;
};
