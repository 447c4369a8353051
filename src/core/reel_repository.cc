/*
 * Stores reels, their segments and their composition text, and offers watched lists of them. A
 * composition is kept as JSON text that is checked when it is loaded, not when it is saved. Both
 * ways of saving a whole reel end in one function that replaces the reel's segments inside a
 * transaction. Saving content sets the status back to "draft" and moves the update time, while
 * recording a render or the post text leaves that time alone. Times for these writes are read when
 * the database runs the work, not when the method is called.
 */
#include "core/reel_repository.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/db/schema.h"
#include "core/logging.h"
#include "core/uuid.h"

namespace tandrel {
namespace {

// The seam to the composition's own reader and writer.
StoredComposition decodeComposition(const std::optional<std::string>& text) {
  // Null and empty text both mean that there is no composition yet, and give an empty one instead
  // of a parse error.
  if (!text || text->empty()) return {};
  // The parsed value is dropped because only the exception matters; the text goes back exactly as
  // stored, with its spacing and key order.
  [[maybe_unused]] const auto parsed = nlohmann::json::parse(*text);  // throws when malformed
  return *text;
}

// Returns a reference to the argument, so the result must be copied while the composition is
// alive, as compositionValues does.
const std::string& encodeComposition(const StoredComposition& composition) { return composition; }

// Ties a new composition to the "draft" status, since a render made earlier no longer shows the
// stored content.
ReelsCompanion compositionValues(const StoredComposition& composition, DateTime now) {
  ReelsCompanion values;
  values.set(&ReelRow::status, std::string("draft"))
      .set(&ReelRow::composition, std::optional(encodeComposition(composition)))
      .set(&ReelRow::updatedAt, now);
  return values;
}

ReelSummary summaryOf(const RowData& data) {
  const ReelRow row = mapRow<ReelRow>(data, "reels");
  ReelSummary s;
  // An unknown kind silently counts as a reel, so one odd row does not break the whole list.
  s.kind = reelKindNamed(row.kind).value_or(ReelKind::reel);
  s.id = row.id;
  s.title = row.title;
  s.status = row.status;
  // With an unknown aspect the summary keeps its default aspect and only a warning is logged.
  if (const auto aspect = reelAspectNamed(row.aspectRatio)) {
    s.aspect = *aspect;
  } else {
    logger("ReelRepository")
        .warning(fmt::format("reel {} has unknown aspect \"{}\"; shown as portrait9x16", row.id,
                             row.aspectRatio));
  }
  // A reel without segments has no partner in the join, so both columns are null, get_if gives a
  // null pointer and the summary shows 0.
  const auto* count = std::get_if<int64_t>(&data["segment_count"]);
  const auto* total = std::get_if<int64_t>(&data["total_ms"]);
  s.segmentCount = count ? *count : 0;
  s.totalMs = total ? *total : 0;
  s.lastRenderPath = row.lastRenderPath;
  return s;
}

constexpr const char* kReelById = "\"id\" = ?";

}  // namespace

// The position comes from the index in the caller's list; the order of that list is what
// loadStoredReel gives back later.
ReelSegmentRow segmentRowOf(const std::string& reelId, int64_t index,
                            const ReelSegmentValues& segment) {
  return {.id = segment.id,
          .reelId = reelId,
          .assetId = segment.assetId,
          .type = segment.type,
          .position = index,
          .startMs = segment.startMs,
          .endMs = segment.endMs,
          .label = segment.label,
          .cropX = segment.cropX,
          .cropY = segment.cropY,
          .manualCrop = segment.manualCrop};
}

DbCall<std::optional<ReelRow>> ReelRepository::loadReelRow(std::string reelId) const {
  return {db_, [id = std::move(reelId)](DbSession& s) {
            return s.firstRowOrNull<ReelRow>(kReelById, {id});
          }};
}

DbCall<ReelRow> ReelRepository::insertReel(NewReelRow values) const {
  return {db_, [clock = clock_, values = std::move(values)](DbSession& s) {
            const DateTime now = clock();
            const std::string id = newUuidV4();
            // One reading of the clock serves as both creation and update time, so they start out
            // equal.
            ReelsCompanion insert =
                reelsInsert(id, values.projectId, values.title, std::string(nameOf(values.aspect)),
                            values.reframe, now, now);
            insert.set(&ReelRow::kind, std::string(nameOf(values.kind)));
            s.insert(insert);
            // The row is read back so that the caller also gets columns this insert did not set.
            // value() throws if the row is not there.
            return s.firstRowOrNull<ReelRow>(kReelById, {id}).value();
          }};
}

DbCall<std::optional<StoredReel>> ReelRepository::loadStoredReel(std::string reelId) const {
  return {db_, [id = std::move(reelId)](DbSession& s) -> std::optional<StoredReel> {
            auto row = s.firstRowOrNull<ReelRow>(kReelById, {id});
            // An unknown reel gives an empty optional, while a reel without segments gives a row
            // with an empty list.
            if (!row) return std::nullopt;
            StoredReel stored{std::move(*row), {}};
            stored.segments =
                s.selectRows<ReelSegmentRow>("\"reel_id\" = ?", {id}, "\"position\" ASC");
            return stored;
          }};
}

DbCall<int64_t> ReelRepository::markRendered(std::string reelId, std::string outputPath) const {
  return {db_, [id = std::move(reelId), path = std::move(outputPath)](DbSession& s) {
            ReelsCompanion values;
            // The update time is not set, so a finished render does not move the reel to the top
            // of watchReelSummaries.
            values.set(&ReelRow::status, std::string("rendered"))
                .set(&ReelRow::lastRenderPath, std::optional(path));
            return s.update(values, kReelById, {id});
          }};
}

DbCall<int64_t> ReelRepository::savePostText(std::string reelId, std::string caption,
                                             std::string hashtags,
                                             std::optional<std::string> title) const {
  return {db_, [id = std::move(reelId), caption = std::move(caption),
                hashtags = std::move(hashtags), title = std::move(title)](DbSession& s) {
            ReelsCompanion values;
            values.set(&ReelRow::postCaption, std::optional(caption))
                .set(&ReelRow::hashtags, std::optional(hashtags));
            // Without a title the stored one stays; an empty string is still a title and
            // overwrites it. Caption and hashtags are written in either case.
            if (title) values.set(&ReelRow::postTitle, std::optional(*title));
            return s.update(values, kReelById, {id});
          }};
}

DbCall<void> ReelRepository::deleteReel(std::string reelId) const {
  return {db_,
          [id = std::move(reelId)](DbSession& s) { s.deleteWhere(reelsTable(), kReelById, {id}); }};
}

DbCall<StoredComposition> ReelRepository::loadComposition(std::string reelId) const {
  return {db_, [id = std::move(reelId)](DbSession& s) {
            const auto row = s.firstRowOrNull<ReelRow>(kReelById, {id});
            // An unknown reel and a reel without a composition look the same to the caller: both
            // give an empty one. Malformed text makes the call fail.
            return decodeComposition(row ? row->composition : std::nullopt);
          }};
}

DbCall<int64_t> ReelRepository::saveComposition(std::string reelId,
                                                StoredComposition composition) const {
  return {db_, [clock = clock_, id = std::move(reelId),
                composition = std::move(composition)](DbSession& s) {
            return s.update(compositionValues(composition, clock()), kReelById, {id});
          }};
}

namespace {

void writeReel(DbSession& s, const DateTime& now, const ReelToSave& reel,
               const std::optional<StoredComposition>& composition) {
  // The transaction keeps a failed insert from leaving the reel with its old segments deleted and
  // only part of the new ones written.
  s.transaction([&] {
    // Without a composition the column is left out of the update, so the stored text stays as it
    // is. The status and time set below repeat the same values when there is one.
    ReelsCompanion values = composition ? compositionValues(*composition, now) : ReelsCompanion();
    values.set(&ReelRow::title, reel.title)
        .set(&ReelRow::aspectRatio, std::string(nameOf(reel.aspectRatio)))
        .set(&ReelRow::reframe, reel.reframe)
        .set(&ReelRow::facePan, reel.facePan)
        .set(&ReelRow::status, std::string("draft"))
        .set(&ReelRow::updatedAt, now);
    s.update(values, kReelById, {reel.id});
    // The old segments go first, so those missing from the new list disappear and those that keep
    // their id can be inserted again.
    s.deleteWhere(reelSegmentsTable(), "\"reel_id\" = ?", {reel.id});
    for (size_t i = 0; i < reel.segments.size(); ++i) {
      // Positions are numbered afresh from 0: after the middle one of three segments is dropped,
      // the remaining two get 0 and 1, without a gap.
      s.insert(segmentRowOf(reel.id, int64_t(i), reel.segments[i]));
    }
  });
}

}  // namespace

DbCall<void> ReelRepository::saveReel(ReelToSave reel,
                                      std::optional<StoredComposition> composition) const {
  return {db_, [clock = clock_, reel = std::move(reel), composition = std::move(composition)](
                   DbSession& s) { writeReel(s, clock(), reel, composition); }};
}

DbCall<void> ReelRepository::saveReelMadeBy(std::function<ReelWrite()> make) const {
  return {db_, [clock = clock_, make = std::move(make)](DbSession& s) {
            // The reel is made inside the database call, so whatever the function captured must
            // stay valid until then. It runs before the transaction, so an exception from it
            // leaves the stored reel unchanged.
            const ReelWrite write = make();
            writeReel(s, clock(), write.reel, write.composition);
          }};
}

std::shared_ptr<QueryStream<std::vector<ReelSummary>>> ReelRepository::watchReelSummaries(
    std::string projectId) const {
  // Segments are counted per reel in one pass before the join: the table has
  // no index on reel_id, and joining first would index it on every run.
  static const std::string sql = fmt::format(
      "SELECT {}, \"agg\".\"segment_count\" AS \"segment_count\", \"agg\".\"total_ms\" AS "
      "\"total_ms\" FROM \"reels\" LEFT OUTER JOIN (SELECT \"reel_id\", COUNT(\"id\") AS "
      "\"segment_count\", SUM(\"end_ms\" - \"start_ms\") AS \"total_ms\" FROM \"reel_segments\" "
      "GROUP BY \"reel_id\") AS \"agg\" ON \"agg\".\"reel_id\" = \"reels\".\"id\" WHERE "
      "\"reels\".\"project_id\" = ? ORDER BY \"reels\".\"updated_at\" DESC;",
      DbSession::prefixedColumns(reelsTable()));
  // Both tables are watched because a changed segment alters the count and total without any
  // change to the reel's own row. Segments of 0 to 4000 and 10000 to 12500 ms give a count of 2
  // and a total of 6500.
  return db_->watch<std::vector<ReelSummary>>({"reels", "reel_segments"},
                                              [id = std::move(projectId)](DbSession& s) {
                                                std::vector<ReelSummary> out;
                                                // The query text is static, so the lambda can use it
                                                // without capturing it, however long the stream
                                                // lives.
                                                for (const auto& row : s.select(sql, {id}))
                                                  out.push_back(summaryOf(row));
                                                return out;
                                              });
}

std::shared_ptr<QueryStream<std::vector<ReelRow>>> ReelRepository::watchAllReels() const {
  // Covers the reels of all projects and asks for no order, so callers must not rely on one.
  return db_->watch<std::vector<ReelRow>>({"reels"},
                                          [](DbSession& s) { return s.selectRows<ReelRow>(); });
}

}  // namespace tandrel
