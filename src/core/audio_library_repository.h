#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/db/app_database.h"

namespace tandrel {

// The audio library table. Calls block (worker threads, never the main thread).
class AudioLibraryRepository {
 public:
  explicit AudioLibraryRepository(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}

  // A row of that cache key, or none.
  std::optional<AudioLibraryRow> findByCacheKey(const std::string& key) const;

 private:
  std::shared_ptr<AppDatabase> db_;
};

}  // namespace tandrel
