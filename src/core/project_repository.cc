#include "core/project_repository.h"

namespace tandrel {
namespace {

constexpr const char* kById = "\"id\" = ?";
constexpr const char* kByProject = "\"project_id\" = ?";
constexpr const char* kOldestFirst = "\"created_at\" ASC";

}  // namespace

DbCall<std::optional<Project>> ProjectRepository::findProject(std::string projectId) const {
  return {db_, [id = std::move(projectId)](DbSession& s) {
            return s.firstRowOrNull<Project>(kById, {id});
          }};
}

DbCall<std::vector<MediaAsset>> ProjectRepository::listAssets(std::string projectId) const {
  return {db_, [id = std::move(projectId)](DbSession& s) {
            return s.selectRows<MediaAsset>(kByProject, {id}, kOldestFirst);
          }};
}

std::shared_ptr<QueryStream<std::optional<MediaAsset>>> ProjectRepository::watchAsset(
    std::string assetId) const {
  return db_->watch<std::optional<MediaAsset>>({"media_assets"},
                                               [id = std::move(assetId)](DbSession& s) {
                                                 return s.firstRowOrNull<MediaAsset>(kById, {id});
                                               });
}

std::shared_ptr<QueryStream<std::optional<Project>>> ProjectRepository::watchProject(
    std::string projectId) const {
  return db_->watch<std::optional<Project>>(
      {"projects"},
      [id = std::move(projectId)](DbSession& s) { return s.firstRowOrNull<Project>(kById, {id}); });
}

std::shared_ptr<QueryStream<std::vector<MediaAsset>>> ProjectRepository::watchProjectAssets(
    std::string projectId) const {
  return db_->watch<std::vector<MediaAsset>>(
      {"media_assets"}, [id = std::move(projectId)](DbSession& s) {
        return s.selectRows<MediaAsset>(kByProject, {id}, kOldestFirst);
      });
}

}  // namespace tandrel
