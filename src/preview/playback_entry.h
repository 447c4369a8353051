#pragma once

#include <cstdint>
#include <string>

namespace tandrel {

// One range of a preview playlist. Times in ms of the source.
struct PlaybackEntry {
  // The file to play; empty for a still (nothing decoded, only time passes).
  std::string path;
  int64_t inMs = 0;
  // Where the entry ends: its stop-at bound.
  int64_t outMs = 0;
  // The media player's playback rate for the entry (1 is normal speed).
  double rate = 1.0;
  // How long the last frame stays on screen after outMs (a held frame and
  // the gap after it); 0 for none.
  int64_t tailMs = 0;

  bool operator==(const PlaybackEntry&) const = default;
};

}  // namespace tandrel
