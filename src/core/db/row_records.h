/*
 * Defines the plain structs that each hold one table row, and the compile-time link from each
 * struct to its table. RecordInfo gives the printed names, reaches the table through a function
 * and lists the member pointers, so generic code can walk fields beside columns without naming
 * them. That link is by position: the member list here and the column list in the schema have to
 * change together. std::optional marks the nullable columns, and the RowRecord concept admits the
 * types that have a RecordInfo.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "core/db/date_time.h"

namespace tandrel {

// One plain record per table; fields follow the table's columns in declared
// order and carry the stored values without interpretation (names of
// enumeration values and JSON documents stay text).

struct SettingRow {
  std::string key;
  std::string value;
  // The compiler compares member by member and picks up new fields by itself. hashOf and the
  // conversions do not: they see a new field only once it is added to the record's RecordInfo
  // list.
  bool operator==(const SettingRow&) const = default;
};

struct Project {
  std::string id;
  std::string name;
  std::string rootPath;
  // Has no initializer, so a fresh Project holds empty text here. toColumns writes that text, and
  // the column default 'local' applies only where the column is left out.
  std::string storageTarget;
  DateTime createdAt;
  DateTime updatedAt;
  bool operator==(const Project&) const = default;
};

struct MediaAsset {
  std::string id;
  std::string projectId;
  std::string sourceType;
  std::string sourceRef;
  std::string title;
  std::string localPath;
  // The initializers of linked, durationMs, hasAudio and sizeBytes repeat the defaults in
  // mediaAssetsTable. Keep them in step: a whole record is written with the member's value, a
  // companion without one falls to the table's default.
  bool linked = false;
  int64_t durationMs = 0;
  // Empty stands for NULL: toColumns leaves the column out, toJson writes null, and mapRow resets
  // the field when it reads NULL.
  std::optional<int64_t> width;
  std::optional<int64_t> height;
  std::optional<double> fps;
  std::optional<std::string> videoCodec;
  std::optional<std::string> audioCodec;
  bool hasAudio = true;
  int64_t sizeBytes = 0;
  std::optional<std::string> thumbnailPath;
  std::optional<std::string> waveformPath;
  std::optional<std::string> stripPath;
  std::optional<std::string> proxyPath;
  std::optional<std::string> subtitlePath;
  DateTime createdAt;
  // A NaN in fps makes a record unequal even to itself, as usual for floating-point comparison.
  bool operator==(const MediaAsset&) const = default;
};

struct TranscriptRow {
  std::string assetId;
  std::string source;
  std::optional<std::string> language;
  std::string data;
  DateTime updatedAt;
  bool operator==(const TranscriptRow&) const = default;
};

struct ReelRow {
  std::string id;
  std::string projectId;
  std::string title;
  std::string aspectRatio;
  std::string reframe;
  bool facePan = false;
  // kind and status carry the same text as the column defaults, which the schema spells as the
  // quoted SQL literals 'reel' and 'draft'.
  std::string kind = "reel";
  std::string status = "draft";
  // From here to hashtags five neighbouring fields share one type, so swapping two of them in the
  // RecordInfo list would still compile and send values to the wrong columns.
  std::optional<std::string> lastRenderPath;
  std::optional<std::string> composition;
  std::optional<std::string> postTitle;
  std::optional<std::string> postCaption;
  std::optional<std::string> hashtags;
  DateTime createdAt;
  DateTime updatedAt;
  bool operator==(const ReelRow&) const = default;
};

struct ReelSegmentRow {
  std::string id;
  std::string reelId;
  std::string assetId;
  std::string type;
  // Without initializers these three integers would be indeterminate in a fresh record. Their
  // columns have no default, so an insert has to supply them.
  int64_t position = 0;
  int64_t startMs = 0;
  int64_t endMs = 0;
  std::string label;
  // 0.5 repeats the defaults of crop_x and crop_y in reelSegmentsTable.
  double cropX = 0.5;
  double cropY = 0.5;
  bool manualCrop = false;
  bool operator==(const ReelSegmentRow&) const = default;
};

struct TemplateRow {
  std::string id;
  std::string name;
  std::string data;
  DateTime createdAt;
  bool operator==(const TemplateRow&) const = default;
};

struct AudioLibraryRow {
  std::string id;
  std::string title;
  std::string path;
  std::string kind;
  // tags and license need no initializer to match the table, since an empty std::string equals
  // their column default ''.
  std::string tags;
  std::string license;
  int64_t durationMs = 0;
  std::optional<std::string> cacheKey;
  bool aiGenerated = false;
  DateTime createdAt;
  bool operator==(const AudioLibraryRow&) const = default;
};

struct GenerationRow {
  std::string id;
  // Empty when the row refers to no project. Deleting a project leaves such rows alone, because a
  // NULL foreign key has no parent.
  std::optional<std::string> projectId;
  std::string kind;
  std::string model;
  std::string prompt;
  std::optional<std::string> outputText;
  std::optional<std::string> outputPath;
  int64_t inputTokens = 0;
  int64_t outputTokens = 0;
  double costUsd = 0.0;
  std::optional<std::string> cacheKey;
  bool favorite = false;
  DateTime createdAt;
  bool operator==(const GenerationRow&) const = default;
};

struct ExportRow {
  std::string id;
  std::string reelId;
  std::string preset;
  std::optional<std::string> localPath;
  std::optional<std::string> driveFileId;
  std::optional<std::string> driveLink;
  // Unlike the status of a reel or a schedule, this one has neither an initializer nor a column
  // default, so whoever creates the row must set it.
  std::string status;
  DateTime createdAt;
  bool operator==(const ExportRow&) const = default;
};

struct ScheduleRow {
  std::string id;
  std::string reelId;
  std::string platform;
  DateTime scheduledAt;
  std::string timeZone;
  // 15 and "scheduled" repeat the column defaults in schedulesTable and have to change with them.
  int64_t remindBeforeMinutes = 15;
  std::string status = "scheduled";
  // The only optional date-time in these records. The conversions unwrap the optional first and
  // then treat it like the others: seconds in the table, milliseconds in JSON.
  std::optional<DateTime> snoozedUntil;
  std::string note;
  DateTime createdAt;
  bool operator==(const ScheduleRow&) const = default;
};

// A forward declaration is enough because only references are passed here. Code that calls
// columns() must include core/db/table_descriptor.h.
class TableDescriptor;

// Per record: its name, its companion's name, its table and its fields as
// member pointers in column order.
template <class Row>
struct RecordInfo;

// #Row makes the type name the printed name, so renaming a struct changes its text form and its
// error messages. The variadic tail takes the member pointers, however many there are. The macro
// also declares the table function, which schema.cc defines, and ends without a semicolon, so each
// use adds its own.
#define TANDREL_RECORD_INFO(Row, Companion, tableFn, ...)                   \
  const TableDescriptor& tableFn();                                         \
  template <>                                                               \
  struct RecordInfo<Row> {                                                  \
    static constexpr const char* kName = #Row;                              \
    static constexpr const char* kCompanionName = #Companion;               \
    static const TableDescriptor& table() { return tableFn(); }             \
    static constexpr auto fields() { return std::make_tuple(__VA_ARGS__); } \
  }

// Each use must come after the struct, since &SettingRow::key needs the complete type.
TANDREL_RECORD_INFO(SettingRow, SettingsCompanion, settingsTable, &SettingRow::key,
                    &SettingRow::value);
TANDREL_RECORD_INFO(Project, ProjectsCompanion, projectsTable, &Project::id, &Project::name,
                    &Project::rootPath, &Project::storageTarget, &Project::createdAt,
                    &Project::updatedAt);
// Counting from 0, width is at position 8 both here and in mediaAssetsTable. Positions 15 to 19
// are five optional paths of one type, where the compiler cannot notice a swap.
TANDREL_RECORD_INFO(MediaAsset, MediaAssetsCompanion, mediaAssetsTable, &MediaAsset::id,
                    &MediaAsset::projectId, &MediaAsset::sourceType, &MediaAsset::sourceRef,
                    &MediaAsset::title, &MediaAsset::localPath, &MediaAsset::linked,
                    &MediaAsset::durationMs, &MediaAsset::width, &MediaAsset::height,
                    &MediaAsset::fps, &MediaAsset::videoCodec, &MediaAsset::audioCodec,
                    &MediaAsset::hasAudio, &MediaAsset::sizeBytes, &MediaAsset::thumbnailPath,
                    &MediaAsset::waveformPath, &MediaAsset::stripPath, &MediaAsset::proxyPath,
                    &MediaAsset::subtitlePath, &MediaAsset::createdAt);
TANDREL_RECORD_INFO(TranscriptRow, TranscriptsCompanion, transcriptsTable, &TranscriptRow::assetId,
                    &TranscriptRow::source, &TranscriptRow::language, &TranscriptRow::data,
                    &TranscriptRow::updatedAt);
TANDREL_RECORD_INFO(ReelRow, ReelsCompanion, reelsTable, &ReelRow::id, &ReelRow::projectId,
                    &ReelRow::title, &ReelRow::aspectRatio, &ReelRow::reframe, &ReelRow::facePan,
                    &ReelRow::kind, &ReelRow::status, &ReelRow::lastRenderPath,
                    &ReelRow::composition, &ReelRow::postTitle, &ReelRow::postCaption,
                    &ReelRow::hashtags, &ReelRow::createdAt, &ReelRow::updatedAt);
// position, startMs and endMs sit at 4, 5 and 6, matching position, start_ms and end_ms in the
// table.
TANDREL_RECORD_INFO(ReelSegmentRow, ReelSegmentsCompanion, reelSegmentsTable, &ReelSegmentRow::id,
                    &ReelSegmentRow::reelId, &ReelSegmentRow::assetId, &ReelSegmentRow::type,
                    &ReelSegmentRow::position, &ReelSegmentRow::startMs, &ReelSegmentRow::endMs,
                    &ReelSegmentRow::label, &ReelSegmentRow::cropX, &ReelSegmentRow::cropY,
                    &ReelSegmentRow::manualCrop);
TANDREL_RECORD_INFO(TemplateRow, TemplatesCompanion, templatesTable, &TemplateRow::id,
                    &TemplateRow::name, &TemplateRow::data, &TemplateRow::createdAt);
TANDREL_RECORD_INFO(AudioLibraryRow, AudioLibraryCompanion, audioLibraryTable, &AudioLibraryRow::id,
                    &AudioLibraryRow::title, &AudioLibraryRow::path, &AudioLibraryRow::kind,
                    &AudioLibraryRow::tags, &AudioLibraryRow::license, &AudioLibraryRow::durationMs,
                    &AudioLibraryRow::cacheKey, &AudioLibraryRow::aiGenerated,
                    &AudioLibraryRow::createdAt);
TANDREL_RECORD_INFO(GenerationRow, GenerationsCompanion, generationsTable, &GenerationRow::id,
                    &GenerationRow::projectId, &GenerationRow::kind, &GenerationRow::model,
                    &GenerationRow::prompt, &GenerationRow::outputText, &GenerationRow::outputPath,
                    &GenerationRow::inputTokens, &GenerationRow::outputTokens,
                    &GenerationRow::costUsd, &GenerationRow::cacheKey, &GenerationRow::favorite,
                    &GenerationRow::createdAt);
TANDREL_RECORD_INFO(ExportRow, ExportsCompanion, exportsTable, &ExportRow::id, &ExportRow::reelId,
                    &ExportRow::preset, &ExportRow::localPath, &ExportRow::driveFileId,
                    &ExportRow::driveLink, &ExportRow::status, &ExportRow::createdAt);
TANDREL_RECORD_INFO(ScheduleRow, SchedulesCompanion, schedulesTable, &ScheduleRow::id,
                    &ScheduleRow::reelId, &ScheduleRow::platform, &ScheduleRow::scheduledAt,
                    &ScheduleRow::timeZone, &ScheduleRow::remindBeforeMinutes, &ScheduleRow::status,
                    &ScheduleRow::snoozedUntil, &ScheduleRow::note, &ScheduleRow::createdAt);

#undef TANDREL_RECORD_INFO

// RecordInfo has no general definition, so looking up kName fails for other types and the concept
// is simply false. The record templates, including std::hash, thus stay out of overload resolution
// for unrelated types.
template <class Row>
concept RowRecord = requires {
  RecordInfo<Row>::kName;
};

}  // namespace tandrel
