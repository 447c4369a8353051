/*
 * Drives the AI clipping page from choosing sources to acting on the proposed reels. generate()
 * asks for AI access, startRun() sends the selected transcripts to the service on a worker, and
 * finishRun() takes the outcome back on the main loop, where phase_ tells the page what to show.
 * Card actions look results up by key, and createFor() makes a reel on another worker. Workers get
 * copies and reach the model only by way of the main loop and a weak pointer; notify() stays
 * silent once the page is closed.
 */
#include "clipper/ai_clipping_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "core/app_failure.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "core/media_kind.h"
#include "core/trim_white_space.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {

int64_t suggestionTotalMs(const ReelSuggestion& suggestion) {
  int64_t total = suggestion.hook.length();
  for (const SourceRange& clip : suggestion.clips) total += clip.length();
  return total;
}

ScoreTone scoreTone(int viralScore) {
  if (viralScore >= 75) return ScoreTone::green;
  if (viralScore >= 50) return ScoreTone::orange;
  return ScoreTone::plain;
}

namespace {

std::string rangeText(const SourceRange& range) {
  return formatTimecode(range.start, false) + "\u2013" + formatTimecode(range.end, false);
}

// A title that holds a web address reads as the downloaded file's name.
std::string sourceTitle(const MediaAsset& asset) {
  const bool address = asset.title.find("http://") != std::string::npos ||
                       asset.title.find("https://") != std::string::npos;
  // Without a local file there is no name to take, so the address stays.
  if (address && !asset.localPath.empty()) return downloadedFileTitle(asset.localPath);
  return asset.title;
}

}  // namespace

std::vector<std::string> suggestionChipTexts(const ReelSuggestion& suggestion) {
  std::vector<std::string> chips{"HOOK " + rangeText(suggestion.hook)};
  for (size_t i = 0; i < suggestion.clips.size(); ++i) {
    chips.push_back(fmt::format("CLIP {} {}", i + 1, rangeText(suggestion.clips[i])));
  }
  return chips;
}

// Holds an error beside the results and the cost, so what was paid before a failure is still
// counted.
struct AiClippingModel::RunOutcome {
  std::vector<AiClippingResult> results;
  double cost = 0;
  std::exception_ptr error;
};

AiClippingModel::AiClippingModel(AiClippingMode mode, const std::optional<std::string>& sourceId,
                                 AiClippingServices services)
    : mode_(mode), services_(std::move(services)) {
  // Opened on a source: exactly that one, and the choice counts as made.
  if (sourceId) {
    selected_.insert(*sourceId);
    selectionTouched_ = true;
  }
}

void AiClippingModel::notify() const {
  if (shown_ && hooks_.changed) hooks_.changed();
}

void AiClippingModel::setSources(const std::vector<MediaAsset>& projectAssets,
                                 std::set<std::string> transcribedIds) {
  sources_.clear();
  for (const MediaAsset& asset : projectAssets) {
    if (asset.durationMs > 0) sources_.push_back(asset);
  }
  transcribed_ = std::move(transcribedIds);
  // Must follow both updates above, as it reads the sources and the transcribed ids.
  autoSelect();
  notify();
}

// Picks a source only when exactly one has a transcript; with two or more the choice is left to
// the user. Once anything is selected or a box was ticked by hand, later source updates leave the
// selection alone.
void AiClippingModel::autoSelect() {
  if (selectionTouched_ || !selected_.empty()) return;
  const MediaAsset* only = nullptr;
  int transcribedCount = 0;
  for (const MediaAsset& asset : sources_) {
    if (!isTranscribed(asset.id)) continue;
    ++transcribedCount;
    only = &asset;
  }
  if (transcribedCount == 1) selected_.insert(only->id);
}

// Walks sources_ instead of selected_, so the result is in project order and a selected id that is
// no longer among the sources drops out.
std::vector<MediaAsset> AiClippingModel::transcribedSelectedSources() const {
  std::vector<MediaAsset> picked;
  for (const MediaAsset& asset : sources_) {
    if (isSelected(asset.id) && isTranscribed(asset.id)) picked.push_back(asset);
  }
  return picked;
}

