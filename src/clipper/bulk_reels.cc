/*
 * Turns typed rows of titles and clip texts into reels in two stages: validation builds a plan
 * without touching the repository, and creation stores the plan's entries one after another. The
 * dialog model owns the rows and the source lookups built in its constructor, and hands both to
 * the validator whenever a plan is collected. Submitting keeps the plan's errors for display and
 * gives the plan out when it has entries and no errors. Errors are keyed by row index, so whatever
 * shifts the rows must also drop the errors.
 */
#include "clipper/bulk_reels.h"

#include "clipper/quick_clip_text.h"
#include "core/app_failure.h"
#include "core/reel_repository.h"
#include "core/trim_white_space.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/reel.h"
#include "timeline/reel_check.h"
#include "timeline/reel_records.h"

namespace tandrel {

BulkReelPlan validateBulkReelEntries(const std::vector<BulkReelInput>& inputs,
                                     const DefaultReelName& defaultName,
                                     const std::string& defaultAssetId,
                                     const std::map<std::string, int64_t>& durations,
                                     int existingReelCount,
                                     const std::vector<std::string>& sourceAssetIds) {
  const AppLocalizations& texts = currentTexts();
  BulkReelPlan plan;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string title = trimWhiteSpace(inputs[i].title);
    // A row of nothing but white space leaves neither an entry nor an error, so a plan made of
    // such rows alone has no entries and isValid() is false.
    if (title.empty() && trimWhiteSpace(inputs[i].text).empty()) continue;

    std::vector<std::string> errors;
    const QuickClipParse parse = parseQuickClipText(inputs[i].text);
    for (const QuickClipError& error : parse.errors) {
      errors.push_back(texts.lineError(error.lineNumber, error.message));
    }
    // Added only without line errors, so a text that failed to parse is not also reported as
    // empty.
    if (parse.lines.empty() && parse.errors.empty()) errors.push_back(texts.reelHasNoClips());
    std::vector<ReelSegment> segments;
    if (errors.empty()) {
      try {
        segments = buildQuickClipSegments(parse, {}, false, defaultAssetId, sourceAssetIds);
      } catch (const ValidationFailure& failure) {
        errors.push_back(failure.message());
      }
    }
    // The number comes from the row index, not from the entries made so far: with 4 existing
    // reels, an untitled row at index 2 gets number 7 even if row 1 was skipped.
    const std::string reelTitle =
        title.empty() ? defaultName(existingReelCount + static_cast<int>(i) + 1) : title;
    if (errors.empty()) {
      // The checker takes a whole reel, so the segments are wrapped in a temporary one that is
      // never stored.
      Reel provisional{.kind = ReelKind::reel,
                       .title = reelTitle,
                       .aspectRatio = ReelAspect::portrait9x16,
                       .reframe = ReframeMode::center,
                       .facePan = false};
      provisional = provisional.withSegments(segments);
      for (const ReelIssue& issue :
           checkForPlatform(provisional, durations, {.target = PlatformLimit::unlimited})) {
        if (isErrorIssue(issue)) errors.push_back(issue.message);
      }
    }
    if (errors.empty()) {
      // A faulty row does not stop the loop, so a plan can hold entries and errors at once.
      plan.entries.push_back({reelTitle, std::move(segments)});
    } else {
      plan.errors[static_cast<int>(i)] = std::move(errors);
    }
  }
  return plan;
}

BulkReelDialogModel::BulkReelDialogModel(std::vector<MediaAsset> sources, int existingReelCount,
                                         DefaultReelName defaultName)
    : sources_(std::move(sources)),
      existingReelCount_(existingReelCount),
      defaultName_(std::move(defaultName)),
      rows_(2) {
  if (!sources_.empty()) defaultSource_ = sources_.front().id;
  for (const MediaAsset& source : sources_) {
    sourceIds_.push_back(source.id);
    durations_[source.id] = source.durationMs;
  }
}

void BulkReelDialogModel::setRowTitle(size_t index, std::string title) {
  if (index < rows_.size()) rows_[index].title = std::move(title);
}

void BulkReelDialogModel::setRowText(size_t index, std::string text) {
  if (index < rows_.size()) rows_[index].text = std::move(text);
}

void BulkReelDialogModel::addRow() { rows_.emplace_back(); }

void BulkReelDialogModel::removeRow(size_t index) {
  if (!canRemoveRows() || index >= rows_.size()) return;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
  // The keys are row indices: after row 1 goes, the old row 2 is row 1 and would show another
  // row's errors.
  errors_.clear();
}

void BulkReelDialogModel::setDefaultSource(const std::string& assetId) {
  for (const MediaAsset& source : sources_) {
    if (source.id == assetId) defaultSource_ = assetId;
  }
}

// Numbers rows from 1 whatever the project holds: with 4 existing reels, the first row is number 1
// here and number 5 in proposedTitle().
std::string BulkReelDialogModel::rowName(size_t index) const {
  return defaultName_(static_cast<int>(index) + 1);
}

std::string BulkReelDialogModel::proposedTitle(size_t index) const {
  return defaultName_(existingReelCount_ + static_cast<int>(index) + 1);
}

BulkReelPlan BulkReelDialogModel::collectPlan() const {
  return validateBulkReelEntries(rows_, defaultName_, defaultSource_, durations_,
                                 existingReelCount_, sourceIds_);
}

std::optional<BulkReelPlan> BulkReelDialogModel::submit() {
  BulkReelPlan plan = collectPlan();
  // Stored before the validity test, so a valid submission also clears the errors of the one
  // before.
  errors_ = plan.errors;
  if (!plan.isValid()) return std::nullopt;
  return plan;
}

std::vector<std::string> BulkReelDialogModel::rowErrors(size_t index) const {
  const auto found = errors_.find(static_cast<int>(index));
  return found == errors_.end() ? std::vector<std::string>{} : found->second;
}

// Ignores plan.errors: the good rows of a partly faulty plan would be stored. submit() withholds
// such plans.
int createBulkReels(const ReelRepository& repository, const BulkReelPlan& plan,
                    const std::string& projectId) {
  int created = 0;
  for (const BulkReelEntry& entry : plan.entries) {
    // Waits for the reel to exist before its segments are saved onto it, and for that save before
    // the next row starts.
    const Reel reel = createReel(repository, projectId, entry.title).get();
    repository.saveReel(reelToSave(reel.withSegments(entry.segments))).get();
    ++created;
  }
  return created;
}

}  // namespace tandrel
