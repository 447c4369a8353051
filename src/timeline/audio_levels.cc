/*
 * Works out, for one instant on the timeline, how loud a clip plays, which moment of its source it
 * sounds and whether speech is heard. isVoiceActiveAt takes the main sound from mainAudioAt and
 * the voice-overs' source times from sourceTimeAt, measures each with waveformLevelAround and
 * holds the combined level against a threshold. Its answer suits gainAt's speechActive argument,
 * so it has to be known before the gain of ducked music is asked for. No state is kept between
 * calls.
 */
#include "timeline/audio_levels.h"

#include <algorithm>
#include <cmath>

#include "audio/remix_plan.h"
#include "audio/waveform_data.h"
#include "timeline/reel_composition.h"
#include "timeline/time_math.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

constexpr int64_t kVoiceWindowMs = 420;
constexpr int64_t kVoiceLeadMs = 190;
constexpr double kVoiceThreshold = 0.015;

// (level × gain)² of a waveform around a source time; 0 when unknown.
double speechEnergy(const WaveformLookup& waveformOf, const std::string& path, int64_t sourceMs,
                    double gain) {
  if (gain <= 0 || !waveformOf) return 0;
  const WaveformData* waveform = waveformOf(path);
  if (!waveform) return 0;
  // The window is centred 190 ms before the source time, so its 420 ms reach from 400 ms before
  // that time to 20 ms after it.
  const double level =
      waveformLevelAround(*waveform, sourceMs - kVoiceLeadMs, kVoiceWindowMs) * gain;
  // Squared so that the caller can add up several sources as power and take a single root at the
  // end.
  return level * level;
}

}  // namespace

double gainAt(const AudioClip& clip, int64_t t, const AudioMixSettings& mix, bool speechActive) {
  // The end is exclusive, so of two clips that meet at a cut only the later one sounds there.
  if (t < clip.start || t >= clip.end()) return 0;
  const int64_t in = t - clip.start;
  const int64_t left = clip.end() - t;
  double g = clip.volume * volumeEnvelopeAt(clip, in);
  // Fades multiply the envelope and each other, so they may overlap: 250 ms into a 1000 ms fade-in
  // gives a factor of 0.25.
  if (clip.fadeIn > 0 && in < clip.fadeIn) g *= double(in) / double(clip.fadeIn);
  if (clip.fadeOut > 0 && left < clip.fadeOut) g *= double(left) / double(clip.fadeOut);
  if (clip.role == AudioRole::music && mix.ducking && speechActive) g *= mix.duckingGain();
  return clampTo(g, 0.0, 2.0);
}

// Relies on the keys being sorted by time, as the first key at or after u ends the search.
double volumeEnvelopeAt(const AudioClip& clip, int64_t u) {
  const auto& keys = clip.volumeKeyframes;
  if (keys.empty()) return 1;
  if (u <= keys[0].time) return keys[0].level;
  for (size_t j = 1; j < keys.size(); ++j) {
    if (u > keys[j].time) continue;
    // Of keys sharing the time, the last one holds there (a step).
    while (j + 1 < keys.size() && keys[j + 1].time == u) ++j;
    const VolumeKeyframe& a = keys[j - 1];
    const VolumeKeyframe& b = keys[j];
    // Keys that share a time would divide by zero below. With levels 1 and 0.2 both at 500 ms, 499
    // still ramps towards 1 and 500 gives 0.2.
    if (a.time == b.time) return b.level;
    return a.level + (b.level - a.level) * double(u - a.time) / double(b.time - a.time);
  }
  return keys.back().level;
}

int64_t sourceTimeAt(const AudioClip& clip, int64_t t) {
  const int64_t e = clampTo<int64_t>(t - clip.start, 0, std::max<int64_t>(clip.duration, 0));
  if (clip.remixPieces.empty()) return clip.sourceOffset + e;
  int64_t acc = 0;
  for (size_t i = 0; i < clip.remixPieces.size(); ++i) {
    const auto& [from, to] = clip.remixPieces[i];
    const bool last = i + 1 == clip.remixPieces.size();
    // Each piece but the last gives up its crossfade to the next. With pieces 1000-3000 and
    // 5000-6000 the first counts 1880 ms, so 2000 ms into the clip is source time 5120.
    const int64_t length = to - from - (last ? 0 : kRemixCrossfadeMs);
    if (e < acc + length || last) return from + (e - acc);
    acc += length;
  }
  return clip.sourceOffset + e;
}