int AiClippingModel::untranscribedSelectedCount() const {
  return static_cast<int>(std::ranges::count_if(sources_, [&](const MediaAsset& asset) {
    return isSelected(asset.id) && !isTranscribed(asset.id);
  }));
}

// The number is the 1-based place among all sources, ticked or not, and the match is by id. A
// single source needs no number, and an asset outside the list gets none.
std::optional<std::string> AiClippingModel::sourceNumberLabel(const MediaAsset& asset) const {
  if (sources_.size() < 2) return std::nullopt;
  const auto it = std::ranges::find_if(
      sources_, [&](const MediaAsset& source) { return source.id == asset.id; });
  if (it == sources_.end()) return std::nullopt;
  return fmt::format("[{}] {}", it - sources_.begin() + 1, displayTitle(asset));
}

std::optional<std::string> AiClippingModel::selectionWarning() const {
  const int missing = untranscribedSelectedCount();
  if (missing == 0) return std::nullopt;
  // With at least one usable source the others are merely skipped; with none, the user has to wait
  // for a transcript.
  if (canRequest()) return currentTexts().untranscribedSourcesSkipped(missing);
  return currentTexts().waitForTranscriptThenFind();
}

void AiClippingModel::setTicked(const std::string& assetId, bool ticked) {
  selectionTouched_ = true;
  // The clipping screen works on one source, so a new tick replaces the former one.
  if (mode_ == AiClippingMode::clippingScreen) selected_.clear();
  if (ticked) {
    selected_.insert(assetId);
  } else {
    selected_.erase(assetId);
  }
  // The estimate was made for the former selection.
  estimateText_.reset();
  notify();
}

void AiClippingModel::setCount(int count) {
  if (mode_ == AiClippingMode::clippingScreen) return;
  // 0 becomes 1 and 25 becomes 10.
  request_.count = std::clamp(count, 1, 10);
}

// Trims a copy, so the settings keep the text as it was typed.
ReelSuggestionRequest AiClippingModel::request() const {
  ReelSuggestionRequest request = request_;
  request.niche = trimWhiteSpace(request.niche);
  request.instructions = trimWhiteSpace(request.instructions);
  return request;
}

std::optional<std::string> AiClippingModel::costText() const {
  if (costTotal_ <= 0) return std::nullopt;
  return currentTexts().aiSessionCost(formatUsd(costTotal_));
}

// accessPending_ covers the time before startRun() sets the running phase; without it a second
// press during the access check would start two runs.
void AiClippingModel::generate() {
  if (!shown_ || accessPending_ || phase_ == AiClippingPhase::running) return;
  if (!canRequest()) {
    errorText_ = currentTexts().aiPickTranscribedSource();
    notify();
    return;
  }
  accessPending_ = true;
  services_.checkAccess([weak = weak_from_this()](const AiAccess& access) {
    const auto self = weak.lock();
    if (!self) return;
    self->accessPending_ = false;
    if (!self->shown_) return;
    if (!access.ok) {
      self->errorText_ = access.message;
      self->notify();
      return;
    }
    self->startRun(access.client);
  });
}

