#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "timeline/selected_item.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

class TimelineController;
struct AudioClip;

// A sound of the audio library (or a fresh take): its file, its title and
// its length in ms (0 when unknown). The editor passes a library row's
// fields.
struct LibrarySound {
  std::string path{};
  std::string title{};
  int64_t durationMs = 0;

  bool operator==(const LibrarySound&) const = default;
};

// A clip of a library sound. Music runs from 0 with fades of 500 and
// 1500 ms for the sound's length limited to 1000 ms .. the timeline's end
// (the whole timeline when the length is unknown); other roles start at the
// given time and last the sound's length (3000 ms when unknown).
AudioClip audioClipFromLibrary(const std::string& id, const LibrarySound& sound, AudioRole role,
                               int64_t timeMs, int64_t timelineEndMs);
// A voice-over take starting at a time.
AudioClip voiceOverClip(const LibrarySound& sound, int64_t startMs, const std::string& id);

// Replaces the audio clip with the clip's id; commits with the key.
void updateAudioClip(TimelineController& controller, const AudioClip& clip,
                     std::optional<std::string> key = {});
// Adds a clip of the sound at the time, commits and selects it.
SelectedItem addLibraryAudioClip(TimelineController& controller, int64_t timeMs,
                                 const LibrarySound& sound, AudioRole role);
// Adds a voice-over take at the time, commits and selects it.
SelectedItem addVoiceOverClip(TimelineController& controller, int64_t timeMs,
                              const LibrarySound& sound);

}  // namespace tandrel
