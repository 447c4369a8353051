/*
 * Finds a row's value by linear scan, first match winning, else a shared null.
 */
#include "core/db/sql_value.h"

namespace tandrel {

const SqlValue& RowData::operator[](std::string_view name) const {
  static const SqlValue kNull;
  for (const auto& [key, value] : entries_) {
    if (key == name) return value;
  }
  return kNull;
}

}  // namespace tandrel
