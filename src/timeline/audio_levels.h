#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "timeline/media_facts.h"

namespace tandrel {

struct AudioClip;
struct AudioMixSettings;
struct ReelComposition;
struct TimelineLayout;
struct WaveformData;

// How loud things play, asked many times a second by the preview's players
// and the meters. Pure: no files are read (waveforms come through a lookup).

// The gain 0..2 of a clip at a timeline time: volume, envelope, fades, and
// ducking of music while speech is heard.
double gainAt(const AudioClip& clip, int64_t timeMs, const AudioMixSettings& mix,
              bool speechActive);
// The level of the clip's volume keyframes at ms from its start (1 without
// keyframes); linear between keys, flat outside them.
double volumeEnvelopeAt(const AudioClip& clip, int64_t clipMs);
// The source time the clip plays at a timeline time, through its remix
// pieces (joined by 120 ms crossfades) when it has any.
int64_t sourceTimeAt(const AudioClip& clip, int64_t timeMs);

// What the main sequence sounds at a time.
struct MainAudioSample {
  std::string path;
  int64_t sourceMs = 0;
  double gain = 1;

  bool operator==(const MainAudioSample&) const = default;
};

// Index of the placement heard at a time: the last one whose start plus
// transition overlap is at or before it (the outgoing one during a
// transition), else the first. The layout must have placements.
size_t soundingPlacementIndex(const TimelineLayout& layout, int64_t timeMs);

// Nothing where the main sound is muted or hidden, in gaps and after the
// main sequence, in a hold, on a speed curve, or for media without a path.
std::optional<MainAudioSample> mainAudioAt(const ReelComposition& composition,
                                           const TimelineLayout& layout, int64_t timeMs,
                                           const AssetPathLookup& pathOf);

using WaveformLookup = std::function<const WaveformData*(const std::string& mediaPath)>;

// True when the main sound and the heard voice-over clips together are
// louder than the speech threshold around the time.
bool isVoiceActiveAt(const ReelComposition& composition, const AssetPathLookup& pathOf,
                     int64_t timeMs, const TimelineLayout& layout,
                     const WaveformLookup& waveformOf);

// The RMS of the peaks in a window around a centre time, scaled by 1/√2
// (0 .. about 0.71); 0 for a window without peaks.
double waveformLevelAround(const WaveformData& waveform, int64_t centreMs, int64_t windowMs);

}  // namespace tandrel
