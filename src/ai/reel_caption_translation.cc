/*
 * Translates the captions of an open reel in the background, and times translated words against
 * the source speech. translateReelCaptions reads the transcripts and sends the batches on a
 * worker, then changes the controller in its completion callback once it knows the result is still
 * wanted. The other functions work on their arguments alone: they pick the transcript parts a reel
 * uses, split the glossary, place words in time and set the defaults of a new translation.
 */
#include "ai/reel_caption_translation.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "ai/ai_providers.h"
#include "ai/ai_service.h"
#include "captions/caption_track.h"
#include "captions/caption_translation.h"
#include "core/app_failure.h"
#include "core/container.h"
#include "core/trim_white_space.h"
#include "l10n/current_texts.h"
#include "timeline/caption_text_edit.h"
#include "timeline/ops/caption_translation_edit.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "transcribe/transcript.h"
#include "transcribe/transcript_store.h"
#include "transcribe/transcript_words.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {
namespace {

// Shortest time a word is stretched to when words share the voiced time by weight; words paired
// one to one keep their source length, however short.
constexpr int64_t kTranslatedWordMinMs = 40;

// Skips UTF-8 continuation bytes (10xxxxxx), so "é", stored as C3 A9, counts once.
size_t translatedWordCodePoints(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string joinTranslatedPieces(const std::vector<std::string>& pieces) {
  std::string joined;
  for (const auto& piece : pieces) {
    if (!joined.empty()) joined += ' ';
    joined += piece;
  }
  return joined;
}

// The time of a voiced offset: inside the first word that reaches it (a
// start must lie before a word's end, an end may touch it).
int64_t voicedOffsetTime(const std::vector<TranscriptWord>& voiced, double offset, bool isEnd) {
  // Offsets count voiced time only, leaving out the pauses between words. With words at 0–300 and
  // 500–900, offset 300 gives 500 as a start but 300 as an end, so a word ending at a boundary
  // does not swallow the pause after it.
  double before = 0;
  for (const TranscriptWord& word : voiced) {
    const double length = static_cast<double>(word.end - word.start);
    const bool inside = isEnd ? offset <= before + length : offset < before + length;
    if (inside) return word.start + std::llround(offset - before);
    before += length;
  }
  // Offsets past the voiced time land here, for instance through floating-point rounding. The list
  // must not be empty.
  return voiced.back().end;
}

}  // namespace

std::vector<std::string> parseGlossary(std::string_view text) {
  std::vector<std::string> terms;
  size_t from = 0;
  // A trailing separator leaves from equal to the size, where substr still gives an empty piece;
  // it is dropped like the one between "\r" and "\n".
  while (from <= text.size()) {
    const size_t to = text.find_first_of(",;\n\r", from);
    const size_t end = to == std::string_view::npos ? text.size() : to;
    std::string term = trimWhiteSpace(std::string(text.substr(from, end - from)));
    if (!term.empty()) terms.push_back(std::move(term));
    if (to == std::string_view::npos) break;
    from = to + 1;
  }
  return terms;
}

double translationLineY(double y) {
  // Captions at 0.9 get their second line at 0.8, while captions at exactly 0.8 still get it
  // below, at 0.9.
  if (y > 0.8) return std::clamp(y - 0.1, 0.05, 0.95);
  return y + 0.1;
}

std::vector<TranscriptWord> timeTranslatedWords(const TranscriptSegment& segment,
                                                std::string_view text) {
  const std::vector<std::string> pieces = splitCaptionText(text);
  if (pieces.empty()) return {};
  std::vector<TranscriptWord> voiced;
  for (const TranscriptWord& word : segment.words) {
    // Words of zero or negative length add no voiced time, so they also stay out of the count
    // compared with the pieces below.
    if (word.start < word.end) voiced.push_back(word);
  }
  if (voiced.empty()) {
    return spreadWordsOverSpan(joinTranslatedPieces(pieces), segment.start, segment.end);
  }
  std::vector<TranscriptWord> words;
  words.reserve(pieces.size());
  // Pairing by position keeps the pauses of the source speech between the translated words.
  if (voiced.size() == pieces.size()) {
    for (size_t i = 0; i < pieces.size(); ++i) {
      words.push_back({voiced[i].start, voiced[i].end, pieces[i], std::nullopt});
    }
    return words;
  }
  double voicedLength = 0;
  for (const TranscriptWord& word : voiced)
    voicedLength += static_cast<double>(word.end - word.start);
  std::vector<double> weights;
  weights.reserve(pieces.size());
  double total = 0;
  for (const auto& piece : pieces) {
    // The added 2 keeps short words from getting hardly any time: "I" and "translate" weigh 3 and
    // 11 instead of 1 and 9. It also keeps total above zero for the divisions below.
    weights.push_back(static_cast<double>(translatedWordCodePoints(piece) + 2));
    total += weights.back();
  }
  // A voiced word may end after its segment does, so the later of the two limits the stretching.
  const int64_t latestEnd = std::max(segment.end, voiced.back().end);
  double before = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    // Both ends come from the running sum, so one word's share starts exactly where the previous
    // one stops. Weights 3 and 7 over 1000 ms of voiced time give offsets 0–300 and 300–1000.
    const double a = voicedLength * before / total;
    before += weights[i];
    const double b = voicedLength * before / total;
    int64_t start = voicedOffsetTime(voiced, a, false);
    int64_t end = voicedOffsetTime(voiced, b, true);
    // The previous word may have been stretched beyond this start; moving the start on keeps the
    // two from overlapping.
    if (i > 0 && start < words.back().end) start = words.back().end;
    if (end - start < kTranslatedWordMinMs) end = std::min(start + kTranslatedWordMinMs, latestEnd);
    // The end falls below the start only when the start already lies past latestEnd; the word then
    // gets zero length instead of a negative one.
    if (end < start) start = end;
    words.push_back({start, end, pieces[i], std::nullopt});
  }
  return words;
}

