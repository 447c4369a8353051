/*
 * Turns a suggestion into a stored reel, and pairs media sources with their transcripts.
 * createReelFromSuggestion works in two steps that each wait for the repository: it creates a
 * titled reel, then saves that reel with its segments and an optional composition for the hook
 * text.
 */
#include "ai/reel_from_suggestion.h"

#include "core/reel_repository.h"
#include "timeline/reel_composition.h"
#include "timeline/reel_records.h"
#include "transcribe/transcript_store.h"

namespace tandrel {

TextOverlay hookTextOverlay(const std::string& text, int64_t endMs) {
  TextOverlay overlay;
  overlay.id = newId();
  overlay.text = text;
  overlay.start = 0;
  overlay.end = endMs;
  overlay.style = CaptionStyle{.font = "Arial Black",
                               .size = 70,
                               .bold = true,
                               .italic = false,
                               .color = 0xFFFFFFFF,
                               .highlightColor = 0xFFFFD60A,
                               .outlineColor = 0xFF000000,
                               .outlineWidth = 8,
                               .shadowColor = 0x80000000,
                               .shadowDistance = 2,
                               .boxColor = std::nullopt,
                               .upperCase = true};
  overlay.x = 0.5;
  overlay.y = 0.18;
  overlay.animation = TextAnimation::pop;
  overlay.loop = TextLoop::none;
  return overlay;
}

std::string createReelFromSuggestion(const ReelRepository& repository, const std::string& projectId,
                                     const MediaAsset& asset, const ReelSuggestion& suggestion) {
  // The save below builds on the record returned here, so this has to finish first.
  const Reel reel = createReel(repository, projectId, suggestion.title).get();
  std::optional<StoredComposition> composition;
  // Without hook text the composition stays unset, and the reel is saved with segments alone.
  if (!suggestion.hookText.empty()) {
    ReelComposition withHook;
    // Overlay times count from the start of the reel, not of the source: a hook cut from
    // 61,000–65,000 ms gets its text at 0–4,000.
    withHook.texts =
        std::vector<TextOverlay>{hookTextOverlay(suggestion.hookText, suggestion.hook.length())};
    composition = encode(withHook);
  }
  repository.saveReel(reelToSave(reel.withSegments(suggestion.toSegments(asset.id))), composition)
      .get();
  return reel.id;
}

std::vector<std::pair<MediaAsset, Transcript>> selectedSourceTranscripts(
    const TranscriptRepository& repository, const std::vector<MediaAsset>& sources) {
  std::vector<std::pair<MediaAsset, Transcript>> pairs;
  for (const MediaAsset& asset : sources) {
    // The result can be shorter than sources, so each transcript travels with its asset instead of
    // being matched by index.
    if (auto transcript = transcriptForAsset(repository, asset.id).get()) {
      pairs.emplace_back(asset, std::move(*transcript));
    }
  }
  return pairs;
}

}  // namespace tandrel
