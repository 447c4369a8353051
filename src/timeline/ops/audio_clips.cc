/*
 * Builds audio clips from library sounds and voice-over takes and puts them on the timeline.
 * Building is kept apart from the controller: audioClipFromLibrary decides start, length and fades
 * by role, and appendAndSelect commits the finished clip and selects it. Changes to an existing
 * clip go through updateAudioClip instead, which replaces by id.
 */
#include "timeline/ops/audio_clips.h"

#include "timeline/reel_composition.h"
#include "timeline/time_math.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

constexpr int64_t kShortestMusicMs = 1000;
constexpr int64_t kUnknownSoundMs = 3000;

AudioClip clipOf(const std::string& id, const LibrarySound& sound, AudioRole role, int64_t start,
                 int64_t duration) {
  AudioClip clip;
  clip.id = id;
  clip.path = sound.path;
  clip.role = role;
  clip.label = sound.title;
  clip.start = start;
  clip.duration = duration;
  return clip;
}

// The selection takes the id before the clip is moved away, and the commit comes before the select
// so that the selected clip is already in the composition.
SelectedItem appendAndSelect(TimelineController& controller, AudioClip clip) {
  const SelectedItem added{SelectionKind::audio, clip.id};
  ReelComposition next = controller.composition();
  std::vector<AudioClip> clips = next.audioClips.toVector();
  clips.push_back(std::move(clip));
  next.audioClips = SharedList<AudioClip>(std::move(clips));
  controller.commit(std::move(next));
  controller.select(added);
  return added;
}

}  // namespace

AudioClip audioClipFromLibrary(const std::string& id, const LibrarySound& sound, AudioRole role,
                               int64_t timeMs, int64_t timelineEndMs) {
  if (role != AudioRole::music) {
    return clipOf(id, sound, role, timeMs,
                  sound.durationMs > 0 ? sound.durationMs : kUnknownSoundMs);
  }
  // On a timeline shorter than a second the music lasts one second.
  const int64_t wanted = sound.durationMs > 0 ? sound.durationMs : timelineEndMs;
  // On a timeline of 60000, a sound of 90000 or of unknown length gives 60000, and one of 400
  // gives 1000. The given time plays no part for music.
  AudioClip clip = clipOf(id, sound, role, 0, clampTo(wanted, kShortestMusicMs, timelineEndMs));
  clip.fadeIn = 500;
  clip.fadeOut = 1500;
  return clip;
}

AudioClip voiceOverClip(const LibrarySound& sound, int64_t startMs, const std::string& id) {
  // The timeline end of 0 is never read, as only the music role uses it.
  return audioClipFromLibrary(id, sound, AudioRole::voiceOver, startMs, 0);
}

void updateAudioClip(TimelineController& controller, const AudioClip& clip,
                     std::optional<std::string> key) {
  controller.commit(replaceItemById(controller.composition(), clip), std::move(key));
}

SelectedItem addLibraryAudioClip(TimelineController& controller, int64_t timeMs,
                                 const LibrarySound& sound, AudioRole role) {
  // The timeline's end is taken from the layout before the new clip is added.
  return appendAndSelect(controller, audioClipFromLibrary(newId(), sound, role, timeMs,
                                                          controller.layout().layerEndMs()));
}

SelectedItem addVoiceOverClip(TimelineController& controller, int64_t timeMs,
                              const LibrarySound& sound) {
  return appendAndSelect(controller, voiceOverClip(sound, timeMs, newId()));
}

}  // namespace tandrel
