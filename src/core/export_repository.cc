#include "core/export_repository.h"

#include <fmt/format.h>

#include "core/db/schema.h"

namespace tandrel {

std::shared_ptr<QueryStream<std::vector<ExportHistoryEntry>>> ExportRepository::watchExportHistory(
    int limit) const {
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
