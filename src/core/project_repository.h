#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/app_database.h"

namespace tandrel {

// Lookups and watched views of projects and their media assets.
class ProjectRepository {
 public:
  using Clock = std::function<DateTime()>;
  explicit ProjectRepository(std::shared_ptr<AppDatabase> db, Clock clock = DateTime::now)
      : db_(std::move(db)), clock_(std::move(clock)) {}

  DbCall<std::optional<Project>> findProject(std::string projectId) const;
  // Oldest first.
  DbCall<std::vector<MediaAsset>> listAssets(std::string projectId) const;

  std::shared_ptr<QueryStream<std::optional<MediaAsset>>> watchAsset(std::string assetId) const;
  std::shared_ptr<QueryStream<std::optional<Project>>> watchProject(std::string projectId) const;
  // Oldest first.
  std::shared_ptr<QueryStream<std::vector<MediaAsset>>> watchProjectAssets(
      std::string projectId) const;

  const std::shared_ptr<AppDatabase>& database() const { return db_; }

 private:
  std::shared_ptr<AppDatabase> db_;
  Clock clock_;
};

}  // namespace tandrel
