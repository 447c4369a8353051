/*
 * Builds SQL from table descriptors and column maps, runs it on the connection and keeps track of
 * which tables were written. Identifiers are quoted into the text, while column values travel as
 * bound arguments in the order of their placeholders. A recorded write is staged inside a
 * transaction and committed at once outside one; commit() moves the staged entries over,
 * rollback() drops them, and takeCommittedChanges() empties the committed list for the worker.
 */
#include "core/db/db_session.h"

#include <fmt/format.h>

#include "core/db/sqlite_connection.h"

namespace tandrel {

std::vector<RowData> DbSession::select(std::string_view sql, const std::vector<SqlValue>& args) {
  return connection_.query(sql, args);
}

std::string DbSession::selectSql(const TableDescriptor& table, std::string_view where,
                                 std::string_view orderBy) {
  std::string sql = "SELECT * FROM " + quoteIdentifier(table.nameOrAlias());
  if (!where.empty()) sql += fmt::format(" WHERE {}", where);
  if (!orderBy.empty()) sql += fmt::format(" ORDER BY {}", orderBy);
  return sql + ";";
}

std::string DbSession::prefixedColumns(const TableDescriptor& table) {
  std::string out;
  for (const auto& column : table.columns()) {
    if (!out.empty()) out += ", ";
    // The alias puts table and column into one name, so two joined tables that both have an id
    // column stay apart in the row.
    out += fmt::format("{}.{} AS {}", quoteIdentifier(table.nameOrAlias()),
                       quoteIdentifier(column.name),
                       quoteIdentifier(table.nameOrAlias() + "." + column.name));
  }
  return out;
}

void DbSession::insertColumns(const TableDescriptor& table, const ColumnMap& values,
                              const std::function<std::string()>& describe, bool upsert) {
  table.requireIntegrity(values, true, describe);
  std::string names;
  std::string marks;
  std::string updates;
  std::vector<SqlValue> args;
  // Names, marks and args grow in step, so each ? meets its own value. With key id and columns id
  // and title, an upsert becomes INSERT ... (id, title) VALUES (?, ?) ON CONFLICT(id) DO UPDATE
  // SET title = excluded.title.
  for (const auto& [name, value] : values) {
    const std::string sep = names.empty() ? "" : ", ";
    names += sep + quoteIdentifier(name);
    marks += sep + "?";
    // The key keeps its value: naming it would make SQLite treat every
    // update as a key change and search each child table for references.
    if (name != table.primaryKey()) {
      updates += (updates.empty() ? "" : ", ") +
                 fmt::format("{0} = \"excluded\".{0}", quoteIdentifier(name));
    }
    args.push_back(value);
  }
  std::string sql =
      values.empty()
          ? fmt::format("INSERT INTO {} DEFAULT VALUES", quoteIdentifier(table.nameOrAlias()))
          : fmt::format("INSERT INTO {} ({}) VALUES ({})", quoteIdentifier(table.nameOrAlias()),
                        names, marks);
  if (upsert && !values.empty()) {
    // With only the key present there is nothing to assign, and DO UPDATE SET needs an assignment.
    sql += updates.empty()
               ? fmt::format(" ON CONFLICT({}) DO NOTHING", quoteIdentifier(table.primaryKey()))
               : fmt::format(" ON CONFLICT({}) DO UPDATE SET {}",
                             quoteIdentifier(table.primaryKey()), updates);
  }
  connection_.execute(sql + ";", args);
  record(table, ChangeKind::insert);
}

int64_t DbSession::updateColumns(const TableDescriptor& table, const ColumnMap& values,
                                 const std::function<std::string()>& describe,
                                 std::string_view where, const std::vector<SqlValue>& args) {
  table.requireIntegrity(values, false, describe);
  if (values.empty()) return 0;
  std::string sets;
  std::vector<SqlValue> bound;
  for (const auto& [name, value] : values) {
    sets += (sets.empty() ? "" : ", ") + quoteIdentifier(name) + " = ?";
    bound.push_back(value);
  }
  // SET comes before WHERE in the statement, so its values must be bound first.
  bound.insert(bound.end(), args.begin(), args.end());
  const int64_t changed = connection_.execute(
      fmt::format("UPDATE {} SET {} WHERE {};", quoteIdentifier(table.nameOrAlias()), sets, where),
      bound);
  // An update that matched no row leaves the watched queries alone.
  if (changed > 0) record(table, ChangeKind::update);
  return changed;
}

int64_t DbSession::deleteWhere(const TableDescriptor& table, std::string_view where,
                               const std::vector<SqlValue>& args) {
  const int64_t changed = connection_.execute(
      fmt::format("DELETE FROM {} WHERE {};", quoteIdentifier(table.nameOrAlias()), where), args);
  if (changed > 0) record(table, ChangeKind::remove);
  return changed;
}

void DbSession::customStatement(std::string_view sql, const std::vector<SqlValue>& args) {
  connection_.execute(sql, args);
}

void DbSession::record(const TableDescriptor& table, ChangeKind kind) {
  (depth_ > 0 ? staged_ : committed_).push_back({table.tableName(), kind});
}

void DbSession::begin() {
  // Takes the write lock now rather than at the first write. If this throws, depth_ stays 0 and
  // transaction() does not call rollback().
  connection_.execute("BEGIN IMMEDIATE;");
  ++depth_;
}

void DbSession::commit() {
  // Runs before the bookkeeping: if it throws, depth_ and staged_ are untouched and transaction()
  // lets rollback() reset them.
  connection_.execute("COMMIT;");
  --depth_;
  committed_.insert(committed_.end(), staged_.begin(), staged_.end());
  staged_.clear();
}

void DbSession::rollback() {
  // Reset first, so the session is back to no transaction even when ROLLBACK throws.
  --depth_;
  staged_.clear();
  try {
    connection_.execute("ROLLBACK;");
  } catch (const SqliteError&) {
    // SQLite already rolled back on its own (for example after SQLITE_FULL).
  }
}

std::vector<TableChange> DbSession::takeCommittedChanges() { return std::exchange(committed_, {}); }

}  // namespace tandrel
