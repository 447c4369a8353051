/*
 * Reads and writes transcripts rows through the database wrapper. One-off operations return a
 * DbCall and the watch methods return a QueryStream; both pair the database with a lambda that
 * does its work on the DbSession it receives. The lambdas own their ids by moved capture, so they
 * do not depend on the caller's arguments staying alive. Ids are passed apart from the SQL text,
 * for its ? placeholders.
 */
#include "core/transcript_repository.h"

namespace tandrel {
namespace {

constexpr const char* kByAsset = "\"asset_id\" = ?";

// The project is known only through media_assets, hence the join; being an inner join, it yields
// no row for an asset without a transcript.
constexpr const char* kProjectTranscripts =
    "SELECT \"transcripts\".\"asset_id\" AS \"asset_id\", \"transcripts\".\"updated_at\" AS "
    "\"updated_at\" FROM \"transcripts\" INNER JOIN \"media_assets\" ON \"media_assets\".\"id\" = "
    "\"transcripts\".\"asset_id\" WHERE \"media_assets\".\"project_id\" = ?;";

}  // namespace

DbCall<void> TranscriptRepository::saveTranscript(std::string assetId,
                                                  StoredTranscript transcript) const {
  // Every column is named, a null language included, so an existing row
  // keeps nothing of its own.
  auto values = transcriptsInsert(std::move(assetId), std::move(transcript.source),
                                  std::move(transcript.data), clock_());
  values.set(&TranscriptRow::language, std::move(transcript.language));
  return {db_, [values = std::move(values)](DbSession& s) { s.upsert(values); }};
}

DbCall<std::optional<TranscriptRow>> TranscriptRepository::transcriptRowForAsset(
    std::string assetId) const {
  return {db_, [id = std::move(assetId)](DbSession& s) {
            return s.firstRowOrNull<TranscriptRow>(kByAsset, {id});
          }};
}

DbCall<std::vector<TranscriptRow>> TranscriptRepository::transcriptRowsFor(
    std::vector<std::string> assetIds) const {
  return {db_, [ids = std::move(assetIds)](DbSession& s) {
            std::vector<TranscriptRow> rows;
            // The set drops duplicate ids, so {b, a, a} looks up a and b once each; an empty list
            // runs no query.
            for (const auto& id : std::set<std::string>(ids.begin(), ids.end())) {
              if (auto row = s.firstRowOrNull<TranscriptRow>(kByAsset, {id})) {
                rows.push_back(std::move(*row));
              }
            }
            return rows;
          }};
}

DbCall<void> TranscriptRepository::deleteTranscript(std::string assetId) const {
  return {db_, [id = std::move(assetId)](DbSession& s) {
            s.deleteWhere(transcriptsTable(), kByAsset, {id});
          }};
}

std::shared_ptr<QueryStream<std::optional<TranscriptRow>>> TranscriptRepository::watchTranscriptRow(
    std::string assetId) const {
  return db_->watch<std::optional<TranscriptRow>>(
      {"transcripts"}, [id = std::move(assetId)](DbSession& s) {
        return s.firstRowOrNull<TranscriptRow>(kByAsset, {id});
      });
}

std::shared_ptr<QueryStream<std::set<std::string>>> TranscriptRepository::watchTranscribedAssetIds(
    std::string projectId) const {
  // media_assets is watched too because the join filters on its project_id: a change there can
  // alter the result while transcripts stays the same.
  return db_->watch<std::set<std::string>>(
      {"transcripts", "media_assets"}, [id = std::move(projectId)](DbSession& s) {
        std::set<std::string> out;
        for (const auto& row : s.select(kProjectTranscripts, {id})) {
          out.insert(std::get<std::string>(row["asset_id"]));
        }
        return out;
      });
}

std::shared_ptr<QueryStream<std::map<std::string, DateTime>>>
TranscriptRepository::watchTranscriptDates(std::string projectId) const {
  return db_->watch<std::map<std::string, DateTime>>(
      {"transcripts", "media_assets"}, [id = std::move(projectId)](DbSession& s) {
        std::map<std::string, DateTime> out;
        for (const auto& row : s.select(kProjectTranscripts, {id})) {
          // updated_at is read as whole seconds; std::get throws when the column holds another
          // type.
          out.emplace(std::get<std::string>(row["asset_id"]),
                      DateTime::fromSeconds(std::get<int64_t>(row["updated_at"])));
        }
        return out;
      });
}

}  // namespace tandrel
