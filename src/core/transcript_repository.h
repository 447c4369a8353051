#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/db/app_database.h"

namespace tandrel {

// A transcript as the table keeps it: the document is written and read by
// the transcription code (transcribe/transcript_store.h), never here.
struct StoredTranscript {
  std::string source;
  std::optional<std::string> language;
  std::string data;
};

// Data access of the transcripts table.
class TranscriptRepository {
 public:
  using Clock = std::function<DateTime()>;

  explicit TranscriptRepository(std::shared_ptr<AppDatabase> db, Clock clock = DateTime::now)
      : db_(std::move(db)), clock_(std::move(clock)) {}

  // Inserts the asset's row or replaces every column of it; updated_at is
  // now.
  DbCall<void> saveTranscript(std::string assetId, StoredTranscript transcript) const;
  DbCall<std::optional<TranscriptRow>> transcriptRowForAsset(std::string assetId) const;
  // The rows of those assets that have one, in no particular order.
  DbCall<std::vector<TranscriptRow>> transcriptRowsFor(std::vector<std::string> assetIds) const;
  // No error when the asset has no row.
  DbCall<void> deleteTranscript(std::string assetId) const;

  // The asset's transcript row; re-emitted after any change of transcripts.
  std::shared_ptr<QueryStream<std::optional<TranscriptRow>>> watchTranscriptRow(
      std::string assetId) const;
  // The same, turned into T by `convert` on the database worker (so a
  // document is decoded off the main thread).
  template <class T>
  std::shared_ptr<QueryStream<T>> watchTranscriptRowAs(
      std::string assetId, std::function<T(const std::optional<TranscriptRow>&)> convert) const {
    return db_->watch<T>(
        {"transcripts"}, [id = std::move(assetId), convert = std::move(convert)](DbSession& s) {
          return convert(s.firstRowOrNull<TranscriptRow>("\"asset_id\" = ?", {id}));
        });
  }
  // Ids of the project's assets that have a transcript.
  std::shared_ptr<QueryStream<std::set<std::string>>> watchTranscribedAssetIds(
      std::string projectId) const;
  // updated_at of every transcript of the project's assets, by asset id;
  // re-emitted when transcripts or media_assets change.
  std::shared_ptr<QueryStream<std::map<std::string, DateTime>>> watchTranscriptDates(
      std::string projectId) const;

 private:
  std::shared_ptr<AppDatabase> db_;
  Clock clock_;
};

}  // namespace tandrel
