#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/app_database.h"
#include "core/reel_summary.h"

namespace tandrel {

// The composition as the reel repository stores and returns it: its JSON
// text ("" stands for the default composition).
using StoredComposition = std::string;

// One main-sequence segment of a reel as saveReel writes it.
struct ReelSegmentValues {
  std::string id;
  std::string assetId;
  std::string type;  // "hook" or "clip"
  int64_t startMs = 0;
  int64_t endMs = 0;
  std::string label;
  double cropX = 0.5;
  double cropY = 0.5;
  bool manualCrop = false;
};

// The fields of a reel that saveReel writes, segments in sequence order.
struct ReelToSave {
  std::string id;
  std::string title;
  ReelAspect aspectRatio = ReelAspect::portrait9x16;
  std::string reframe;  // name of the reframe mode
  bool facePan = false;
  std::vector<ReelSegmentValues> segments;
};

// What one saveReel writes: the reel's fields and segments, and the
// composition when one is given.
struct ReelWrite {
  ReelToSave reel;
  std::optional<StoredComposition> composition;
};

// The values of a new reels row; every other column takes its default.
struct NewReelRow {
  std::string projectId;
  std::string title;
  ReelKind kind = ReelKind::reel;
  ReelAspect aspect = ReelAspect::portrait9x16;
  std::string reframe;  // name of the reframe mode
};

// A reel's row with its segment rows by ascending position.
struct StoredReel {
  ReelRow row;
  std::vector<ReelSegmentRow> segments;
};

// The row of reel_segments for the segment at `index` of a reel.
ReelSegmentRow segmentRowOf(const std::string& reelId, int64_t index,
                            const ReelSegmentValues& segment);

// Reels with their segments and compositions.
class ReelRepository {
 public:
  using Clock = std::function<DateTime()>;
  explicit ReelRepository(std::shared_ptr<AppDatabase> db, Clock clock = DateTime::now)
      : db_(std::move(db)), clock_(std::move(clock)) {}

  DbCall<std::optional<ReelRow>> loadReelRow(std::string reelId) const;
  // Inserts a reel under a new id, created and updated now; the row as stored.
  DbCall<ReelRow> insertReel(NewReelRow values) const;
  // The reel's row and segment rows (two selects, no transaction); none when
  // no row has the id.
  DbCall<std::optional<StoredReel>> loadStoredReel(std::string reelId) const;
  // Status "rendered" and the render's path; `updated_at` keeps its value.
  // The rows changed.
  DbCall<int64_t> markRendered(std::string reelId, std::string outputPath) const;
  // The stored composition; "" for an unknown reel or none stored. Fails when
  // the stored text is not JSON.
  DbCall<StoredComposition> loadComposition(std::string reelId) const;
  // The texts for posting the reel: caption, hashtags and, only when given,
  // the title. `updated_at` and `status` keep their values. The rows changed.
  DbCall<int64_t> savePostText(std::string reelId, std::string caption, std::string hashtags,
                               std::optional<std::string> title = std::nullopt) const;
  // Writes the composition, status "draft" and the time; the rows changed.
  DbCall<int64_t> saveComposition(std::string reelId, StoredComposition composition) const;
  // In one transaction: the reel's row (status "draft"), its segments
  // replaced, and the composition when one is given.
  DbCall<void> saveReel(ReelToSave reel,
                        std::optional<StoredComposition> composition = std::nullopt) const;
  // The same write of values `make` produces on the database's worker, just
  // before the transaction: a caller's encoding stays off its own thread,
  // and writes asked one after the other still land in that order.
  DbCall<void> saveReelMadeBy(std::function<ReelWrite()> make) const;
  // Deletes the reel's row; its segments, exports and schedules go with it
  // (foreign keys cascade).
  DbCall<void> deleteReel(std::string reelId) const;
  // The project's reels, most recently updated first, with segment counts and
  // lengths.
  std::shared_ptr<QueryStream<std::vector<ReelSummary>>> watchReelSummaries(
      std::string projectId) const;
  // Every row of reels in the table's own order, again after each change.
  std::shared_ptr<QueryStream<std::vector<ReelRow>>> watchAllReels() const;

 private:
  std::shared_ptr<AppDatabase> db_;
  Clock clock_;
};

}  // namespace tandrel