void AiClippingModel::startRun(std::shared_ptr<const GeminiClient> client) {
  const CancelToken token;
  cancel_ = token;
  // Run numbers only grow, so an answer can be matched to the run that asked for it. The worker
  // and the progress lines carry this number.
  const int run = currentRun_ = ++runsStarted_;
  phase_ = AiClippingPhase::running;
  errorText_.reset();
  progressText_.reset();
  notify();

  // Progress lines reach the page only while this run is the one shown.
  auto progress = [weak = weak_from_this(), run](std::string text) {
    // Called on the worker, so the text is posted to the main loop, where the model may be read
    // and changed.
    postToMain([weak, run, text = std::move(text)] {
      const auto self = weak.lock();
      if (!self || !self->shown_ || self->currentRun_ != run ||
          self->phase_ != AiClippingPhase::running) {
        return;
      }
      self->progressText_ = text;
      self->notify();
    });
  };
  // The captures are evaluated here, on the main loop: the worker gets its own services, sources
  // and trimmed settings and is not affected by later changes on the page.
  runInBackground(
      [services = services_, sources = transcribedSelectedSources(), request = request(),
       usePro = services_.usePro ? services_.usePro() : false, client, token, progress] {
        RunOutcome outcome;
        try {
          const auto pairs = services.loadTranscripts(sources);
          const int n = static_cast<int>(pairs.size());
          for (int j = 1; j <= n; ++j) {
            const auto& [asset, transcript] = pairs[j - 1];
            // The source line comes first only when there are several sources; a single one shows
            // just the state.
            const std::string line =
                n >= 2 ? currentTexts().aiSourceProgress(j, n, sourceTitle(asset)) + "\n" : "";
            progress(line + currentTexts().aiReadingTranscript());
            ReelSuggestionBatch batch = services.suggest(
                *client, asset, token,
                [&](int done, int total) {
                  progress(line + currentTexts().aiPartDone(done, total));
                },
                request, transcript, usePro);
            // Added as soon as a source is answered. If the first source costs 0.02 and the second
            // throws, the outcome holds 0.02 and the error.
            outcome.cost += batch.costUsd;
            for (ReelSuggestion& suggestion : batch.suggestions) {
              // Key 0 is provisional; finishRun() gives the real one on the main loop.
              outcome.results.push_back({0, asset, std::move(suggestion)});
            }
          }
        } catch (...) {
          // Caught here and not left to runInBackground, since a failed Result would lose the
          // cost. This is also why value() below is taken without a check.
          outcome.error = std::current_exception();
        }
        return outcome;
      },
      [weak = weak_from_this(), run](Result<RunOutcome> result) {
        if (const auto self = weak.lock()) self->finishRun(run, std::move(result).value());
      });
}

void AiClippingModel::finishRun(int run, RunOutcome outcome) {
  // Every answered call was paid, whichever run it belongs to.
  costTotal_ += outcome.cost;
  // A newer run has started: if run 1 answers after run 2 began, it adds its cost but leaves the
  // phase, the results and run 2's token alone.
  if (run != currentRun_) {
    notify();
    return;
  }
  cancel_.reset();
  if (outcome.error) {
    // Results of an earlier run stay in results_, as only a success replaces them.
    errorText_ = userMessageOf(outcome.error);
    phase_ = AiClippingPhase::params;
  } else {
    results_.clear();
    for (AiClippingResult& result : outcome.results) {
      // The counter is not reset between runs: a first batch of three takes 1 to 3 and the next
      // starts at 4, so an old key cannot hit a new card.
      result.key = nextKey_++;
      results_.push_back(std::move(result));
    }
    phase_ = AiClippingPhase::results;
  }
  progressText_.reset();
  notify();
}

void AiClippingModel::cancel() {
  if (cancel_) cancel_->cancel();
  phase_ = AiClippingPhase::params;
  notify();
}

void AiClippingModel::changeSettings() {
  phase_ = AiClippingPhase::params;
  notify();
}

void AiClippingModel::estimate() {
  // estimating_ stays set from the access check to the worker's answer. Each way out with a living
  // model must clear it, or later presses would be ignored.
  if (!shown_ || estimating_ || !canRequest()) return;
  estimating_ = true;
  services_.checkAccess([weak = weak_from_this()](const AiAccess& access) {
    const auto self = weak.lock();
    if (!self) return;
    if (!self->shown_ || !access.ok) {
      self->estimating_ = false;
      if (self->shown_) {
        self->estimateText_ = access.message;
        self->notify();
      }
      return;
    }
    self->estimateText_ = currentTexts().aiCalculating();
    self->notify();
    // Sources and settings are read after the access check, so changes made while it ran are
    // included.
    runInBackground(
        [services = self->services_, sources = self->transcribedSelectedSources(),
         request = self->request(), usePro = self->services_.usePro && self->services_.usePro(),
         client = access.client] {
          SuggestionEstimate total;
          // Sums tokens and cost over the sources. Nothing here goes into costTotal_, which counts
          // answered runs only.
          for (const auto& [asset, transcript] : services.loadTranscripts(sources)) {
            const SuggestionEstimate one = services.estimate(*client, transcript, request, usePro);
            total.tokens += one.tokens;
            total.costUsd += one.costUsd;
          }
          return total;
        },
        [weak](Result<SuggestionEstimate> result) {
          const auto self = weak.lock();
          if (!self) return;
          self->estimating_ = false;
          if (!self->shown_) return;
          if (result.ok()) {
            self->estimateText_ = currentTexts().aiInputTokensEstimate(
                result.value().tokens, formatUsd(result.value().costUsd));
          } else {
            self->estimateText_ = userMessageOf(result.error());
          }
          self->notify();
        });
  });
}