SegmentsByAsset transcriptSegmentsForReel(const Reel& reel,
                                          const std::map<std::string, Transcript>& transcripts) {
  SegmentsByAsset result;
  std::set<std::string> seen;
  for (const ReelSegment& cut : reel.segments) {
    // An asset cut several times is handled once, at its first cut, with the spans of all its cuts
    // gathered below; otherwise its segments would be listed again for each cut.
    if (!seen.insert(cut.assetId).second) continue;
    const auto transcript = transcripts.find(cut.assetId);
    if (transcript == transcripts.end()) continue;
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (const ReelSegment& other : reel.segments) {
      if (other.assetId == cut.assetId) spans.emplace_back(other.startMs, other.endMs);
    }
    std::vector<TranscriptSegment> taken;
    for (const TranscriptSegment& segment : transcript->second.segments) {
      if (segment.words.empty()) continue;
      const bool overlaps = std::any_of(spans.begin(), spans.end(), [&](const auto& span) {
        // Touching is not overlapping: a segment ending at 2000 is not taken for a cut starting at
        // 2000. One that reaches in by a single millisecond is taken whole, with its words outside
        // the cut.
        return segment.start < span.second && span.first < segment.end;
      });
      if (overlaps) taken.push_back(segment);
    }
    if (!taken.empty()) result.emplace_back(cut.assetId, std::move(taken));
  }
  return result;
}

