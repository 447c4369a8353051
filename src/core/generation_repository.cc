#include "core/generation_repository.h"

namespace tandrel {

std::shared_ptr<QueryStream<std::vector<GenerationRow>>>
GenerationRepository::watchProjectGenerations(std::string projectId) const {
  return db_->watch<std::vector<GenerationRow>>(
      {"generations"}, [id = std::move(projectId)](DbSession& s) {
        return s.selectRows<GenerationRow>("\"project_id\" = ?", {id}, "\"created_at\" DESC");
      });
}

}  // namespace tandrel
