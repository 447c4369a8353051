/*
 * Converts a project between its database rows and one JSON document. Going out,
 * buildProjectDocument reads the rows in one transaction and makes paths inside the project folder
 * relative. Coming in, rowsOf turns the JSON into DocumentRows and checks ids, references and
 * paths, refuseForeignRows compares them with the database, and writeRows stores them in one
 * transaction. restoreProjectDocument puts the age check and the choice of root folder in front of
 * these steps and makes the folders between checking and writing.
 */
#include "core/project_document.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <vector>

#include "core/db/companion.h"
#include "core/db/db_session.h"
#include "core/db/record_forms.h"
#include "core/db/schema.h"
#include "core/file_names.h"
#include "core/json_parse.h"
#include "core/json_read.h"
#include "core/json_write.h"
#include "core/project_folder_rules.h"
#include "core/project_folders.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFormat = "tandrel-project";

// The date-time text of the "project" object: local time, "T" between date
// and time, milliseconds, and microseconds when they are not zero.
std::string documentDateText(DateTime value) {
  value.isUtc = false;
  std::string text = value.toText();
  // Index 10 is the character after the ten of YYYY-MM-DD, so the date must have a four-digit
  // year.
  text[10] = 'T';
  return text;
}

// A path without "." and ".." steps and without a trailing separator.
fs::path normalPath(const fs::path& path) {
  auto normal = path.lexically_normal();
  // "/w/Trip/" has an empty last step after normalising, and parent_path turns it into "/w/Trip".
  // A bare "/" has no relative part and is kept as it is.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

// True when the (already normal) relative path names something below its
// base: not empty, not the base itself, and no leading "..".
bool staysBelow(const fs::path& relative) {
  // Looking at the first step is enough because normalising moves any ".." that is left to the
  // front: "a/../../b" becomes "../b".
  return !relative.empty() && relative != "." && *relative.begin() != "..";
}

// The path of `path` relative to `root` when it lies strictly inside it,
// compared step by step ("/w/Trip (2)/a" is not inside "/w/Trip").
std::optional<fs::path> relativeInside(const fs::path& path, const fs::path& root) {
  // Works on the text of the paths alone: links are not resolved and nothing has to exist. Under
  // "/w/Trip", "/w/Trip/x/a.mp4" gives "x/a.mp4", while "/w/Trip" itself gives "." and
  // "/w/Other/a" gives "../Other/a", both rejected.
  if (!path.is_absolute() || !root.is_absolute()) return std::nullopt;
  auto relative = normalPath(path).lexically_relative(normalPath(root));
  if (!staysBelow(relative)) return std::nullopt;
  return relative;
}

// Ids become file names ("<id>_proxy.mp4", "<id>.ass"): every id this
// program writes is a UUID, so anything but letters, digits, "-" and "_" is
// refused.
bool plainId(std::string_view id) {
  // Needed on its own, since the loop below would accept an empty id.
  if (id.empty()) return false;
  for (const char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

[[noreturn]] void refuse(std::string details) {
  throw ValidationFailure(currentTexts().notABackupFile(), std::move(details));
}

// The rows of a document, checked and ready to write under one root folder.
struct DocumentRows {
  Project project;
  std::vector<MediaAsset> assets;
  std::vector<TranscriptRow> transcripts;
  std::vector<ReelRow> reels;
  std::vector<ReelSegmentRow> segments;
};

// One unreadable item refuses the whole document; `what` only names the kind of record in the
// details of the refusal.
template <RowRecord Row>
std::vector<Row> recordsOf(const Json& array, std::string_view what) {
  std::vector<Row> rows;
  rows.reserve(array.size());
  for (const auto& item : array) {
    try {
      rows.push_back(fromJson<Row>(item));
    } catch (const std::exception& error) {
      refuse(std::string(what) + ": " + error.what());
    }
  }
  return rows;
}

// Leaves rootPath unset for rowsOf to fill in, because the folder is chosen by the restoring side.
// A missing key and a malformed date arrive as different exception types, and both must end as a
// refusal.
Project projectOf(const ProjectDocument& document) {
  Project project;
  try {
    const Json& object = document.project();
    project.id = requireKey<std::string>(object, "id");
    project.name = requireKey<std::string>(object, "name");
    project.storageTarget = readOr<std::string>(object, "storage_target", "local");
    project.createdAt = DateTime::parseIso8601(requireKey<std::string>(object, "created_at"));
    project.updatedAt = DateTime::parseIso8601(requireKey<std::string>(object, "updated_at"));
  } catch (const JsonReadError& error) {
    refuse(std::string("project: ") + error.what());
  } catch (const std::invalid_argument& error) {
    refuse(std::string("project: ") + error.what());
  }
  if (!plainId(project.id)) refuse("project id " + project.id);
  return project;
}

// The source's file under the new root. A copy must lie inside the project
// folder (its file is deleted with the source); a linked file is the user's
// and is only ever read, so it may lie anywhere.
std::string restoredLocalPath(const MediaAsset& asset, const fs::path& root) {
  const fs::path path(asset.localPath);
  // buildProjectDocument also shortens the path of a linked file that lies inside the project
  // folder, so a relative one is joined to the root again.
  if (asset.linked) return path.is_absolute() ? asset.localPath : (root / path).string();
  const auto normal = normalPath(path);
  // A copy's path must be relative even if an absolute one would point into this root.
  // "x/../a.mp4" passes as "a.mp4", while "x/../../a.mp4" becomes "../a.mp4" and is refused.
  if (path.has_root_path() || !staysBelow(normal)) {
    refuse("source " + asset.id + ": copied file outside the project folder: " + asset.localPath);
  }
  const ProjectFolders folders(root);
  // The path of a sub-folder itself lies below the root and so passes the check above, but it
  // names a folder, not one source's file.
  for (const auto& folder :
       {folders.source(), folders.cache(), folders.transcript(), folders.renders()}) {
    if (root / normal == folder) {
      refuse("source " + asset.id + ": copied file is a project folder: " + asset.localPath);
    }
  }
  return (root / normal).string();
}

// Needs no database, so it can run before any job is started. Sources and reels are checked first
// because the ids collected from them decide whether the transcripts and segments refer to
// something in this document.
DocumentRows rowsOf(const ProjectDocument& document, const fs::path& root) {
  DocumentRows rows;
  rows.project = projectOf(document);
  rows.project.rootPath = root.string();
  const auto& projectId = rows.project.id;
  try {
    rows.assets = recordsOf<MediaAsset>(document.assets(), "source");
    rows.transcripts = recordsOf<TranscriptRow>(document.transcripts(), "transcript");
    rows.reels = recordsOf<ReelRow>(document.reels(), "reel");
    rows.segments = recordsOf<ReelSegmentRow>(document.segments(), "segment");
  } catch (const JsonReadError& error) {
    // recordsOf has already turned unreadable items into refusals; this catches the accessors' own
    // error, as when "reels" is not an array.
    refuse(error.what());
  }

  std::set<std::string> assetIds;
  for (auto& asset : rows.assets) {
    if (!plainId(asset.id)) refuse("source id " + asset.id);
    if (asset.projectId != projectId) refuse("source " + asset.id + " of another project");
    asset.localPath = restoredLocalPath(asset, root);
    // The files behind these paths do not travel with a document, so the paths are dropped even
    // when its text carries some.
    asset.thumbnailPath.reset();
    asset.waveformPath.reset();
    asset.stripPath.reset();
    asset.proxyPath.reset();
    // Unlike localPath, this path is written to the document as stored, so it survives only when
    // it is absolute and inside the new root: "/old/Trip/a.ass" is dropped when restoring into
    // "/new/Trip".
    if (asset.subtitlePath && !relativeInside(*asset.subtitlePath, root))
      asset.subtitlePath.reset();
    assetIds.insert(asset.id);
  }
  for (const auto& transcript : rows.transcripts) {
    // Membership also proves that the id is plain, since each id in the set has passed plainId.
    if (!assetIds.contains(transcript.assetId)) {
      refuse("transcript of an unknown source " + transcript.assetId);
    }
  }
  std::set<std::string> reelIds;
  for (const auto& reel : rows.reels) {
    if (!plainId(reel.id)) refuse("reel id " + reel.id);
    if (reel.projectId != projectId) refuse("reel " + reel.id + " of another project");
    reelIds.insert(reel.id);
  }
  for (const auto& segment : rows.segments) {
    if (!plainId(segment.id)) refuse("segment id " + segment.id);
    if (!reelIds.contains(segment.reelId) || !assetIds.contains(segment.assetId)) {
      refuse("segment " + segment.id + " of an unknown reel or source");
    }
  }
  return rows;
}

// An id held by a row of another project: upserting it would move that row
// into this project.
void refuseForeignRows(DbSession& s, const DocumentRows& rows) {
  const auto& projectId = rows.project.id;
  // An id found nowhere is free to insert, and one held by this same project will be updated; only
  // a row with a different project_id counts as owned elsewhere.
  const auto ownedElsewhere = [&](std::string_view sql, const std::string& id) {
    const auto found = s.select(sql, {id});
    return !found.empty() && found.front()["project_id"] != SqlValue(projectId);
  };
  for (const auto& asset : rows.assets) {
    if (ownedElsewhere("SELECT project_id FROM media_assets WHERE id = ?", asset.id)) {
      refuse("source " + asset.id + " belongs to another project");
    }
  }
  for (const auto& reel : rows.reels) {
    if (ownedElsewhere("SELECT project_id FROM reels WHERE id = ?", reel.id)) {
      refuse("reel " + reel.id + " belongs to another project");
    }
  }
  for (const auto& segment : rows.segments) {
    // A segment is traced to its project through the reel it currently belongs to in the database,
    // not the reel named in the document.
    if (ownedElsewhere("SELECT r.project_id AS project_id FROM reel_segments s JOIN reels r ON "
                       "r.id = s.reel_id "
                       "WHERE s.id = ?",
                       segment.id)) {
      refuse("segment " + segment.id + " belongs to another project");
    }
  }
}

// Every column of the row present, absent values as NULL: the document's
// row replaces the local one, also where it has no value.
template <RowRecord Row>
Companion<Row> everyColumn(const Row& row) {
  Companion<Row> values;
  // fields() yields a tuple of member pointers; apply unpacks it and the fold calls set once per
  // member, so a column added there is written without a change here.
  std::apply([&](auto... members) { (values.set(members, row.*members), ...); },
             RecordInfo<Row>::fields());
  return values;
}

void writeRows(DbSession& s, const DocumentRows& rows) {
  // The ownership check shares the transaction with the writes, so a refusal leaves no row
  // changed. Rows go in after those they refer to: the project first, sources before transcripts,
  // and both sources and reels before segments.
  s.transaction([&] {
    refuseForeignRows(s, rows);
    s.upsert(everyColumn(rows.project));
    for (const auto& row : rows.assets) s.upsert(everyColumn(row));
    for (const auto& row : rows.transcripts) s.upsert(everyColumn(row));
    for (const auto& row : rows.reels) s.upsert(everyColumn(row));
    for (const auto& row : rows.segments) s.upsert(everyColumn(row));
  });
}

template <RowRecord Row>
Json recordArray(const std::vector<Row>& rows) {
  Json array = Json::array();
  array.get_ref<Json::array_t&>().reserve(rows.size());
  for (const auto& row : rows) array.push_back(toJson(row));
  return array;
}

// The folder a restore creates for a project that does not exist here: the
// work folder's folder named after the project when nothing is there or it
// is an empty folder, else " (2)", " (3)", ... A folder holding anything (the
// user's own files, a link) is never taken over, and neither is the root of
// another project (deleting either project's folder or cache would then take
// the other's files).
fs::path restoreRoot(const fs::path& workFolder, const std::string& name,
                     const std::vector<Project>& others) {
  // Both sides of the comparison go through normalPath, so a stored "/w/Trip/" still claims
  // "/w/Trip".
  std::set<fs::path> otherRoots;
  for (const auto& project : others) otherRoots.insert(normalPath(project.rootPath));
  const auto claimed = [&](const fs::path& path) { return otherRoots.contains(normalPath(path)); };
  // The name comes from the document, so it is sanitized before it is used as a folder name.
  return freeOrEmptyProjectFolder(workFolder, sanitizeFileName(name), claimed);
}

}  // namespace

ProjectDocument::ProjectDocument(Json map) : map_(std::make_shared<const Json>(std::move(map))) {}

std::string ProjectDocument::toJsonText() const { return indentedJsonText(*map_); }

// The reference points into the shared map and stays valid as long as some copy of this document
// exists.
const Json& ProjectDocument::project() const {
  const Json* object = objectOrNull(*map_, "project");
  if (!object) throw JsonReadError("missing required key \"project\"");
  return *object;
}

std::string ProjectDocument::projectId() const { return requireKey<std::string>(project(), "id"); }

std::string ProjectDocument::projectName() const {
  return requireKey<std::string>(project(), "name");
}

DateTime ProjectDocument::updatedAt() const {
  return DateTime::parseIso8601(requireKey<std::string>(project(), "updated_at"));
}

const Json& ProjectDocument::assets() const { return arrayOrEmpty(*map_, "assets"); }
const Json& ProjectDocument::transcripts() const { return arrayOrEmpty(*map_, "transcripts"); }
const Json& ProjectDocument::reels() const { return arrayOrEmpty(*map_, "reels"); }
const Json& ProjectDocument::segments() const { return arrayOrEmpty(*map_, "segments"); }

// The message has to be ready before the base class is constructed, hence the lambda. Both copies
// get the same flag so that the two times are written alike.
ProjectNewerThanBackupFailure::ProjectNewerThanBackupFailure(DateTime local, DateTime backup)
    : AppFailure([&] {
        local.isUtc = false;
        backup.isUtc = false;
        return "Project lokal lebih baru (" + local.toText() + ") daripada backup (" +
               backup.toText() + ").";
      }()) {}

// The returned call owns the id and the database pointer, so it does not depend on the caller's
// arguments. A single transaction keeps the reads consistent with each other.
DbCall<ProjectDocument> buildProjectDocument(std::shared_ptr<AppDatabase> db,
                                             std::string projectId) {
  return {std::move(db), [id = std::move(projectId)](DbSession& s) {
            return s.transaction([&] {
              const auto project = s.firstRowOrNull<Project>("id = ?", {id});
              if (!project) throw std::runtime_error("no project with the id " + id);
              auto assets = s.selectRows<MediaAsset>("project_id = ?", {id});
              std::vector<TranscriptRow> transcripts;
              if (!assets.empty()) {
                transcripts = s.selectRows<TranscriptRow>(
                    "asset_id IN (SELECT id FROM media_assets WHERE project_id = ?)", {id});
              }
              const auto reels = s.selectRows<ReelRow>("project_id = ?", {id});
              std::vector<ReelSegmentRow> segments;
              if (!reels.empty()) {
                segments = s.selectRows<ReelSegmentRow>(
                    "reel_id IN (SELECT id FROM reels WHERE project_id = ?)", {id});
              }

              const fs::path root(project->rootPath);
              for (auto& asset : assets) {
                // Only files inside the project folder get a relative path; a linked file
                // elsewhere keeps its absolute one. restoredLocalPath is the reverse step, and
                // these changes touch the loaded rows, not the database.
                if (const auto relative = relativeInside(asset.localPath, root)) {
                  asset.localPath = relative->string();
                }
                asset.thumbnailPath.reset();
                asset.waveformPath.reset();
                asset.stripPath.reset();
                asset.proxyPath.reset();
              }
              Json projectObject = reservedObject(5);
              projectObject["id"] = project->id;
              projectObject["name"] = project->name;
              projectObject["storage_target"] = project->storageTarget;
              projectObject["created_at"] = documentDateText(project->createdAt);
              projectObject["updated_at"] = documentDateText(project->updatedAt);

              Json map = reservedObject(7);
              map["format"] = kFormat;
              map["v"] = 1;
              map["project"] = std::move(projectObject);
              map["assets"] = recordArray(assets);
              map["transcripts"] = recordArray(transcripts);
              map["reels"] = recordArray(reels);
              map["segments"] = recordArray(segments);
              return ProjectDocument(std::move(map));
            });
          }};
}

ProjectDocument parseProjectDocument(std::string_view text) {
  Json map = parseJsonDocument(text);
  requireObject(map, "project document");
  const auto format = map.find("format");
  // The type is tested before get_ref, which throws when the value is not a string.
  if (format == map.end() || !format->is_string() ||
      format->get_ref<const std::string&>() != kFormat) {
    throw ValidationFailure(currentTexts().notABackupFile());
  }
  return ProjectDocument(std::move(map));
}

// The job keeps its own document, which shares the map, and its own root, so it may run after the
// arguments are gone. rowsOf finishes before writeRows opens the transaction.
DbCall<void> applyProjectDocument(const ProjectDocument& document, std::shared_ptr<AppDatabase> db,
                                  std::string rootFolder) {
  return {std::move(db), [document, root = std::move(rootFolder)](DbSession& s) {
            writeRows(s, rowsOf(document, root));
          }};
}

// Returns the very document passed in, not a copy, so the result must not be used after the
// argument is gone.
const ProjectDocument& restoreProjectDocument(const ProjectDocument& document,
                                              const std::shared_ptr<AppDatabase>& db,
                                              const std::string& workFolder, bool force) {
  std::string id;
  std::string name;
  DateTime backupTime;
  // Read up front so that a missing key or bad date is refused before the database is asked
  // anything.
  try {
    id = document.projectId();
    name = document.projectName();
    backupTime = document.updatedAt();
  } catch (const std::exception& error) {
    refuse(std::string("project: ") + error.what());
  }
  const auto [local, others] = db->run([&id](DbSession& s) {
    return std::pair(s.firstRowOrNull<Project>("id = ?", {id}),
                     s.selectRows<Project>("id != ?", {id}));
  });
  // Compares instants, whatever the isUtc flags say. A local change five seconds after the backup
  // is refused without force; equal times are restored.
  if (local && !force && local->updatedAt.sinceEpoch > backupTime.sinceEpoch) {
    throw ProjectNewerThanBackupFailure(local->updatedAt, backupTime);
  }
  const fs::path root = local ? fs::path(local->rootPath) : restoreRoot(workFolder, name, others);
  // Checked before any folder is made, so a refused document leaves no trace.
  const auto rows = rowsOf(document, root);
  // Run here so that a conflict is found before ensure creates folders. writeRows repeats the
  // check inside its transaction, because other database work may come between the two jobs.
  db->run([&rows](DbSession& s) { refuseForeignRows(s, rows); });
  ProjectFolders(root).ensure();
  db->run([&rows](DbSession& s) { writeRows(s, rows); });
  return document;
}

}  // namespace tandrel
