#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <stdexcept>
#include <string>

#include "core/db/row_records.h"
#include "core/db/sql_value.h"

namespace tandrel {

// A non-nullable column or JSON field held no value.
class NullValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The values to write for the whole record: column name to stored value in
// declared order; a field without a value is left out (never bound as NULL).
template <RowRecord Row>
ColumnMap toColumns(const Row& row);

// The record from one result row; with a prefix, the entry of each column is
// read under "<prefix>.<column>". Throws NullValueError for a missing or NULL
// non-nullable column.
template <RowRecord Row>
Row mapRow(const RowData& data, const std::optional<std::string>& tablePrefix = std::nullopt);

// JSON form: the field names as keys in field order, null for no value,
// date-times as integer milliseconds since the epoch.
template <RowRecord Row>
nlohmann::ordered_json toJson(const Row& row);

// Strict reader of the JSON form; a date-time may also be an ISO 8601 text and
// a double an integer. Throws on a wrong type or a missing required value.
template <RowRecord Row>
Row fromJson(const nlohmann::ordered_json& json);

// "Name(field: value, ...)".
template <RowRecord Row>
std::string toText(const Row& row);

template <RowRecord Row>
size_t hashOf(const Row& row);

// The text of one value as the text forms print it.
std::string valueText(const std::string& v);
std::string valueText(int64_t v);
std::string valueText(double v);
std::string valueText(bool v);
std::string valueText(const DateTime& v);
template <class T>
std::string valueText(const std::optional<T>& v) {
  return v ? valueText(*v) : std::string("null");
}

// The stored form of one value.
inline SqlValue toSqlValue(const std::string& v) { return v; }
inline SqlValue toSqlValue(int64_t v) { return v; }
inline SqlValue toSqlValue(double v) { return v; }
inline SqlValue toSqlValue(bool v) { return int64_t(v ? 1 : 0); }
inline SqlValue toSqlValue(const DateTime& v) { return v.seconds(); }
template <class T>
SqlValue toSqlValue(const std::optional<T>& v) {
  return v ? toSqlValue(*v) : SqlValue{};
}

}  // namespace tandrel

template <tandrel::RowRecord Row>
struct std::hash<Row> {
  size_t operator()(const Row& row) const { return tandrel::hashOf(row); }
};
