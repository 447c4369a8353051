#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "preview/sync_action.h"
#include "preview/task.h"
#include "timeline/audio_mix_settings.h"

namespace tandrel {

class MediaPlayer;
struct AudioClip;
struct AudioLayerRequest;

using MediaPlayerFactory = std::function<std::unique_ptr<MediaPlayer>()>;

// A file that already carries a clip's voice effect, and the source time at
// which it starts.
struct ProcessedAudio {
  std::string path;
  int64_t startMs = 0;
};

// The media player of one audio clip.
struct AudioClipPlayerSlot {
  AudioClipPlayerSlot(std::string path, std::shared_ptr<MediaPlayer> player);

  // Opens the file paused, waits for its duration (at most 5 s) and seeks to
  // the position.
  Task<void> open(int64_t positionMs);

  std::string path;
  std::shared_ptr<MediaPlayer> player;
  double rate = 1;  // the rate last set
};

// The media players of the audio clips near the playhead (at most six),
// sound only, with the same windows, order and step keeping as
// VideoLayerPlayers. A clip with a voice effect plays its processed file
// when the resolver has one (without a live filter), else its own file with
// the effect as a live filter. Main thread only.
class AudioClipPlayers {
 public:
  static constexpr size_t kMaxPlayers = 6;
  // The processed file of a clip with a voice effect, or none yet.
  using SourceResolver = std::function<std::optional<ProcessedAudio>(const AudioClip&)>;

  // makePlayer: sound-only media players (no video, no render context).
  explicit AudioClipPlayers(MediaPlayerFactory makePlayer);
  ~AudioClipPlayers();
  AudioClipPlayers(const AudioClipPlayers&) = delete;
  AudioClipPlayers& operator=(const AudioClipPlayers&) = delete;

  // silencedIds: clips heard at volume 0; pans: -1..1 by clip id; ducking:
  // whether music is lowered now.
  Task<void> sync(std::vector<AudioClip> items, int64_t timeMs, AudioMixSettings mix,
                  std::set<std::string> silencedIds, std::map<std::string, double> pans,
                  bool playing, bool ducking, SourceResolver resolveSource);
  // The same with the clips shared (preview_layer_requests.h).
  Task<void> sync(AudioLayerRequest request);
  void dispose();
  bool disposed() const;
  // The slot of a clip, or null.
  const AudioClipPlayerSlot* slotFor(const std::string& clipId) const;

  const SyncTuning& tuning() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tandrel
