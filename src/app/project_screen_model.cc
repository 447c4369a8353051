/*
 * Finds a source ready for cutting, and spots fresh transcripts by comparing each set of ids with
 * the one before.
 */
#include "app/project_screen_model.h"

#include <utility>

namespace tandrel {

std::optional<MediaAsset> readySource(const std::vector<MediaAsset>& sources,
                                      const std::set<std::string>& transcribed) {
  for (const auto& source : sources) {
    if (source.durationMs > 0 && (transcribed.count(source.id) > 0 || !source.hasAudio)) {
      return source;
    }
  }
  return std::nullopt;
}

std::optional<MediaAsset> FreshTranscriptWatch::onTranscribed(
    const std::set<std::string>& ids, const std::optional<int>& reelCount,
    const std::vector<MediaAsset>& sources) {
  // Replaced before any early return, so ids arriving while a dialog is open do not count as new
  // later.
  const auto previous = std::exchange(previous_, ids);
  // The first call only sets the baseline, and an unknown reel count also differs from 0.
  if (!previous || dialogOpen_ || reelCount != 0) return std::nullopt;
  for (const auto& source : sources) {
    if (ids.count(source.id) > 0 && previous->count(source.id) == 0) {
      dialogOpen_ = true;
      return source;
    }
  }
  return std::nullopt;
}

}  // namespace tandrel
