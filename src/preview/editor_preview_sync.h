#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/subscription.h"
#include "preview/playback_entry.h"

namespace tandrel {

class PreviewPlayer;
struct EditorPlaybackState;
struct PlacedSegment;
struct PreviewOverride;
struct TimelineLayout;

// How the editor keeps its preview player and the timeline in step: edits
// reload the playlist only when it changes, a tried-out composition plays
// its range in a loop, player positions move the playhead (speed curves
// set the player's rate), and the marked range repeats on request. Every
// routine does nothing without a reel. Main thread only.

// Same entries in the same order.
bool playlistsEqual(const std::vector<PlaybackEntry>& a, const std::vector<PlaybackEntry>* b);

// The controller's listener: a changed preview override is applied, else
// the playlist is reloaded when the layout changed; then the layers follow
// (once: a reload's seek takes them along).
void onTimelineChanged(EditorPlaybackState& state);

// Reloads the preview at the playhead when the effective layout is a new
// one whose playlist differs from the loaded one. Waits while nothing is
// loaded yet or a seek is pending.
void reloadIfLayoutChanged(EditorPlaybackState& state);

// A new override plays from its range start (the playhead is kept to
// return to); none stops and returns, paused, to the kept playhead.
void applyPreviewOverride(EditorPlaybackState& state, std::shared_ptr<const PreviewOverride> tried);

// Where a player's place in the playlist (entry index, position in its
// file, the still's position when one shows) is on the timeline. None past
// the last placement.
struct PlayerPlace {
  int64_t playheadMs = 0;
  // The placement whose source plays (sourceOffsetMs into its span), else
  // null: the leading still or the placement's hold.
  const PlacedSegment* placement = nullptr;
  double sourceOffsetMs = 0;
};
std::optional<PlayerPlace> playerPlace(const TimelineLayout& layout, std::size_t entry,
                                       int64_t positionMs, std::optional<int64_t> holdMs);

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

// The loop option of the marked range ("play.loopRange"); turning it on
// with the playhead outside the marked range seeks to the range's start.
void setLoopMarkedRange(EditorPlaybackState& state, bool on);

// The editor's listeners on its preview player: positions map to the
// playhead, playing loops a tried-out range and brings the layers along, a
// new entry refreshes, and a swap of the media player brings the layers
// (the main player's filter and volume) to the new one. Listening ends
// with the subscriptions, which the state's owner keeps.
[[nodiscard]] std::vector<Subscription> listenToPreviewPlayer(EditorPlaybackState& state,
                                                              PreviewPlayer& player);

}  // namespace tandrel
