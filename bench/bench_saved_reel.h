#pragma once

// The long reel of the editor's benchmarks as rows of a database file.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench_project_rows.h"
#include "core/db/app_database.h"
#include "core/db/db_session.h"
#include "core/main_loop.h"
#include "core/reel_repository.h"
#include "core/uuid.h"
#include "long_reel.h"
#include "timeline/editor_snapshot.h"
#include "timeline/reel_records.h"
#include "timeline/repository_reel_store.h"

namespace tandrel {

// Reel "r" of project "p": 200 segments of 900 ms, the n-th from the
// source and start sourceAt(n) gives.
template <class SourceAt>
Reel longReelRow(SourceAt sourceAt) {
  Reel reel;
  reel.id = "r";
  reel.projectId = "p";
  reel.title = "Reel";
  std::vector<ReelSegment> segments;
  for (int i = 0; i < 200; ++i) {
    const auto [assetId, startMs] = sourceAt(i);
    segments.push_back(ReelSegment{.id = "segment-" + std::to_string(i),
                                   .assetId = assetId,
                                   .startMs = startMs,
                                   .endMs = startMs + 900});
  }
  return reel.withSegments(std::move(segments));
}

// A database file holding the reel's project, its source and its row, and
// the reel's snapshot.
struct SavedReel {
  std::filesystem::path dir;
  std::shared_ptr<AppDatabase> db;
  std::shared_ptr<RepositoryReelStore> store;
  SnapshotPtr snapshot;

  SavedReel() {
    dir = std::filesystem::temp_directory_path() / ("bench-editor-" + newUuidV4());
    std::filesystem::create_directories(dir);
    db = AppDatabase::open(dir / "tandrel.sqlite");
    db->run([](DbSession& s) {
      const DateTime now = DateTime::now();
      insertBenchProjectWithSource(s, now);
      s.insert(reelsInsert("r", "p", "Reel", "portrait9x16", "center", now, now));
    });
    store = std::make_shared<RepositoryReelStore>(std::make_shared<ReelRepository>(db));
    const Reel reel = longReelRow([](int i) { return std::pair{std::string("a"), i * 1000}; });
    snapshot = std::make_shared<const EditorSnapshot>(EditorSnapshot{reel, longReel()});
  }
  ~SavedReel() {
    store.reset();
    db.reset();
    std::filesystem::remove_all(dir);
  }

  // Runs the main loop until the save answered; false on a failed save.
  static bool waitForAnswer(const std::shared_ptr<std::optional<Result<void>>>& answer) {
    if (!runMainLoopUntil([&] { return answer->has_value(); }, 20000)) return false;
    return (*answer)->ok();
  }
};

}  // namespace tandrel
