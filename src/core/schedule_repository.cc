/*
 * Stores planned posts and reads them back, alone or joined with their reels. Each method prepares
 * its values on the caller's side and returns a DbCall whose function owns copies of them, so it
 * can run later on the database worker. Instants written here pass through utcSeconds, while the
 * zone abbreviation is stored beside them as text. The joined reads share one SELECT and one row
 * mapper.
 */
#include "core/schedule_repository.h"

#include <fmt/format.h>
#include <glib.h>

#include "core/db/companion.h"
#include "core/db/schema.h"
#include "core/uuid.h"

namespace tandrel {
namespace {

// Whole seconds, as the column keeps them, marked UTC.
DateTime utcSeconds(DateTime instant) {
  return DateTime{std::chrono::seconds(instant.seconds()), true};
}

// Built once, on first use. The column prefixes keep the tables apart, since both have an "id",
// and entryOf relies on them. The text has no closing semicolon because callers append their own
// WHERE or ORDER BY. Being an inner join, it leaves out a schedule without a reel row.
const std::string& joinSql() {
  static const std::string sql = fmt::format(
      "SELECT {}, {} FROM \"schedules\" INNER JOIN \"reels\" ON \"reels\".\"id\" = "
      "\"schedules\".\"reel_id\"",
      DbSession::prefixedColumns(schedulesTable()), DbSession::prefixedColumns(reelsTable()));
  return sql;
}

// The order matters: ScheduleEntry is filled by position, reel first and schedule second.
ScheduleEntry entryOf(const RowData& row) {
  return {mapRow<ReelRow>(row, "reels"), mapRow<ScheduleRow>(row, "schedules")};
}

}  // namespace

// Gives an empty string when GLib cannot represent the instant. The abbreviation belongs to the
// GDateTime, so it is copied into a string before the unref.
std::string localZoneAbbreviationAt(DateTime instant) {
  GDateTime* local = g_date_time_new_from_unix_local(instant.seconds());
  if (!local) return {};
  std::string name = g_date_time_get_timezone_abbreviation(local);
  g_date_time_unref(local);
  return name;
}

// The id and createdAt are fixed when this is called, not when the insert runs. The answer is the
// row built here, not one read back. The zone is taken at the planned instant: where summer time
// applies, a July post planned in January gets the summer abbreviation.
DbCall<ScheduleRow> ScheduleRepository::create(std::string reelId, DateTime scheduledAt,
                                               std::string platform, int64_t remindBeforeMinutes,
                                               std::string note) const {
  ScheduleRow row;
  row.id = newUuidV4();
  row.reelId = std::move(reelId);
  row.platform = std::move(platform);
  row.scheduledAt = utcSeconds(scheduledAt);
  row.timeZone = localZoneAbbreviationAt(scheduledAt);
  row.remindBeforeMinutes = remindBeforeMinutes;
  row.status = "scheduled";
  row.note = std::move(note);
  row.createdAt = utcSeconds(DateTime::now());
  return {db_, [row](DbSession& s) {
            s.insert(row);
            return row;
          }};
}

// Only columns set in the companion are written. A given snoozedUntil wins over clearSnooze. An id
// that matches no row gives 0 rather than an error.
DbCall<int64_t> ScheduleRepository::setStatus(std::string id, std::string status,
                                              std::optional<DateTime> snoozedUntil,
                                              bool clearSnooze) const {
  SchedulesCompanion values;
  values.set(&ScheduleRow::status, std::move(status));
  if (snoozedUntil) {
    values.set(&ScheduleRow::snoozedUntil, std::optional<DateTime>(utcSeconds(*snoozedUntil)));
  } else if (clearSnooze) {
    // Setting an empty optional writes null; not setting the field at all would keep the old
    // snooze.
    values.set(&ScheduleRow::snoozedUntil, std::optional<DateTime>());
  }
  return {db_, [values, id = std::move(id)](DbSession& s) {
            return s.update(values, "\"id\" = ?", {id});
          }};
}

// The zone is worked out again because the new date may lie across a clock change: in Berlin,
// moving a post from February to July turns "CET" into "CEST". Status and snooze are reset in the
// same update, so an old reminder state does not stay with the new time.
DbCall<int64_t> ScheduleRepository::reschedule(std::string id, DateTime scheduledAt) const {
  SchedulesCompanion values;
  values.set(&ScheduleRow::scheduledAt, utcSeconds(scheduledAt));
  values.set(&ScheduleRow::timeZone, localZoneAbbreviationAt(scheduledAt));
  values.set(&ScheduleRow::status, std::string("scheduled"));
  values.set(&ScheduleRow::snoozedUntil, std::optional<DateTime>());
  return {db_, [values, id = std::move(id)](DbSession& s) {
            return s.update(values, "\"id\" = ?", {id});
          }};
}

DbCall<int64_t> ScheduleRepository::remove(std::string id) const {
  return {db_, [id = std::move(id)](DbSession& s) {
            return s.deleteWhere(schedulesTable(), "\"id\" = ?", {id});
          }};
}

// A status counts as active only if it is listed in this condition, so a new status that should be
// picked up has to be added here.
DbCall<std::vector<ScheduleRow>> ScheduleRepository::activeSchedules() const {
  return {db_, [](DbSession& s) {
            return s.selectRows<ScheduleRow>("\"status\" IN ('scheduled', 'reminded', 'due')");
          }};
}

// None means either that no schedule has the id or that its reel row is absent, as the join drops
// both cases.
DbCall<std::optional<ScheduleEntry>> ScheduleRepository::findWithReel(std::string id) const {
  return {db_, [id = std::move(id)](DbSession& s) -> std::optional<ScheduleEntry> {
            const auto rows = s.select(joinSql() + " WHERE \"schedules\".\"id\" = ?;", {id});
            if (rows.empty()) return std::nullopt;
            return entryOf(rows.front());
          }};
}

std::shared_ptr<QueryStream<std::vector<ScheduleEntry>>> ScheduleRepository::watchAllWithReels()
    const {
  // Both tables are named so that a change to a reel, such as a new title, also runs the query
  // again. Schedules with the same instant have no fixed order between them.
  return db_->watch<std::vector<ScheduleEntry>>({"schedules", "reels"}, [](DbSession& s) {
    std::vector<ScheduleEntry> out;
    for (const auto& row :
         s.select(joinSql() + " ORDER BY \"schedules\".\"scheduled_at\" ASC;", {})) {
      out.push_back(entryOf(row));
    }
    return out;
  });
}

}  // namespace tandrel
