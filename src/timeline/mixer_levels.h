#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "audio/stereo_level.h"
#include "timeline/audio_levels.h"
#include "timeline/media_facts.h"

namespace tandrel {

struct ReelComposition;
struct TimelineLayout;

// The estimated levels at one time: everything heard, and each track that
// sounds then ("__main__" for the main sequence), in the order of their
// first sound.
struct MixerLevels {
  StereoLevel master = StereoLevel::silent;
  std::vector<std::pair<std::string, StereoLevel>> byTrack;

  // The track's level, silent when it has none.
  const StereoLevel& of(const std::string& trackId) const;
  bool operator==(const MixerLevels&) const = default;
};

// The levels at a time, estimated from the waveform envelopes of what sounds
// (the main sequence, overlay videos with their sound kept, audio clips) with
// their gains, fades, ducking and track pans: peaks of simultaneous sounds
// add, RMS values add by power. Muted or hidden tracks, disabled items and
// sources without an envelope add nothing. Pass the composition as playback
// hears it (solo and track gains applied). Pure and synchronous.
MixerLevels computeMixerLevels(const ReelComposition& composition, const AssetPathLookup& pathOf,
                               int64_t timeMs, const TimelineLayout& layout,
                               const WaveformLookup& waveformOf);

}  // namespace tandrel
