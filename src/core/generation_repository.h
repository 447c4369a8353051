#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/db/app_database.h"

namespace tandrel {

// Watched views of the AI generations table.
class GenerationRepository {
 public:
  explicit GenerationRepository(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}

  // The project's generations, newest first.
  std::shared_ptr<QueryStream<std::vector<GenerationRow>>> watchProjectGenerations(
      std::string projectId) const;

 private:
  std::shared_ptr<AppDatabase> db_;
};

}  // namespace tandrel
