#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/subscription.h"
#include "preview/sync_action.h"
#include "preview/task.h"

namespace tandrel {

class MediaPlayer;
class VideoOutput;
struct VideoClip;
struct VideoLayerRequest;

using MediaPlayerFactory = std::function<std::unique_ptr<MediaPlayer>()>;

// The media player of one overlay layer and the picture it draws into.
struct VideoLayerPlayer {
  VideoLayerPlayer(std::string path, std::shared_ptr<MediaPlayer> player);

  // Opens the file paused, waits for its duration (at most 5 s; a file
  // without one counts as opened) and seeks to the position; then ready.
  Task<void> open(int64_t positionMs);

  std::string path;
  std::shared_ptr<MediaPlayer> player;
  VideoOutput* output;  // the player's
  double rate = 1;      // the rate last set
  bool ready = false;   // opened and positioned
};

// The media players of the overlay video layers near the playhead (at most
// four): opened 1.5 s ahead of an item's start and kept until 2 s after its
// end, nearest starts first, started and stopped at the items' edges and
// kept within a few tens of ms of the playhead. Listeners hear when the set
// of players changed. Runs are serialised and coalesced; a run keeps what it
// touches alive, so disposing during a run frees nothing in use. After
// dispose() sync() does nothing. Main thread only.
class VideoLayerPlayers {
 public:
  static constexpr size_t kMaxPlayers = 4;
  // An item's media file (its proxy, its cached transition render, ...).
  using PathResolver = std::function<std::string(const VideoClip&)>;

  explicit VideoLayerPlayers(MediaPlayerFactory makePlayer);
  ~VideoLayerPlayers();
  VideoLayerPlayers(const VideoLayerPlayers&) = delete;
  VideoLayerPlayers& operator=(const VideoLayerPlayers&) = delete;

  // timeMs: the playhead; silentIds: layers heard at volume 0; pans: -1..1
  // by layer id (0 when absent). Done when the run it asked for ended (at
  // once when it was folded into a later one).
  Task<void> sync(std::vector<VideoClip> items, int64_t timeMs, std::set<std::string> silentIds,
                  std::map<std::string, double> pans, PathResolver resolvePath, bool playing);
  // The same with the layers shared (preview_layer_requests.h): a request
  // of the next time holds the same layers without copying them.
  Task<void> sync(VideoLayerRequest request);
  // The layer's picture once its player is open and positioned.
  VideoOutput* videoOutputFor(const std::string& layerId) const;
  // The entry of a layer, ready or not, or null.
  const VideoLayerPlayer* entryFor(const std::string& layerId) const;
  void dispose();
  bool disposed() const;
  [[nodiscard]] Subscription listen(std::function<void()> listener);

  const SyncTuning& tuning() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tandrel
