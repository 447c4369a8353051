/*
 * Writes and reads the exports table through one shared AppDatabase. Inserts and updates run
 * before their method returns; the lookup for one reel is handed back as a DbCall that holds the
 * database and the query, and the history as a stream over two tables. The queries handed back
 * capture values, not references, because they can outlive the method's arguments.
 */
#include "core/export_repository.h"

#include <fmt/format.h>

#include "core/db/companion.h"
#include "core/db/schema.h"
#include "core/uuid.h"

namespace tandrel {

ExportRow ExportRepository::insertExport(std::string localPath, std::string presetName,
                                         std::string reelId) const {
  ExportRow row;
  row.id = newUuidV4();
  row.reelId = std::move(reelId);
  row.preset = std::move(presetName);
  row.localPath = std::move(localPath);
  row.status = "rendered";
  row.createdAt = DateTime::now();
  // The closure works on its own copy, so the row returned below is still whole.
  db_->run([row](DbSession& s) { s.insert(row); });
  return row;
}

void ExportRepository::updateExport(const std::string& id, const ExportUpdate& update) const {
  ExportsCompanion values;
  // Without this exit an empty change would reach the database as an update with no column to set.
  if (!update.status && !update.driveFileId && !update.driveLink && !update.clearLocalPath) return;
  if (update.status) values.set(&ExportRow::status, *update.status);
  // The column itself is optional, so the text is wrapped; an absent field in the update means
  // unchanged, not null.
  if (update.driveFileId) {
    values.set(&ExportRow::driveFileId, std::optional<std::string>(*update.driveFileId));
  }
  if (update.driveLink) {
    values.set(&ExportRow::driveLink, std::optional<std::string>(*update.driveLink));
  }
  if (update.clearLocalPath) values.set(&ExportRow::localPath, std::optional<std::string>());
  db_->run([values, id](DbSession& s) { s.update(values, "\"id\" = ?", {id}); });
}

DbCall<std::optional<ExportRow>> ExportRepository::latestForReel(std::string reelId) const {
  return {db_, [reelId = std::move(reelId)](DbSession& s) -> std::optional<ExportRow> {
            auto rows =
                s.selectRows<ExportRow>("\"reel_id\" = ?", {reelId}, "\"created_at\" DESC LIMIT 1");
            if (rows.empty()) return std::nullopt;
            return std::move(rows.front());
          }};
}

std::shared_ptr<QueryStream<std::vector<ExportHistoryEntry>>> ExportRepository::watchExportHistory(
    int limit) const {
  // Built once and static, so the lambda can use it without a capture. Both tables have an id
  // column, so the columns are prefixed by table and mapRow picks them apart again.
  static const std::string sql = fmt::format(
      "SELECT {}, {} FROM \"exports\" INNER JOIN \"reels\" ON \"reels\".\"id\" = "
      "\"exports\".\"reel_id\" ORDER BY \"exports\".\"created_at\" DESC LIMIT ?;",
      DbSession::prefixedColumns(exportsTable()), DbSession::prefixedColumns(reelsTable()));
  return db_->watch<std::vector<ExportHistoryEntry>>({"exports", "reels"}, [limit](DbSession& s) {
    std::vector<ExportHistoryEntry> out;
    for (const auto& row : s.select(sql, {int64_t(limit)})) {
      out.push_back({mapRow<ExportRow>(row, "exports"), mapRow<ReelRow>(row, "reels")});
    }
    return out;
  });
}

}  // namespace tandrel