size_t soundingPlacementIndex(const TimelineLayout& layout, int64_t t) {
  // Searched from the back so that the latest placement past its overlap wins: one starting at
  // 4000 with a 500 ms overlap is picked from 4500 on.
  for (size_t i = layout.placements.size(); i-- > 0;) {
    const PlacedSegment& p = layout.placements[i];
    if (p.startMs + p.overlapMs <= t) return i;
  }
  return 0;
}

std::optional<MainAudioSample> mainAudioAt(const ReelComposition& composition,
                                           const TimelineLayout& layout, int64_t t,
                                           const AssetPathLookup& pathOf) {
  const Track& main = composition.mainTrack;
  if (main.muted || main.hidden || composition.audioMix.muteMain || layout.placements.empty() ||
      layout.isUncoveredAt(t) || t >= layout.layerEndMs()) {
    return std::nullopt;
  }
  const PlacedSegment& p = layout.placements[soundingPlacementIndex(layout, t)];
  const auto path = pathOf ? pathOf(p.segment.assetId) : std::nullopt;
  // The index falls back to 0 when no placement qualifies, so the time can still lie before the
  // placement's start.
  if (!path || t < p.startMs) return std::nullopt;
  if (t - p.startMs >= p.playingMs() || p.settings.speedCurve != SpeedCurve::none) {
    return std::nullopt;
  }
  const int64_t g = p.sourceOffsetAt(t - p.startMs);
  // Reversed segments count back from their end: 1000 ms into the source range 2000-6000 is 3000
  // forwards and 5000 reversed.
  const int64_t source = p.settings.reversed ? p.segment.endMs - g : p.segment.startMs + g;
  return MainAudioSample{*path, source, composition.audioMix.mainVolume * p.settings.volume};
}

bool isVoiceActiveAt(const ReelComposition& composition, const AssetPathLookup& pathOf, int64_t t,
                     const TimelineLayout& layout, const WaveformLookup& waveformOf) {
  double sum = 0;
  if (const auto main = mainAudioAt(composition, layout, t, pathOf)) {
    sum = speechEnergy(waveformOf, main->path, main->sourceMs, main->gain);
  }
  for (const AudioClip& clip : composition.audioClips) {
    if (clip.role != AudioRole::voiceOver || clip.disabled || t < clip.start || t >= clip.end()) {
      continue;
    }
    const auto track = composition.trackById(clip.trackId);
    // A clip whose track is not found still counts as heard.
    if (track && (track->muted || track->hidden)) continue;
    sum += speechEnergy(waveformOf, clip.path, sourceTimeAt(clip, t), clip.volume);
  }
  // The root turns the summed power back into a level. Two sources at 0.012 each give about 0.017
  // and pass together, though neither would alone.
  return std::sqrt(sum) > kVoiceThreshold;
}

double waveformLevelAround(const WaveformData& waveform, int64_t c, int64_t w) {
  if (waveform.peaks.empty()) return 0;
  // (c ∓ w/2) × pps / 1000 as (2c ∓ w) × pps / 2000, floored and ceiled
  // exactly: a double product is off by one peak for many rates.
  const int64_t pps = waveform.peaksPerSecond;
  // Rounding outwards takes in partly covered peaks: centre 1000, width 420 and 50 peaks per
  // second give 39.5 and 60.5, hence peaks 39 to 60.
  const int64_t first = floorDiv((2 * c - w) * pps, 2000);
  const int64_t last = ceilDiv((2 * c + w) * pps, 2000);
  const int64_t end = std::min<int64_t>(last, int64_t(waveform.peaks.size()));
  double sum = 0;
  int64_t count = 0;
  for (int64_t i = std::max<int64_t>(first, 0); i < end; ++i) {
    const double v = waveform.peaks[size_t(i)] / 255.0;
    // The fourth power makes this the RMS of v², not of v: a steady 128 gives about 0.252, and
    // 0.178 after the final factor.
    sum += v * v * v * v;
    ++count;
  }
  return count == 0 ? 0 : std::sqrt(sum / double(count)) * 0.7071067811865476;
}

}  // namespace tandrel
