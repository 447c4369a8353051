#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/app_failure.h"
#include "core/db/app_database.h"
#include "core/db/date_time.h"
#include "core/json_fwd.h"

namespace tandrel {

// A whole project as one JSON text of its database records ("format"
// "tandrel-project"): the project, its sources, their transcripts, its reels
// and their segments. Media files are not part of it; a source's
// "localPath" is relative to the project folder when the file lies inside
// it, and the derived paths are always null. The decoded form keeps the
// top-level map; fields are checked when they are first used.
class ProjectDocument {
 public:
  explicit ProjectDocument(Json map);

  // The map as JSON, indented by two spaces per level.
  std::string toJsonText() const;

  // "project"."id", "name" and "updated_at" (a date-time text). Throw
  // JsonReadError (or std::invalid_argument for a bad date) when missing.
  std::string projectId() const;
  std::string projectName() const;
  DateTime updatedAt() const;

  // The "project" object; throws JsonReadError when it is missing.
  const Json& project() const;
  // The record arrays; an absent one reads as empty, another type throws.
  const Json& assets() const;
  const Json& transcripts() const;
  const Json& reels() const;
  const Json& segments() const;

  const Json& map() const { return *map_; }

 private:
  // Shared and never changed: copies are cheap.
  std::shared_ptr<const Json> map_;
};

// The local project is newer than the document a restore was given.
class ProjectNewerThanBackupFailure : public AppFailure {
 public:
  ProjectNewerThanBackupFailure(DateTime local, DateTime backup);
  std::string_view typeName() const override { return "ProjectNewerThanBackupFailure"; }
};

// The document of one project, read in one database job. Fails when the
// project does not exist.
DbCall<ProjectDocument> buildProjectDocument(std::shared_ptr<AppDatabase> db,
                                             std::string projectId);

// Decodes the text. Text that is not JSON throws JsonReadError, a top level
// that is not an object JsonReadError too, and a "format" other than
// "tandrel-project" a ValidationFailure with the not-a-backup text. Nothing
// else is examined.
ProjectDocument parseProjectDocument(std::string_view text);

// Writes the document's rows under `rootFolder` in one transaction: every
// row is inserted or updated by its id; local rows the document lacks stay.
// The document is outside input: it is checked in full first, and a
// document that does not fit (see the .cc) throws ValidationFailure with the
// not-a-backup text and changes nothing.
DbCall<void> applyProjectDocument(const ProjectDocument& document, std::shared_ptr<AppDatabase> db,
                                  std::string rootFolder);

// Restores a project from its document: refuses with
// ProjectNewerThanBackupFailure when the local project of that id was
// changed later than the document (unless force); chooses the root folder
// (the local project's, else the work folder's folder named after the
// project), creates its sub-folders and applies the document. Blocks (files
// and database): call it from a worker.
const ProjectDocument& restoreProjectDocument(const ProjectDocument& document,
                                              const std::shared_ptr<AppDatabase>& db,
                                              const std::string& workFolder, bool force = false);

}  // namespace tandrel
