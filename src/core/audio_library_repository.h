#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/app_database.h"
#include "core/db/query_stream.h"

namespace tandrel {

// The audio library table. `findByCacheKey` blocks (worker threads, never the
// main thread); the other calls are `DbCall`s, awaited either way.
class AudioLibraryRepository {
 public:
  explicit AudioLibraryRepository(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}

  // A row of that cache key, or none.
  std::optional<AudioLibraryRow> findByCacheKey(const std::string& key) const;
  // Every row of that cache key, newest first. Blocks.
  std::vector<AudioLibraryRow> rowsByCacheKey(const std::string& key) const;
  // Deletes the rows of those ids; answers how many went. Blocks.
  int64_t deleteRows(const std::vector<std::string>& ids) const;

  // The rows, newest first, of one kind (every kind when none) whose title or
  // tags contain the query trimmed of white space (SQLite's LIKE, so "%" and
  // "_" typed in it are wildcards and ASCII letters match in either case); a
  // blank query filters nothing. The text is bound as a value, never put into
  // the statement. Emits again after every write to the table.
  std::shared_ptr<QueryStream<std::vector<AudioLibraryRow>>> watch(std::optional<std::string> kind,
                                                                   const std::string& query) const;

  // Deletes the row; answers how many rows went (0 or 1). The file stays.
  DbCall<int64_t> deleteRow(std::string id) const;
  // Sets the tags of the row (nothing else changes); answers the rows changed.
  DbCall<int64_t> setTags(std::string id, std::string tags) const;

  // Inserts the row as it is.
  void insert(const AudioLibraryRow& row) const;

 private:
  std::shared_ptr<AppDatabase> db_;
};

// What a caller may give a new row beyond its file.
struct AudioLibraryItemExtras {
  std::string license{};
  std::optional<std::string> cacheKey{};
  bool aiGenerated = false;
};

// Adds a row (new UUID v4 id, tags "", created now in local time) and returns
// it. Blocks.
AudioLibraryRow addAudioLibraryItem(const AudioLibraryRepository& repository, int64_t durationMs,
                                    std::string kind, std::string path, std::string title,
                                    AudioLibraryItemExtras extras = {});

// The trimmed query's LIKE pattern, "%" + text + "%"; none for a blank query.
std::optional<std::string> audioLibraryLikePattern(const std::string& query);

}  // namespace tandrel
