#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "timeline/reel_segment.h"

namespace tandrel {

class ReelRepository;

// Bulk clipping: several reels of one project, each written as a title and
// a quick clip text.

// One row as typed.
struct BulkReelInput {
  std::string title;
  std::string text;
  bool operator==(const BulkReelInput&) const = default;
};

// One reel to create.
struct BulkReelEntry {
  std::string title;
  std::vector<ReelSegment> segments;  // new ids
  bool operator==(const BulkReelEntry&) const = default;
};

// The rows validated together: the reels to create in row order, and the
// error texts of each faulty row by its 0-based index.
struct BulkReelPlan {
  std::vector<BulkReelEntry> entries;
  std::map<int, std::vector<std::string>> errors;
  bool isValid() const { return errors.empty() && !entries.empty(); }
};

// The default title of the reel numbered `number` ("Reel 3").
using DefaultReelName = std::function<std::string(int number)>;

// Validates every row: a row with neither title nor text is skipped; the
// others are parsed (line errors, or the no-segments text for a text without
// lines), built from an empty list with the default source, and checked as
// a 9:16 reel without a length limit (its errors only; warnings pass).
// A row without a title is named defaultName(existingReelCount + index + 1),
// skipped rows counting in the index. `durations` maps asset ids to ms.
BulkReelPlan validateBulkReelEntries(const std::vector<BulkReelInput>& inputs,
                                     const DefaultReelName& defaultName,
                                     const std::string& defaultAssetId,
                                     const std::map<std::string, int64_t>& durations,
                                     int existingReelCount,
                                     const std::vector<std::string>& sourceAssetIds);

// What the bulk clipping dialog holds: the rows (two empty ones to begin
// with), the default source (the first source at first) and the errors of
// the last submission. Main thread.
class BulkReelDialogModel {
 public:
  // `sources`: the project's analysed sources in project order (not empty).
  BulkReelDialogModel(std::vector<MediaAsset> sources, int existingReelCount,
                      DefaultReelName defaultName);

  const std::vector<MediaAsset>& sources() const { return sources_; }
  bool multiSource() const { return sources_.size() > 1; }
  int existingReelCount() const { return existingReelCount_; }

  const std::vector<BulkReelInput>& rows() const { return rows_; }
  void setRowTitle(size_t index, std::string title);
  void setRowText(size_t index, std::string text);
  void addRow();
  // Takes the row out and clears every row's errors; the last row stays.
  void removeRow(size_t index);
  bool canRemoveRows() const { return rows_.size() > 1; }

  const std::string& defaultSource() const { return defaultSource_; }
  // Ignored for an asset that is not among the sources.
  void setDefaultSource(const std::string& assetId);

  // The row's default name ("Reel 1" for the first row) and the title a row
  // without one gets.
  std::string rowName(size_t index) const;
  std::string proposedTitle(size_t index) const;

  // The plan of the rows as they stand; the errors shown do not change.
  BulkReelPlan collectPlan() const;
  // Collects the plan and shows its errors; the plan when it is valid.
  std::optional<BulkReelPlan> submit();
  const std::map<int, std::vector<std::string>>& errors() const { return errors_; }
  // The errors of one row (empty when it has none).
  std::vector<std::string> rowErrors(size_t index) const;

 private:
  std::vector<MediaAsset> sources_;
  int existingReelCount_;
  DefaultReelName defaultName_;
  std::vector<BulkReelInput> rows_;
  std::string defaultSource_;
  std::map<int, std::vector<std::string>> errors_;
  std::vector<std::string> sourceIds_;
  std::map<std::string, int64_t> durations_;
};

// Creates the plan's reels in order: each a new reel of the project (kind
// reel, 9:16, face reframing) stored with its segments. The first failure
// is thrown; the reels stored before it stay. Blocks: run it off the main
// loop and off the database worker. Returns the number created.
int createBulkReels(const ReelRepository& repository, const BulkReelPlan& plan,
                    const std::string& projectId);

}  // namespace tandrel
