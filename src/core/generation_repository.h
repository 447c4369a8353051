#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/app_database.h"

namespace tandrel {

// The optional columns of a recorded generation.
struct GenerationOutput {
  std::optional<std::string> outputText{};
  std::optional<std::string> outputPath{};
  int64_t inputTokens = 0;
  int64_t outputTokens = 0;
  std::optional<std::string> cacheKey{};
};

// The AI generations table: the history of paid AI calls and the cache of
// their answers. Calls block (worker threads, never the main thread).
class GenerationRepository {
 public:
  explicit GenerationRepository(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}

  // Inserts a new row (new id, not a favourite, created now) and returns it.
  GenerationRow record(std::string kind, std::string model, std::string projectId,
                       std::string prompt, double costUsd, GenerationOutput output = {}) const;
  // The newest row of that key; of rows made within the same second the one
  // inserted last.
  std::optional<GenerationRow> findByCacheKey(const std::string& key) const;
  // Every row of that key, newest first (the order of findByCacheKey).
  std::vector<GenerationRow> rowsByCacheKey(const std::string& key) const;
  void setFavorite(const std::string& id, bool favorite) const;

  // The project's generations, newest first; rows of one second in the
  // reverse order of their insertion.
  std::shared_ptr<QueryStream<std::vector<GenerationRow>>> watchProjectGenerations(
      std::string projectId) const;

 private:
  std::shared_ptr<AppDatabase> db_;
};

}  // namespace tandrel
