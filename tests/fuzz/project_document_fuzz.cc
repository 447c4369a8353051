#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "core/app_failure.h"
#include "core/db/app_database.h"
#include "core/db/schema.h"
#include "core/project_document.h"
#include "fuzz_support.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;

const fs::path& fuzzRoot() {
  static const fs::path root =
      fs::temp_directory_path() / ("project-document-fuzz-" + std::to_string(getpid())) / "Trip";
  return root;
}

// One database for the whole run, emptied after every input so that inputs
// do not depend on each other; its folder goes when the program ends.
struct FuzzDatabase {
  std::shared_ptr<AppDatabase> db;
  FuzzDatabase() {
    fs::create_directories(fuzzRoot());
    db = AppDatabase::open(fuzzRoot().parent_path() / "fuzz.sqlite");
  }
  ~FuzzDatabase() {
    db.reset();
    std::error_code ignored;
    fs::remove_all(fuzzRoot().parent_path(), ignored);
  }
};

const std::shared_ptr<AppDatabase>& fuzzDatabase() {
  static const FuzzDatabase database;
  return database.db;
}

bool plainName(const std::string& id) {
  return !id.empty() && id.find_first_not_of(
                            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                            "0123456789-_") == std::string::npos;
}

bool strictlyInside(const std::string& path, const fs::path& root) {
  const auto relative = fs::path(path).lexically_normal().lexically_relative(root);
  return !relative.empty() && relative != "." && *relative.begin() != "..";
}

// What an applied document may leave in the database: copies strictly
// inside the project folder, no derived paths, subtitles inside the folder,
// and plain ids only.
void checkStoredRows(AppDatabase& db) {
  const auto assets = db.run([](DbSession& s) { return s.selectRows<MediaAsset>(); });
  for (const auto& asset : assets) {
    fuzz::require(plainName(asset.id) && plainName(asset.projectId), "plain ids");
    fuzz::require(asset.linked || strictlyInside(asset.localPath, fuzzRoot()),
                  "a copy lies inside the project folder");
    fuzz::require(
        !asset.thumbnailPath && !asset.waveformPath && !asset.stripPath && !asset.proxyPath,
        "no derived paths");
    fuzz::require(!asset.subtitlePath || strictlyInside(*asset.subtitlePath, fuzzRoot()),
                  "a subtitle lies inside the project folder");
  }
  const auto segments = db.run([](DbSession& s) { return s.selectRows<ReelSegmentRow>(); });
  for (const auto& segment : segments) fuzz::require(plainName(segment.id), "plain segment ids");
}

}  // namespace
}  // namespace tandrel

// Parses the input as a project document and applies it to an empty
// database. Refusals (ValidationFailure) and the JSON readers' failures
// reject the input; an applied document must leave only safe rows and must
// build again into a document that applies.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  const auto& db = fuzzDatabase();
  const auto text = fuzz::inputText(data, size);
  // Our reader accepts what the JSON library accepts, with an equal value.
  // (The library takes a NUL byte for the end of the text and ignores what
  // follows; ours refuses such text.)
  const bool hasNul = text.find('\0') != std::string_view::npos;
  std::optional<Json> ours;
  std::optional<Json> library;
  (void)fuzz::readsWithoutError([&] { ours = parseJsonDocument(text); });
  try {
    library = Json::parse(text);
  } catch (const nlohmann::json::exception&) {
  }
  fuzz::require(ours.has_value() == library.has_value() || (hasNul && !ours),
                "the reader accepts as the library does");
  if (ours) fuzz::require(*ours == *library, "the reader reads what the library reads");

  std::optional<ProjectDocument> document;
  try {
    if (!fuzz::readsWithoutError([&] { document = parseProjectDocument(text); })) return 0;
    fuzz::require(document->toJsonText() == document->map().dump(2),
                  "the document's text is the JSON library's indented text");
    applyProjectDocument(*document, db, fuzzRoot().string()).get();
  } catch (const ValidationFailure&) {
    return 0;
  }
  checkStoredRows(*db);
  const auto again = buildProjectDocument(db, document->projectId()).get();
  applyProjectDocument(parseProjectDocument(again.toJsonText()), db, fuzzRoot().string()).get();
  db->run([](DbSession& s) { s.deleteWhere(projectsTable(), "id IS NOT NULL", {}); });
  return 0;
}
