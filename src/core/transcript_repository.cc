#include "core/transcript_repository.h"

namespace tandrel {

std::shared_ptr<QueryStream<std::optional<TranscriptRow>>> TranscriptRepository::watchTranscriptRow(
    std::string assetId) const {
  return db_->watch<std::optional<TranscriptRow>>(
      {"transcripts"}, [id = std::move(assetId)](DbSession& s) {
        return s.firstRowOrNull<TranscriptRow>("\"asset_id\" = ?", {id});
      });
}

std::shared_ptr<QueryStream<std::set<std::string>>> TranscriptRepository::watchTranscribedAssetIds(
    std::string projectId) const {
  return db_->watch<std::set<std::string>>(
      {"transcripts", "media_assets"}, [id = std::move(projectId)](DbSession& s) {
        std::set<std::string> out;
        for (const auto& row :
             s.select("SELECT \"transcripts\".\"asset_id\" AS \"asset_id\" FROM \"transcripts\" "
                      "INNER JOIN \"media_assets\" ON \"media_assets\".\"id\" = "
                      "\"transcripts\".\"asset_id\" WHERE \"media_assets\".\"project_id\" = ?;",
                      {id})) {
          out.insert(std::get<std::string>(row["asset_id"]));
        }
        return out;
      });
}

}  // namespace tandrel
