#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/app_database.h"

namespace tandrel {

// One exported video with the reel it was made from.
struct ExportHistoryEntry {
  ExportRow exportRow;
  ReelRow reel;
  bool operator==(const ExportHistoryEntry&) const = default;
};

// What updateExport changes: each given value is written, the others stay.
struct ExportUpdate {
  std::optional<std::string> status{};
  std::optional<std::string> driveFileId{};
  std::optional<std::string> driveLink{};
  // Writes none into localPath (the local files were removed).
  bool clearLocalPath = false;
};

// The exports table: rows written by export jobs (blocking calls, for worker
// threads) and watched views of it.
class ExportRepository {
 public:
  static constexpr int kHistoryLimit = 200;
  static constexpr int kRecentLimit = 100;

  explicit ExportRepository(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}

  // Inserts a row (new id, status "rendered", created now) and returns it.
  ExportRow insertExport(std::string localPath, std::string presetName, std::string reelId) const;
  void updateExport(const std::string& id, const ExportUpdate& update) const;
  // The reel's export with the newest created_at; none when it has none.
  DbCall<std::optional<ExportRow>> latestForReel(std::string reelId) const;

  // The newest exports whose reel exists, newest first, at most `limit`.
  std::shared_ptr<QueryStream<std::vector<ExportHistoryEntry>>> watchExportHistory(
      int limit = kHistoryLimit) const;

 private:
  std::shared_ptr<AppDatabase> db_;
};

}  // namespace tandrel
