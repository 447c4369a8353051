/*
 * Stores finished AI generations and reads them back by cache key or by project. Each method
 * passes the database a closure that does its work on a session, and the closures own copies of
 * their arguments. record builds the complete row in memory before inserting it, so the caller
 * gets the same values without a second read. The reading methods share one order, newest first,
 * with the row id settling ties.
 */
#include "core/generation_repository.h"

#include "core/db/companion.h"
#include "core/uuid.h"

namespace tandrel {

GenerationRow GenerationRepository::record(std::string kind, std::string model,
                                           std::string projectId, std::string prompt,
                                           double costUsd, GenerationOutput output) const {
  GenerationRow row;
  row.id = newUuidV4();
  row.projectId = std::move(projectId);
  row.kind = std::move(kind);
  row.model = std::move(model);
  row.prompt = std::move(prompt);
  row.outputText = std::move(output.outputText);
  row.outputPath = std::move(output.outputPath);
  row.inputTokens = output.inputTokens;
  row.outputTokens = output.outputTokens;
  row.costUsd = costUsd;
  row.cacheKey = std::move(output.cacheKey);
  row.favorite = false;
  row.createdAt = DateTime::now();
  // The closure captures a copy, which leaves `row` whole for the return below.
  db_->run([row](DbSession& s) { s.insert(row); });
  return row;
}

std::optional<GenerationRow> GenerationRepository::findByCacheKey(const std::string& key) const {
  // The return type is spelled out because nullopt and a row are different types, from which a
  // lambda cannot deduce one.
  return db_->run([key](DbSession& s) -> std::optional<GenerationRow> {
    // created_at holds whole seconds: the row id orders rows of one second.
    auto rows = s.selectRows<GenerationRow>("\"cache_key\" = ?", {key},
                                            "\"created_at\" DESC, rowid DESC LIMIT 1");
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  });
}

std::vector<GenerationRow> GenerationRepository::rowsByCacheKey(const std::string& key) const {
  return db_->run([key](DbSession& s) {
    // Same filter and order as findByCacheKey but without the limit, so the first element here is
    // the row that method picks. Keep the two orders alike.
    return s.selectRows<GenerationRow>("\"cache_key\" = ?", {key},
                                       "\"created_at\" DESC, rowid DESC");
  });
}

void GenerationRepository::setFavorite(const std::string& id, bool favorite) const {
  db_->run([id, favorite](DbSession& s) {
    s.update(GenerationsCompanion().set(&GenerationRow::favorite, favorite), "\"id\" = ?", {id});
  });
}

std::shared_ptr<QueryStream<std::vector<GenerationRow>>>
GenerationRepository::watchProjectGenerations(std::string projectId) const {
  // The closure owns the project id, so the query can run after this call has returned without
  // relying on the parameter.
  return db_->watch<std::vector<GenerationRow>>(
      {"generations"}, [id = std::move(projectId)](DbSession& s) {
        return s.selectRows<GenerationRow>("\"project_id\" = ?", {id},
                                           "\"created_at\" DESC, rowid DESC");
      });
}

}  // namespace tandrel
