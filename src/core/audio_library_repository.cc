/*
 * Turns the audio library's lookups, edits and live list into SQL conditions with bound values and
 * runs them on the shared database handle. Lookups, the bulk delete and inserts go through `run`
 * at once, while the single-row delete and the tag change hand back a `DbCall` holding the work.
 * The lambdas passed to the handle own copies of their inputs, so none depends on a caller's
 * string staying alive.
 */
#include "core/audio_library_repository.h"

#include "core/db/companion.h"
#include "core/trim_white_space.h"
#include "core/uuid.h"

namespace tandrel {
namespace {

// created_at holds whole seconds: the row id orders rows of one second.
constexpr const char* kNewestFirst = "\"created_at\" DESC, rowid DESC";

}  // namespace

std::optional<AudioLibraryRow> AudioLibraryRepository::findByCacheKey(
    const std::string& key) const {
  return db_->run([key](DbSession& s) {
    return s.firstRowOrNull<AudioLibraryRow>("\"cache_key\" = ?", {key});
  });
}

std::vector<AudioLibraryRow> AudioLibraryRepository::rowsByCacheKey(const std::string& key) const {
  return db_->run([key](DbSession& s) {
    return s.selectRows<AudioLibraryRow>("\"cache_key\" = ?", {key}, kNewestFirst);
  });
}

int64_t AudioLibraryRepository::deleteRows(const std::vector<std::string>& ids) const {
  if (ids.empty()) return 0;
  return db_->run([ids](DbSession& s) {
    // One transaction spans all the deletes. An id without a row, or one listed twice, adds 0, so
    // the sum counts rows, not ids.
    return s.transaction([&] {
      int64_t deleted = 0;
      for (const auto& id : ids) deleted += s.deleteWhere(audioLibraryTable(), "\"id\" = ?", {id});
      return deleted;
    });
  });
}

std::optional<std::string> audioLibraryLikePattern(const std::string& query) {
  const std::string trimmed = trimWhiteSpace(query);
  // A blank query gives no pattern instead of "%%", so the caller can leave the condition out; "
  // rain " gives "%rain%".
  if (trimmed.empty()) return std::nullopt;
  return "%" + trimmed + "%";
}

std::shared_ptr<QueryStream<std::vector<AudioLibraryRow>>> AudioLibraryRepository::watch(
    std::optional<std::string> kind, const std::string& query) const {
  std::string where;
  std::vector<SqlValue> args;
  if (kind) {
    where = "\"kind\" = ?";
    args.emplace_back(std::string(*kind));
  }
  if (const auto pattern = audioLibraryLikePattern(query)) {
    // AND binds tighter than OR, so without the parentheses a tag match would let in rows of other
    // kinds. Arguments follow the placeholders: kind "music" with query "rain" binds "music",
    // "%rain%", "%rain%".
    if (!where.empty()) where += " AND ";
    where += "(\"title\" LIKE ? OR \"tags\" LIKE ?)";
    args.emplace_back(*pattern);
    args.emplace_back(*pattern);
  }
  return db_->watch<std::vector<AudioLibraryRow>>(
      {"audio_library"}, [where = std::move(where), args = std::move(args)](DbSession& s) {
        return s.selectRows<AudioLibraryRow>(where, args, kNewestFirst);
      });
}

DbCall<int64_t> AudioLibraryRepository::deleteRow(std::string id) const {
  return {db_, [id = std::move(id)](DbSession& s) {
            return s.deleteWhere(audioLibraryTable(), "\"id\" = ?", {id});
          }};
}

DbCall<int64_t> AudioLibraryRepository::setTags(std::string id, std::string tags) const {
  return {db_, [id = std::move(id), tags = std::move(tags)](DbSession& s) {
            return s.update(AudioLibraryCompanion().set(&AudioLibraryRow::tags, tags), "\"id\" = ?",
                            {id});
          }};
}

void AudioLibraryRepository::insert(const AudioLibraryRow& row) const {
  db_->run([row](DbSession& s) { s.insert(row); });
}

AudioLibraryRow addAudioLibraryItem(const AudioLibraryRepository& repository, int64_t durationMs,
                                    std::string kind, std::string path, std::string title,
                                    AudioLibraryItemExtras extras) {
  AudioLibraryRow row;
  // The id is made here, so the returned row carries it without a read back.
  row.id = newUuidV4();
  row.title = std::move(title);
  row.path = std::move(path);
  row.kind = std::move(kind);
  row.tags = "";
  row.license = std::move(extras.license);
  row.durationMs = durationMs;
  row.cacheKey = std::move(extras.cacheKey);
  row.aiGenerated = extras.aiGenerated;
  row.createdAt = DateTime::now();
  repository.insert(row);
  return row;
}

}  // namespace tandrel
