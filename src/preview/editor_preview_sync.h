#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "preview/playback_entry.h"

namespace tandrel {

struct EditorPlaybackState;
struct PlacedSegment;
struct PreviewOverride;

// How the editor keeps its preview player and the timeline in step: edits
// reload the playlist only when it changes, a tried-out composition plays
// its range in a loop, player positions move the playhead (speed curves
// set the player's rate), and the marked range repeats on request. Every
// routine does nothing without a reel. Main thread only.

// Same entries in the same order.
bool playlistsEqual(const std::vector<PlaybackEntry>& a, const std::vector<PlaybackEntry>* b);

// A source offset (clamped to the source span) as a whole-ms offset into
// the placement.
int64_t timelineOffsetAt(const PlacedSegment& placement, double sourceOffsetMs);

// The controller's listener: a changed preview override is applied, else
// the playlist is reloaded when the layout changed; then the layers follow.
void onTimelineChanged(EditorPlaybackState& state);

// Reloads the preview at the playhead when the effective layout is a new
// one whose playlist differs from the loaded one. Waits while nothing is
// loaded yet or a seek is pending.
void reloadIfLayoutChanged(EditorPlaybackState& state);

// A new override plays from its range start (the playhead is kept to
// return to); none stops and returns, paused, to the kept playhead.
void applyPreviewOverride(EditorPlaybackState& state, std::shared_ptr<const PreviewOverride> tried);

// The player's position, still position and playing listeners: maps the
// player's place in the playlist to the playhead.
void onPreviewPosition(EditorPlaybackState& state);

// Restarts the override's range at its end (also once playback stopped
// within 120 ms of it).
void loopPreviewOverride(EditorPlaybackState& state);

// While the loop option is on, returns from the marked range's end to its
// start.
void loopMarkedRange(EditorPlaybackState& state);

// The player moved to another entry or media player.
void onPlaylistEntryChanged(EditorPlaybackState& state);

}  // namespace tandrel
