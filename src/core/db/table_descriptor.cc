/*
 * Describes tables as data and turns them into SQL text and write checks.
 * ColumnDescriptor::definition renders one column, and both createTableSql and addColumnSql build
 * on it, so created and added columns get the same text. checkIntegrity compares a write's values
 * with the columns, and requireIntegrity turns its findings into one exception. Names go through
 * quoteIdentifier, while defaults and constraints are inserted as raw SQL.
 */
#include "core/db/table_descriptor.h"

#include <fmt/format.h>

#include "core/formatting.h"

namespace tandrel {

// An underscore is dropped and marks the next other character for upper case: created_at gives
// createdAt, a__b gives aB, and _id gives Id.
std::string camelCaseOf(std::string_view snake) {
  std::string out;
  bool upper = false;
  for (char c : snake) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

std::string quoteIdentifier(std::string_view identifier) {
  std::string out = "\"";
  for (char c : identifier) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

const char* ColumnDescriptor::sqlType() const {
  switch (kind) {
    case ColumnKind::text:
      return "TEXT";
    case ColumnKind::real:
      return "REAL";
    // Booleans and date-times share INTEGER with integers, so the SQL type alone does not tell
    // these kinds apart.
    default:
      return "INTEGER";
  }
}

std::string ColumnDescriptor::definition() const {
  std::string out =
      fmt::format("{} {}{}", quoteIdentifier(name), sqlType(), nullable ? " NULL" : " NOT NULL");
  if (defaultLiteral) out += " DEFAULT " + *defaultLiteral;
  if (constraint) out += " " + *constraint;
  return out;
}

// tableName can be copied and then moved because members initialize in declaration order,
// tableName_ before nameOrAlias_; swapping the declarations would copy from a moved-from string.
TableDescriptor::TableDescriptor(std::string tableName, std::vector<ColumnDescriptor> columns,
                                 std::string primaryKey)
    : tableName_(tableName),
      nameOrAlias_(std::move(tableName)),
      columns_(std::move(columns)),
      primaryKey_(std::move(primaryKey)) {}

// The pointer refers into columns_ and dies with this descriptor.
const ColumnDescriptor* TableDescriptor::column(std::string_view name) const {
  for (const auto& c : columns_) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

TableDescriptor TableDescriptor::createAlias(std::string alias) const {
  TableDescriptor copy = *this;
  copy.nameOrAlias_ = std::move(alias);
  return copy;
}

std::string TableDescriptor::createTableSql() const {
  std::string defs;
  for (const auto& c : columns_) {
    if (!defs.empty()) defs += ", ";
    defs += c.definition();
  }
  return fmt::format("CREATE TABLE IF NOT EXISTS {} ({}, PRIMARY KEY ({}));",
                     quoteIdentifier(nameOrAlias_), defs, quoteIdentifier(primaryKey_));
}

std::string TableDescriptor::addColumnSql(const ColumnDescriptor& column) const {
  return fmt::format("ALTER TABLE {} ADD COLUMN {};", quoteIdentifier(nameOrAlias_),
                     column.definition());
}

std::vector<std::string> TableDescriptor::checkIntegrity(const ColumnMap& values,
                                                         bool inserting) const {
  std::vector<std::string> failures;
  for (const auto& column : columns_) {
    const SqlValue* value = nullptr;
    for (const auto& [name, v] : values) {
      // Without a break, the last of several entries with the same name counts.
      if (name == column.name) value = &v;
    }
    // An explicit null fails even when the column has a default, on inserts and updates alike; a
    // missing value fails only on inserts.
    if (value && isNull(*value) && !column.nullable) {
      failures.push_back(column.fieldName +
                         ": This column is not nullable and doesn't have a default value. Null "
                         "fields thus can't be inserted.");
    } else if (!value && inserting && column.requiredOnInsert()) {
      failures.push_back(column.fieldName + ": This value was required, but isn't present");
    }
  }
  return failures;
}

void TableDescriptor::requireIntegrity(const ColumnMap& values, bool inserting,
                                       const std::function<std::string()>& describe) const {
  const auto failures = checkIntegrity(values, inserting);
  if (failures.empty()) return;
  std::string message = "Sorry, " + describe() + " cannot be used for that because: \n";
  for (const auto& line : failures) message += "• " + line + "\n";
  throw IntegrityFailure(message);
}

}  // namespace tandrel

// Covers the same two names as operator==, so equal descriptors hash alike.
size_t std::hash<tandrel::TableDescriptor>::operator()(const tandrel::TableDescriptor& t) const {
  return tandrel::hashValues(t.nameOrAlias(), t.tableName());
}
