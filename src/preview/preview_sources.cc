/*
 * Finds the file, facts or waveform that belong to a clip or asset, working on maps and a cache
 * owned elsewhere. A miss is an ordinary result and comes back as none, null, an empty text or the
 * clip's own path. For processed voices, the resolver first locks the cache, then the source range
 * is worked out from the clip and the cache is asked for a file covering it.
 */
#include "preview/preview_sources.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "audio/voice_effect_controller.h"
#include "timeline/timed_clips.h"

namespace tandrel {

std::string overlayPlayPath(const MediaAssets& assets, const VideoClip& clip) {
  if (clip.assetId) {
    const auto found = assets.find(*clip.assetId);
    if (found != assets.end()) {
      const auto& proxy = found->second.proxyPath;
      std::error_code error;
      // The error_code overload reports a failed check as false instead of throwing, so an
      // unreadable proxy falls back to the clip's path.
      if (proxy && !proxy->empty() && std::filesystem::is_regular_file(*proxy, error)) {
        return *proxy;
      }
    }
  }
  return clip.path;
}

MediaLookup mediaFactsOf(const MediaAssets& assets) {
  // Captures the map by reference: it must outlive the returned lookup, which sees later changes
  // to the map.
  return [&assets](const std::string& assetId) -> std::optional<MediaFacts> {
    const auto found = assets.find(assetId);
    if (found == assets.end()) return std::nullopt;
    const MediaAsset& a = found->second;
    return MediaFacts{.id = a.id,
                      .title = a.title,
                      .localPath = a.localPath,
                      .width = a.width,
                      .height = a.height,
                      .hasAudio = a.hasAudio};
  };
}

std::optional<std::string> lookupAssetPath(const MediaAssets& assets, const std::string& assetId) {
  const auto found = assets.find(assetId);
  if (found == assets.end()) return std::nullopt;
  return found->second.localPath;
}

std::string transitionLayerPath(const MediaAssets& assets, const std::string& assetId) {
  return lookupAssetPath(assets, assetId).value_or("");
}

// The caller does not own the result; it is valid only while the waveform is still held elsewhere.
const WaveformData* waveformFor(const EditorPlaybackState& state, const std::string& path) {
  const auto found = state.waveforms.find(path);
  return found == state.waveforms.end() ? nullptr : found->second.get();
}

bool isMusicClip(const AudioClip& clip) { return clip.role == AudioRole::music; }

// The id is the only link between the two: segment "s1" matches the clip "voice:s1".
bool isVoiceClipOf(const AudioClip& clip, const std::string& segmentId) {
  return clip.id == "voice:" + segmentId;
}

// Pieces are (start, end) pairs in any order, so both ends are searched for. (4000, 6000) and
// (1000, 2500) give offset 1000 and length 5000, including the unplayed stretch between them.
std::pair<int64_t, int64_t> voiceSourceRange(const AudioClip& clip) {
  if (clip.remixPieces.empty()) return {clip.sourceOffset, clip.duration};
  int64_t first = clip.remixPieces[0].first;
  int64_t last = clip.remixPieces[0].second;
  for (const auto& [from, to] : clip.remixPieces) {
    first = std::min(first, from);
    last = std::max(last, to);
  }
  return {first, last - first};
}

std::optional<ProcessedAudio> processedVoiceFor(VoiceEffectController& cache,
                                                const AudioClip& clip) {
  const auto [offset, length] = voiceSourceRange(clip);
  const auto file = cache.processedFileFor(clip.path, clip.voiceEffect, offset, length);
  if (!file) return std::nullopt;
  return ProcessedAudio{file->path, file->windowStartMs};
}

// Holding the cache weakly keeps a stored resolver from prolonging its life.
AudioClipPlayers::SourceResolver voiceCacheResolver(std::weak_ptr<VoiceEffectController> cache) {
  return [cache = std::move(cache)](const AudioClip& clip) -> std::optional<ProcessedAudio> {
    // The lock keeps the cache alive until this call returns.
    const auto held = cache.lock();
    if (!held) return std::nullopt;
    return processedVoiceFor(*held, clip);
  };
}

}  // namespace tandrel
