#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ai/post_material.h"
#include "ai/reel_caption_translation.h"
#include "ai/reel_suggestion.h"
#include "core/cancel_token.h"
#include "core/db/row_records.h"

namespace tandrel {

class GeminiClient;
class GenerationRepository;
struct Transcript;

// Input tokens and estimated cost of a request before it is sent.
struct SuggestionEstimate {
  int tokens = 0;
  double costUsd = 0;
};

// The AI tasks. Each receives the client of an allowed AiAccess; calls block
// (worker threads only) and record every paid call in the generations table.
// Holds no state of its own.
class AiService {
 public:
  explicit AiService(std::shared_ptr<const GenerationRepository> generations)
      : generations_(std::move(generations)) {}

  const GenerationRepository& generations() const { return *generations_; }

  // Answered from an earlier row of the same model and prompt when there is
  // one; else one request, recorded.
  // Reel candidates of one source: one request per transcript window, each
  // recorded as it completes (its tokens, cost and raw candidates), then
  // snapped to words and ranked. Throws GeminiFailure with the
  // no-candidates message when none is usable (the calls stay recorded).
  ReelSuggestionBatch suggestReels(const GeminiClient& client, const MediaAsset& asset,
                                   const CancelToken& cancel,
                                   const std::function<void(int done, int total)>& progress,
                                   const ReelSuggestionRequest& request,
                                   const Transcript& transcript, bool usePro) const;
  // Counted input tokens of the whole transcript's prompt and its cost with
  // 300 output tokens per wanted reel.
  SuggestionEstimate estimateSuggestionCost(const GeminiClient& client,
                                            const Transcript& transcript,
                                            const ReelSuggestionRequest& request,
                                            bool usePro) const;

  PostMaterial generatePostMaterial(const GeminiClient& client, PostPlatform platform,
                                    const std::string& projectId,
                                    const std::string& reelContent) const;

  // Writes "generated/ai_<key>.<jpg|png>" under the project root. A source
  // image makes it an edit of that image. A cached row of this project whose
  // file still exists is returned without a request; when only other
  // projects hold the answer, the newest one's file is copied into this
  // project and recorded for it at no cost, without a request.
  GenerationRow generateImage(const GeminiClient& client, const std::string& aspectRatio,
                              const std::string* sourceImage, const std::string& projectId,
                              const std::filesystem::path& projectRoot,
                              const std::string& prompt) const;

  // Writes "source/ai_broll_<key>.mp4" under the project root; status gets
  // the fixed progress texts. Cost: US$ 0.15 per requested second. Cached
  // answers are reused as generateImage reuses them.
  GenerationRow generateVideo(const GeminiClient& client, const std::string& aspectRatio,
                              const CancelToken& cancel,
                              const std::function<void(const std::string&)>& status,
                              const std::string& projectId,
                              const std::filesystem::path& projectRoot, const std::string& prompt,
                              int seconds) const;

  // Translates the segments' lines in batches of at most 40 lines and 3,500
  // UTF-16 units, one batch after the other, each answered from the
  // generations table when the same batch was asked before, else by one
  // recorded request. The token is tested before every batch and passed to
  // every request (CancelledFailure); progress gets (batches done, count).
  // Throws GeminiFailure with the no-translation text when every line came
  // back untranslated.
  CaptionTranslationResult translateCaptions(
      const GeminiClient& client, const CancelToken& cancel,
      const std::vector<std::string>& glossary, const std::string& language,
      const std::function<void(int done, int total)>& progress, const std::string& projectId,
      const SegmentsByAsset& segments) const;
  // At most 6 lower-case single words to highlight in the captions of the
  // text; not recorded. Throws GeminiFailure for a reply whose "keywords"
  // is not a list of texts.
  std::vector<std::string> extractCaptionKeywords(const GeminiClient& client,
                                                  const std::string& text) const;

 private:
  // This project's row of key whose file exists; else, when only other
  // projects hold the answer, the newest one's file copied to
  // copyTarget(file) and recorded for this project at no cost; else none.
  std::optional<GenerationRow> reusedAnswer(
      const std::string& kind, const std::string& key, const std::string& projectId,
      const std::string& prompt,
      const std::function<std::filesystem::path(const std::filesystem::path&)>& copyTarget) const;

  std::shared_ptr<const GenerationRepository> generations_;
};

// The estimated cost of a video: US$ 0.15 per requested second.
double videoCostUsd(int seconds);

// The bytes of an input image for generateImage. Only a regular file is
// read, opened without blocking (a FIFO or a device would hold the worker
// for good); anything else, and a read error, throws FileSystemFailure with
// the image-read message.
std::string readImageInputFile(const std::string& path);

}  // namespace tandrel
