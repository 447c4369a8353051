/*
 * Builds the descriptors of the eleven tables and works out which tables a change reaches through
 * cascading deletes. Small helpers wrap one another to describe a column, and each table function
 * keeps its descriptor in a function-local static, built on the first call and shared afterwards,
 * so the pointers in allTables stay valid. Column order has to match the member lists in
 * RecordInfo. Foreign keys are stated twice, as REFERENCES clauses on the columns and as pairs in
 * cascadeRules, and expandTableUpdates reads only the pairs.
 */
#include "core/db/schema.h"

#include <fmt/format.h>

namespace tandrel {
namespace {

ColumnDescriptor col(std::string name, ColumnKind kind) {
  ColumnDescriptor c;
  // Must run before the next line, which moves name away.
  c.fieldName = camelCaseOf(name);
  c.name = std::move(name);
  c.kind = kind;
  // Uses c.name because name has been moved from. The check fits toSqlValue, which stores a bool
  // as 1 or 0.
  if (kind == ColumnKind::boolean)
    c.constraint = fmt::format("CHECK ({} IN (0, 1))", quoteIdentifier(c.name));
  return c;
}
ColumnDescriptor text(std::string name) { return col(std::move(name), ColumnKind::text); }
ColumnDescriptor integer(std::string name) { return col(std::move(name), ColumnKind::integer); }
ColumnDescriptor real(std::string name) { return col(std::move(name), ColumnKind::real); }
ColumnDescriptor dateTime(std::string name) { return col(std::move(name), ColumnKind::dateTime); }
ColumnDescriptor boolean(std::string name, bool dflt) {
  auto c = col(std::move(name), ColumnKind::boolean);
  // Builds a string of one character, "1" or "0", through the (count, char) constructor.
  c.defaultLiteral.emplace(1, dflt ? '1' : '0');
  return c;
}
// The wrappers take a column by value and return it changed, so they nest freely, as in
// nullable(references(text("project_id"), "projects")).
ColumnDescriptor nullable(ColumnDescriptor c) {
  c.nullable = true;
  return c;
}
// The literal is SQL text, so a text default brings its own quotes: "'local'" means local and "''"
// means empty text, while numbers stand bare as "0" or "0.5".
ColumnDescriptor withDefault(ColumnDescriptor c, std::string literal) {
  c.defaultLiteral = std::move(literal);
  return c;
}
// Replaces the constraint instead of adding to it, so on a boolean column the 0/1 check would be
// lost; the tables below use it on text columns only. The parent must have a column named id, and
// each new reference needs a matching pair in cascadeRules.
ColumnDescriptor references(ColumnDescriptor c, std::string_view parent) {
  c.constraint = fmt::format("REFERENCES {} (id) ON DELETE CASCADE", parent);
  return c;
}

}  // namespace

// Initialization of a local static is thread-safe, so the first calls may come from several
// threads, and later calls return the same object.
const TableDescriptor& settingsTable() {
  static const TableDescriptor t("settings", {text("key"), text("value")}, "key");
  return t;
}

const TableDescriptor& projectsTable() {
  static const TableDescriptor t(
      "projects",
      {text("id"), text("name"), text("root_path"), withDefault(text("storage_target"), "'local'"),
       dateTime("created_at"), dateTime("updated_at")},
      "id");
  return t;
}

const TableDescriptor& mediaAssetsTable() {
  static const TableDescriptor t("media_assets",
                                 {text("id"),
                                  references(text("project_id"), "projects"),
                                  text("source_type"),
                                  text("source_ref"),
                                  text("title"),
                                  text("local_path"),
                                  boolean("linked", false),
                                  withDefault(integer("duration_ms"), "0"),
                                  nullable(integer("width")),
                                  nullable(integer("height")),
                                  nullable(real("fps")),
                                  nullable(text("video_codec")),
                                  nullable(text("audio_codec")),
                                  boolean("has_audio", true),
                                  withDefault(integer("size_bytes"), "0"),
                                  nullable(text("thumbnail_path")),
                                  nullable(text("waveform_path")),
                                  nullable(text("strip_path")),
                                  nullable(text("proxy_path")),
                                  nullable(text("subtitle_path")),
                                  dateTime("created_at")},
                                 "id");
  return t;
}

// The row is identified by the asset it belongs to and has no id column, so references() could not
// point at this table.
const TableDescriptor& transcriptsTable() {
  static const TableDescriptor t("transcripts",
                                 {references(text("asset_id"), "media_assets"), text("source"),
                                  nullable(text("language")), text("data"), dateTime("updated_at")},
                                 "asset_id");
  return t;
}

const TableDescriptor& reelsTable() {
  static const TableDescriptor t(
      "reels",
      {text("id"), references(text("project_id"), "projects"), text("title"), text("aspect_ratio"),
       text("reframe"), boolean("face_pan", false), withDefault(text("kind"), "'reel'"),
       withDefault(text("status"), "'draft'"), nullable(text("last_render_path")),
       nullable(text("composition")), nullable(text("post_title")), nullable(text("post_caption")),
       nullable(text("hashtags")), dateTime("created_at"), dateTime("updated_at")},
      "id");
  return t;
}

// Has two cascading parents, so a segment goes when either its reel or its media asset is deleted.
// cascadeRules lists both.
const TableDescriptor& reelSegmentsTable() {
  static const TableDescriptor t(
      "reel_segments",
      {text("id"), references(text("reel_id"), "reels"),
       references(text("asset_id"), "media_assets"), text("type"), integer("position"),
       integer("start_ms"), integer("end_ms"), withDefault(text("label"), "''"),
       withDefault(real("crop_x"), "0.5"), withDefault(real("crop_y"), "0.5"),
       boolean("manual_crop", false)},
      "id");
  return t;
}

const TableDescriptor& templatesTable() {
  static const TableDescriptor t(
      "templates", {text("id"), text("name"), text("data"), dateTime("created_at")}, "id");
  return t;
}

const TableDescriptor& audioLibraryTable() {
  static const TableDescriptor t(
      "audio_library",
      {text("id"), text("title"), text("path"), text("kind"), withDefault(text("tags"), "''"),
       withDefault(text("license"), "''"), withDefault(integer("duration_ms"), "0"),
       nullable(text("cache_key")), boolean("ai_generated", false), dateTime("created_at")},
      "id");
  return t;
}

// project_id may be NULL yet still cascades: deleting a project removes the generations that refer
// to it.
const TableDescriptor& generationsTable() {
  static const TableDescriptor t(
      "generations",
      {text("id"), nullable(references(text("project_id"), "projects")), text("kind"),
       text("model"), text("prompt"), nullable(text("output_text")), nullable(text("output_path")),
       withDefault(integer("input_tokens"), "0"), withDefault(integer("output_tokens"), "0"),
       withDefault(real("cost_usd"), "0.0"), nullable(text("cache_key")),
       boolean("favorite", false), dateTime("created_at")},
      "id");
  return t;
}

const TableDescriptor& exportsTable() {
  static const TableDescriptor t(
      "exports",
      {text("id"), references(text("reel_id"), "reels"), text("preset"),
       nullable(text("local_path")), nullable(text("drive_file_id")), nullable(text("drive_link")),
       text("status"), dateTime("created_at")},
      "id");
  return t;
}

const TableDescriptor& schedulesTable() {
  static const TableDescriptor t(
      "schedules",
      {text("id"), references(text("reel_id"), "reels"), text("platform"), dateTime("scheduled_at"),
       withDefault(text("time_zone"), "''"), withDefault(integer("remind_before_minutes"), "15"),
       withDefault(text("status"), "'scheduled'"), nullable(dateTime("snoozed_until")),
       withDefault(text("note"), "''"), dateTime("created_at")},
      "id");
  return t;
}

// Parents come before the tables that reference them, for example projects before reels and reels
// before exports. Put a new table after its parents to keep that order.
const std::vector<const TableDescriptor*>& allTables() {
  static const std::vector<const TableDescriptor*> tables = {
      &settingsTable(),    &projectsTable(),     &mediaAssetsTable(), &transcriptsTable(),
      &reelsTable(),       &reelSegmentsTable(), &templatesTable(),   &audioLibraryTable(),
      &generationsTable(), &exportsTable(),      &schedulesTable()};
  return tables;
}

// One pair of parent and child for each references() call above, eight in all. A missing pair
// would leave the child out of the expanded changes although the database deletes its rows. The
// pairs must not form a cycle, because expandTableUpdates has no other guard against endless work.
const std::vector<CascadeRule>& cascadeRules() {
  static const std::vector<CascadeRule> rules = {{"projects", "media_assets"},
                                                 {"media_assets", "transcripts"},
                                                 {"projects", "reels"},
                                                 {"reels", "reel_segments"},
                                                 {"media_assets", "reel_segments"},
                                                 {"projects", "generations"},
                                                 {"reels", "exports"},
                                                 {"reels", "schedules"}};
  return rules;
}

// Works through a stack of changes until none is left. Removing from projects adds removals for
// media_assets, reels and generations, and those in turn add transcripts, reel_segments, exports
// and schedules, eight tables with projects itself. An empty input gives an empty set.
std::set<TableChange> expandTableUpdates(const std::vector<TableChange>& changes) {
  std::set<TableChange> result;
  std::vector<TableChange> pending = changes;
  while (!pending.empty()) {
    TableChange change = std::move(pending.back());
    pending.pop_back();
    // An unspecified change may include deletes, so it is expanded like a removal. Other kinds
    // pass through alone, since the rules describe deletes only.
    if (change.kind == ChangeKind::unspecified || change.kind == ChangeKind::remove) {
      for (const auto& rule : cascadeRules()) {
        if (rule.parent == change.table) {
          // Queued as a removal whatever the parent's kind was, so that the child's own children
          // are followed in a later round.
          pending.push_back({std::string(rule.child), ChangeKind::remove});
        }
      }
    }
    // Moved only now because the loop above still reads change.table. The set absorbs repeats,
    // such as reel_segments reached through both reels and media_assets.
    result.insert(std::move(change));
  }
  return result;
}

}  // namespace tandrel
