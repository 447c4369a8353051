#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "captions/caption_enums.h"
#include "core/cancel_token.h"
#include "core/main_loop.h"
#include "transcribe/transcript_segment.h"

namespace tandrel {

class Container;
class GeminiClient;
class TimelineController;
struct CaptionTranslation;
struct Reel;
struct Transcript;

// Transcript segments per media asset id, assets in the order of the reel's
// segment list.
using SegmentsByAsset = std::vector<std::pair<std::string, std::vector<TranscriptSegment>>>;

// What a caption translation brought back.
struct CaptionTranslationResult {
  // US dollars of the model calls made; cached answers cost nothing.
  double costUsd = 0;
  // Lines that kept their source words for want of a usable translation.
  int untranslated = 0;
  // The translated segments (source times of their asset), in line order.
  SegmentsByAsset segments;
};

// Glossary terms: split at commas, line breaks and semicolons, trimmed,
// empty pieces dropped, order kept.
std::vector<std::string> parseGlossary(std::string_view text);

// Where a new bilingual second line goes for captions at y: above captions
// low in the frame, else below them.
double translationLineY(double y);

// The translated text's words timed inside the segment: over the voiced
// source words (start before end) when there are any, else spread over the
// whole segment. As many words as voiced words take their times; otherwise
// the voiced time is shared by weight (code points + 2), words never
// overlap and last 40 ms unless the segment ends first.
std::vector<TranscriptWord> timeTranslatedWords(const TranscriptSegment& segment,
                                                std::string_view text);

// The transcript segments with words that overlap (strictly) a cut of the
// reel from their asset, in transcript order; assets without any are left
// out. `transcripts` holds the transcripts found, by asset id.
SegmentsByAsset transcriptSegmentsForReel(const Reel& reel,
                                          const std::map<std::string, Transcript>& transcripts);

// The words spoken inside the reel's cuts (hooks first, then clips), one
// space after each cut's words; trimmed. `transcriptOf` answers null for an
// asset without a transcript.
std::string captionKeywordText(
    const Reel& reel, const std::function<const Transcript*(const std::string&)>& transcriptOf);

// The translation a track without one starts from.
CaptionTranslation newCaptionTranslation(const std::string& language, double captionY);

// What the reel translation is asked to do.
struct ReelTranslationRequest {
  std::string language;
  CaptionTranslationMode mode = CaptionTranslationMode::bilingual;
  std::string glossaryText;
};

// Translates the open reel's spoken words and stores the translation on the
// caption track as one undoable edit (captions switched on). Transcripts
// are read and batches sent on a worker; progress (batches done, batch
// count) and done come on the main loop. After the last wait the result is
// dropped, with CancelledFailure, when stillShown answers false or the
// token was cancelled; the controller is not touched then. done gets the
// number of untranslated lines. Main thread; the controller must outlive
// every call of stillShown that answers true.
void translateReelCaptions(Container& container, TimelineController& controller,
                           std::shared_ptr<const GeminiClient> client,
                           ReelTranslationRequest request, CancelToken cancel,
                           std::function<void(int done, int total)> progress,
                           std::function<bool()> stillShown, std::function<void(Result<int>)> done);

}  // namespace tandrel
