#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/db/app_database.h"

namespace tandrel {

// Watched views of the transcripts table.
class TranscriptRepository {
 public:
  explicit TranscriptRepository(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}

  // The asset's transcript row; re-emitted after any change of transcripts.
  std::shared_ptr<QueryStream<std::optional<TranscriptRow>>> watchTranscriptRow(
      std::string assetId) const;
  // Ids of the project's assets that have a transcript.
  std::shared_ptr<QueryStream<std::set<std::string>>> watchTranscribedAssetIds(
      std::string projectId) const;

 private:
  std::shared_ptr<AppDatabase> db_;
};

}  // namespace tandrel
