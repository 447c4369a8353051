#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "preview/playback_entry.h"
#include "preview/task.h"

namespace tandrel {

struct EditorPlaybackState;

// Shows timeline time t in the preview: moves the playhead (unless
// keepPlayhead), brings the layers to it, takes the rate of the segment
// there and loads the playlist at t. autoplay none: play on when the
// preview plays. Nothing without a reel or on an empty timeline. A newer
// seek supersedes one still loading.
Task<void> seekPreviewTo(EditorPlaybackState& state, int64_t timeMs,
                         std::optional<bool> autoplay = std::nullopt, bool keepPlayhead = false);

// The same after dropping the pending seek target.
Task<void> seekPreview(EditorPlaybackState& state, int64_t timeMs,
                       std::optional<bool> autoplay = std::nullopt);

// Remembers the playlist and the layout it was built from, then loads it
// into the preview player at an entry, seekOffsetMs after its start or
// tailOffsetMs into its tail.
Task<void> loadPreviewPlaylist(EditorPlaybackState& state, std::vector<PlaybackEntry> playlist,
                               int64_t tailOffsetMs, bool autoplay, std::size_t entryIndex = 0,
                               int64_t seekOffsetMs = 0);

// Ends the editor's own shuttle (timer, stopwatch, rate) and, when
// pausePlayer, pauses a playing preview without waiting for it.
void stopPlayback(EditorPlaybackState& state, bool pausePlayer = true);

}  // namespace tandrel