void AiClippingModel::close() {
  if (!shown_) return;
  // Cleared first, so a repeated call returns early and later answers no longer redraw the page.
  shown_ = false;
  if (cancel_) cancel_->cancel();
  if (hooks_.close) hooks_.close();
}

// The pointer leads into results_ and holds only until that vector changes.
const AiClippingResult* AiClippingModel::find(int key) const {
  const auto it =
      std::ranges::find_if(results_, [key](const AiClippingResult& r) { return r.key == key; });
  return it == results_.end() ? nullptr : &*it;
}

std::optional<SuggestionPreview> AiClippingModel::preview(int key) {
  const AiClippingResult* result = find(key);
  if (!result) return std::nullopt;
  // The proxy file is preferred, with the local file as fallback.
  SuggestionPreview plan{result->asset.proxyPath.value_or(result->asset.localPath), {}};
  plan.ranges.push_back(result->suggestion.hook);
  plan.ranges.insert(plan.ranges.end(), result->suggestion.clips.begin(),
                     result->suggestion.clips.end());
  // Only the first preview needs a redraw, to bring up the player. The plan is already complete by
  // then, so the hook cannot disturb it.
  if (!playerShown_) {
    playerShown_ = true;
    notify();
  }
  return plan;
}

void AiClippingModel::dismiss(int key) {
  const auto removed =
      std::erase_if(results_, [key](const AiClippingResult& r) { return r.key == key; });
  if (removed > 0) notify();
}

void AiClippingModel::use(int key, bool replace) {
  const AiClippingResult* result = find(key);
  if (!result || cardBusy(key) || !shown_) return;
  // The hook runs before close(), while the page and the result it refers to are still there.
  if (hooks_.use) hooks_.use(result->asset, result->suggestion, replace);
  close();
}

void AiClippingModel::open(int key) { createFor(key, true); }
void AiClippingModel::save(int key) { createFor(key, false); }

// Shared by open and save. The key is marked busy while the worker runs, which blocks a second
// open, save or use of that card but leaves the other cards free.
void AiClippingModel::createFor(int key, bool thenOpen) {
  const AiClippingResult* result = find(key);
  if (!result || cardBusy(key) || !shown_) return;
  busy_.insert(key);
  notify();
  // Asset, suggestion and title are copied, because the card may be dismissed before the worker is
  // done.
  runInBackground([create = services_.createReel, asset = result->asset,
                   suggestion = result->suggestion] { return create(asset, suggestion); },
                  [weak = weak_from_this(), key, thenOpen,
                   title = result->suggestion.title](Result<std::string> created) {
                    const auto self = weak.lock();
                    if (!self) return;
                    // Released on success and failure alike, so a card that stays can be tried
                    // again.
                    self->busy_.erase(key);
                    // The page was closed meanwhile: a reel already created remains, but no
                    // message appears and no reel is opened.
                    if (!self->shown_) return;
                    if (!created.ok()) {
                      // The reel store refused: the card stays and says why.
                      if (self->hooks_.message)
                        self->hooks_.message(userMessageOf(created.error()));
                      self->notify();
                      return;
                    }
                    if (thenOpen) {
                      // The page closes before the reel opens. self keeps the model alive through
                      // both hooks, even if closing the page drops the last other owner.
                      self->close();
                      if (self->hooks_.openReel) self->hooks_.openReel(created.value());
                      return;
                    }
                    // A saved suggestion leaves the list, while the page stays open for the rest.
                    // The key is searched again, as the list may have changed since the start.
                    std::erase_if(self->results_,
                                  [key](const AiClippingResult& r) { return r.key == key; });
                    if (self->hooks_.message)
                      self->hooks_.message(currentTexts().reelCreatedNamed(title));
                    self->notify();
                  });
}

}  // namespace tandrel