std::string captionKeywordText(
    const Reel& reel, const std::function<const Transcript*(const std::string&)>& transcriptOf) {
  std::string text;
  for (const ReelSegment& cut : orderedSegments(reel.segments.toVector())) {
    const Transcript* transcript = transcriptOf(cut.assetId);
    if (transcript == nullptr) continue;
    std::string piece;
    for (const TranscriptSegment& segment : transcript->segments) {
      for (const TranscriptWord& word : segment.words) {
        // A word that crosses either edge of the cut is dropped, unlike in
        // transcriptSegmentsForReel, where a partial overlap is enough.
        if (word.start < cut.startMs || word.end > cut.endMs) continue;
        if (!piece.empty()) piece += ' ';
        piece += word.text;
      }
    }
    piece = trimWhiteSpace(piece);
    if (!piece.empty()) text += piece;
    text += ' ';
  }
  return trimWhiteSpace(text);
}

// translateReelCaptions overwrites the language and mode set here, so for that caller it is the
// highlight, line position and style that matter.
CaptionTranslation newCaptionTranslation(const std::string& language, double captionY) {
  CaptionTranslation translation;
  translation.language = language;
  translation.mode = CaptionTranslationMode::bilingual;
  translation.highlight = CaptionHighlight::none;
  translation.y = translationLineY(captionY);
  translation.style = translationCaptionStyle();
  return translation;
}

void translateReelCaptions(Container& container, TimelineController& controller,
                           std::shared_ptr<const GeminiClient> client,
                           ReelTranslationRequest request, CancelToken cancel,
                           std::function<void(int, int)> progress, std::function<bool()> stillShown,
                           std::function<void(Result<int>)> done) {
  // Both services are fetched before the worker starts, and its task captures neither the
  // container nor the controller, which stay with the main thread.
  auto transcripts = container.read(transcriptRepositoryProvider);
  auto service = container.read(aiServiceProvider);
  // The batch results come back on the main loop; progress reaches it the
  // same way.
  auto onProgress = [progress](int doneCount, int total) {
    if (progress) postToMain([progress, doneCount, total] { progress(doneCount, total); });
  };
  runInBackground(
      [reel = controller.reel(), transcripts, service, client, language = request.language,
       glossaryText = request.glossaryText, cancel, onProgress] {
        std::map<std::string, Transcript> found;
        for (const ReelSegment& cut : reel.segments) {
          if (found.contains(cut.assetId)) continue;
          if (auto transcript = transcriptForAsset(*transcripts, cut.assetId).get()) {
            found.emplace(cut.assetId, std::move(*transcript));
          }
        }
        SegmentsByAsset segments = transcriptSegmentsForReel(reel, found);
        // Stops before any model call when no cut has transcript words to translate.
        if (segments.empty()) throw ValidationFailure(currentTexts().reelHasNoTranscript());
        return service->translateCaptions(*client, cancel, parseGlossary(glossaryText), language,
                                          onProgress, reel.projectId, segments);
      },
      [&controller, request, cancel, stillShown,
       done](Result<CaptionTranslationResult> result) mutable {
        if (!result.ok()) {
          done(Result<int>::failure(result.error()));
          return;
        }
        // stillShown must be asked before the controller is used: the callback holds only a
        // reference, which may no longer be valid once the answer is false. The token is checked
        // here too, as it can be cancelled after the last batch has finished.
        if (!stillShown() || cancel.isCancelled()) {
          done(Result<int>::failure(
              std::make_exception_ptr(CancelledFailure(currentTexts().cancelled()))));
          return;
        }
        const CaptionTrack& track = controller.composition().captions;
        // A translation already on the track keeps its line position, style and highlight; only
        // language, mode, segments and glossary are replaced.
        CaptionTranslation translation = track.translation
                                             ? *track.translation
                                             : newCaptionTranslation(request.language, track.y);
        translation.language = request.language;
        translation.mode = request.mode;
        std::map<std::string, SharedList<TranscriptSegment>> segments;
        for (auto& [assetId, list] : result.value().segments) segments[assetId] = list;
        translation.segments = std::move(segments);
        translation.glossary = parseGlossary(request.glossaryText);
        setCaptionTranslation(controller, translation, true);
        done(Result<int>::success(result.value().untranslated));
      });
}

}  // namespace tandrel
