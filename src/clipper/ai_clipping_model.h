#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_access.h"
#include "ai/ai_service.h"
#include "ai/ai_studio_models.h"
#include "ai/reel_suggestion.h"
#include "core/cancel_token.h"
#include "core/db/row_records.h"
#include "transcribe/transcript.h"

namespace tandrel {

// What the AI clipping page calls outside itself. checkAccess answers on the
// main loop; the other calls block and run on a worker.
struct AiClippingServices {
  std::function<void(std::function<void(AiAccess)>)> checkAccess;
  std::function<std::vector<std::pair<MediaAsset, Transcript>>(const std::vector<MediaAsset>&)>
      loadTranscripts;
  std::function<ReelSuggestionBatch(const GeminiClient&, const MediaAsset&, const CancelToken&,
                                    const std::function<void(int, int)>&,
                                    const ReelSuggestionRequest&, const Transcript&, bool usePro)>
      suggest;
  std::function<SuggestionEstimate(const GeminiClient&, const Transcript&,
                                   const ReelSuggestionRequest&, bool usePro)>
      estimate;
  // Read once per run, on the main loop.
  std::function<bool()> usePro;
  // Returns the new reel's id.
  std::function<std::string(const MediaAsset&, const ReelSuggestion&)> createReel;
};

// What the page does for the model: redraw, close, go to a reel, show a
// floating message, hand a suggestion to the clipping screen.
struct AiClippingHooks {
  std::function<void()> changed;
  std::function<void()> close;
  std::function<void(const std::string& reelId)> openReel;
  std::function<void(const std::string& text)> message;
  std::function<void(const MediaAsset&, const ReelSuggestion&, bool replace)> use;
};

enum class AiClippingPhase { params, running, results };
enum class AiClippingMode { standalone, clippingScreen };

// One proposed reel; `key` stays with it while other entries go.
struct AiClippingResult {
  int key = 0;
  MediaAsset asset;
  ReelSuggestion suggestion;
};

// The file and ranges (hook first) a card's preview plays.
struct SuggestionPreview {
  std::string path;
  std::vector<SourceRange> ranges;
};

enum class ScoreTone { plain, orange, green };

// Hook length plus every clip's length, ms.
int64_t suggestionTotalMs(const ReelSuggestion& suggestion);
// Green from 75, orange from 50.
ScoreTone scoreTone(int viralScore);
// "HOOK 00:05–00:09", then "CLIP 1 00:20–00:30" and so on.
std::vector<std::string> suggestionChipTexts(const ReelSuggestion& suggestion);

// The state and flows of the AI clipping page. Main thread; create it with
// make_shared (the flows hold it weakly and end once it is gone or closed).
class AiClippingModel : public std::enable_shared_from_this<AiClippingModel> {
 public:
  AiClippingModel(AiClippingMode mode, const std::optional<std::string>& sourceId,
                  AiClippingServices services);

  void setHooks(AiClippingHooks hooks) { hooks_ = std::move(hooks); }
  AiClippingMode mode() const { return mode_; }
  bool shown() const { return shown_; }

  // The project's assets and the ids with a transcript, as they change.
  void setSources(const std::vector<MediaAsset>& projectAssets,
                  std::set<std::string> transcribedIds);
  // The assets with a duration, in project order.
  const std::vector<MediaAsset>& sources() const { return sources_; }
  bool isTranscribed(const std::string& assetId) const { return transcribed_.contains(assetId); }
  bool isSelected(const std::string& assetId) const { return selected_.contains(assetId); }
  std::vector<MediaAsset> transcribedSelectedSources() const;
  int untranscribedSelectedCount() const;
  // "[2] Title" when there are two sources or more.
  std::optional<std::string> sourceNumberLabel(const MediaAsset& asset) const;
  // The orange line about selected sources without a transcript.
  std::optional<std::string> selectionWarning() const;
  void setTicked(const std::string& assetId, bool ticked);
  bool canRequest() const { return !transcribedSelectedSources().empty(); }

  int count() const { return request_.count; }
  void setCount(int count);
  const ReelSuggestionRequest& settings() const { return request_; }
  void setTargetSeconds(int seconds) { request_.targetSeconds = seconds; }
  void setLanguage(std::string language) { request_.language = std::move(language); }
  void setStyle(ClipStyle style) { request_.style = style; }
  void setNiche(std::string niche) { request_.niche = std::move(niche); }
  void setInstructions(std::string text) { request_.instructions = std::move(text); }
  // The settings as sent: niche and instructions trimmed.
  ReelSuggestionRequest request() const;

  AiClippingPhase phase() const { return phase_; }
  const std::optional<std::string>& errorText() const { return errorText_; }
  const std::optional<std::string>& estimateText() const { return estimateText_; }
  const std::optional<std::string>& progressText() const { return progressText_; }
  double costTotal() const { return costTotal_; }
  // The title row's cost text; none while nothing was paid.
  std::optional<std::string> costText() const;
  const std::vector<AiClippingResult>& results() const { return results_; }
  bool playerShown() const { return playerShown_; }
  // An open, save or use of the card runs.
  bool cardBusy(int key) const { return busy_.contains(key); }

  // Generate and Generate again. A second press while the access check runs
  // is ignored.
  void generate();
  // Stops the run's requests and returns to the settings at once.
  void cancel();
  // Change settings: back to the settings, results kept.
  void changeSettings();
  // Ignored while an estimate runs.
  void estimate();
  // Cancels the run; later answers change nothing.
  void close();

  // Card actions by result key; an unknown key does nothing.
  std::optional<SuggestionPreview> preview(int key);
  void dismiss(int key);
  void use(int key, bool replace);
  void open(int key);
  void save(int key);

 private:
  struct RunOutcome;
  void notify() const;
  void autoSelect();
  void startRun(std::shared_ptr<const GeminiClient> client);
  void finishRun(int run, RunOutcome outcome);
  void createFor(int key, bool thenOpen);
  const AiClippingResult* find(int key) const;

  AiClippingMode mode_;
  AiClippingServices services_;
  AiClippingHooks hooks_;
  bool shown_ = true;
  std::vector<MediaAsset> sources_;
  std::set<std::string> transcribed_;
  std::set<std::string> selected_;
  bool selectionTouched_ = false;
  ReelSuggestionRequest request_;
  AiClippingPhase phase_ = AiClippingPhase::params;
  std::optional<std::string> errorText_;
  std::optional<std::string> estimateText_;
  std::optional<std::string> progressText_;
  std::optional<CancelToken> cancel_;
  int currentRun_ = 0;
  int runsStarted_ = 0;
  bool accessPending_ = false;
  bool estimating_ = false;
  double costTotal_ = 0;
  std::vector<AiClippingResult> results_;
  int nextKey_ = 1;
  std::set<int> busy_;
  bool playerShown_ = false;
};

}  // namespace tandrel
