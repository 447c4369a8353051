#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "preview/audio_clip_players.h"
#include "preview/editor_playback_state.h"
#include "timeline/media_facts.h"

namespace tandrel {

class VoiceEffectController;
struct AudioClip;
struct VideoClip;

// The small lookups through which the preview's layers and meters find the
// sound and picture of what the editor shows.

// The file an overlay video plays: its asset's proxy when the asset has one
// and that file exists, else the overlay's own path.
std::string overlayPlayPath(const MediaAssets& assets, const VideoClip& clip);
// What edits read of the assets (the controller's media lookup).
MediaLookup mediaFactsOf(const MediaAssets& assets);
// An asset's local file; none for an id not in the map.
std::optional<std::string> lookupAssetPath(const MediaAssets& assets, const std::string& assetId);
// The same for the transition layers: the empty text for an unknown id.
std::string transitionLayerPath(const MediaAssets& assets, const std::string& assetId);
// The loaded waveform of a media file, or null.
const WaveformData* waveformFor(const EditorPlaybackState& state, const std::string& path);
bool isMusicClip(const AudioClip& clip);
// Whether the clip is the processed voice clip of the segment.
bool isVoiceClipOf(const AudioClip& clip, const std::string& segmentId);

// The source range (offset, length) a clip's processed voice must cover:
// its offset and duration, or for a remixed clip the span from the
// earliest piece start to the latest piece end, since it plays its source
// through the pieces.
std::pair<int64_t, int64_t> voiceSourceRange(const AudioClip& clip);
// The clip's processed voice file from the cache, or none yet.
std::optional<ProcessedAudio> processedVoiceFor(VoiceEffectController& cache,
                                                const AudioClip& clip);
// EditorPlaybackState::voiceCache over a cache; none once the cache is gone.
AudioClipPlayers::SourceResolver voiceCacheResolver(std::weak_ptr<VoiceEffectController> cache);

}  // namespace tandrel
