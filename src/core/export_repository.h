#pragma once

#include <memory>
#include <vector>

#include "core/db/app_database.h"

namespace tandrel {

// One exported video with the reel it was made from.
struct ExportHistoryEntry {
  ExportRow exportRow;
  ReelRow reel;
  bool operator==(const ExportHistoryEntry&) const = default;
};

// Watched views of the exports table.
class ExportRepository {
 public:
  static constexpr int kHistoryLimit = 200;
  static constexpr int kRecentLimit = 100;

  explicit ExportRepository(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}

  // The newest exports whose reel exists, newest first, at most `limit`.
  std::shared_ptr<QueryStream<std::vector<ExportHistoryEntry>>> watchExportHistory(
      int limit = kHistoryLimit) const;

 private:
  std::shared_ptr<AppDatabase> db_;
};

}  // namespace tandrel
