/*
 * Estimates stereo meter levels at one moment from stored waveform envelopes, without decoding
 * sound. computeMixerLevels works out source time and gain for the main sequence, the overlay
 * videos and the audio clips in turn, and passes each to one lambda that reads the envelope,
 * applies the pan and adds to both the track's sums and the master's. The sums become levels only
 * at the end, because RMS values have to be added as power first.
 */
#include "timeline/mixer_levels.h"

#include <cmath>

#include "audio/mix_filters.h"
#include "audio/waveform_data.h"
#include "timeline/reel_composition.h"
#include "timeline/timed_clips.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

namespace {

// The sums of one track's (or the master's) contributions.
struct LevelAccumulator {
  double peakLeft = 0;
  double peakRight = 0;
  double powerLeft = 0;
  double powerRight = 0;

  // Peaks add directly, as the worst case of sounds peaking together, while RMS values add as
  // squares: RMS values of 0.3 and 0.4 at unit gain give 0.5, peaks of 0.3 and 0.4 give 0.7.
  void add(double peak, double rms, double gainLeft, double gainRight) {
    peakLeft += peak * gainLeft;
    peakRight += peak * gainRight;
    powerLeft += (rms * gainLeft) * (rms * gainLeft);
    powerRight += (rms * gainRight) * (rms * gainRight);
  }
  StereoLevel level() const {
    return {peakLeft, peakRight, std::sqrt(powerLeft), std::sqrt(powerRight)};
  }
};

// A track that exists and is muted or hidden keeps its items silent.
bool mixerTrackSilenced(const ReelComposition& composition, const std::string& trackId) {
  const std::optional<Track> track = composition.trackById(trackId);
  return track && (track->muted || track->hidden);
}

}  // namespace

// The reference points into byTrack or to the shared silent level, so it must not outlive a change
// to this object.
const StereoLevel& MixerLevels::of(const std::string& trackId) const {
  for (const auto& [id, level] : byTrack)
    if (id == trackId) return level;
  return StereoLevel::silent;
}

MixerLevels computeMixerLevels(const ReelComposition& composition, const AssetPathLookup& pathOf,
                               int64_t timeMs, const TimelineLayout& layout,
                               const WaveformLookup& waveformOf) {
  const AudioMixSettings& mix = composition.audioMix;
  const bool voiceActive =
      mix.ducking && isVoiceActiveAt(composition, pathOf, timeMs, layout, waveformOf);
  LevelAccumulator master;
  std::vector<std::pair<std::string, LevelAccumulator>> tracks;

  const auto contribute = [&](const std::string& key, const std::string& path, int64_t sourceMs,
                              double gain) {
    // Written as a negation so that a NaN gain is turned away too.
    if (!(gain > 0)) return;
    const WaveformData* envelope = waveformOf ? waveformOf(path) : nullptr;
    if (envelope == nullptr) return;
    const std::optional<Track> track = composition.trackById(key);
    const auto [gainLeft, gainRight] = panGains(track ? track->pan : 0);
    // The envelope's highest value within 30 ms either side is squared before the gain applies:
    // 0.5 at gain 1 gives a peak of 0.25.
    const double root = envelope->peakBetween(sourceMs - 30, sourceMs + 30);
    const double peak = root * root * gain;
    const double rms = waveformLevelAround(*envelope, sourceMs, 300) * gain;
    LevelAccumulator* sums = nullptr;
    for (auto& [id, acc] : tracks)
      if (id == key) sums = &acc;
    // The pointer is used at once and not kept, since a later emplace_back may move the vector's
    // elements.
    if (sums == nullptr) sums = &tracks.emplace_back(key, LevelAccumulator{}).second;
    sums->add(peak, rms, gainLeft, gainRight);
    master.add(peak, rms, gainLeft, gainRight);
  };

  if (const auto main = mainAudioAt(composition, layout, timeMs, pathOf))
    contribute(std::string(kMainTrackId), main->path, main->sourceMs, main->gain);

  for (const VideoClip& clip : composition.videos) {
    if (!clip.keepAudio || clip.disabled) continue;
    if (mixerTrackSilenced(composition, clip.trackId)) continue;
    if (timeMs < clip.start || timeMs >= clip.start + clip.duration) continue;
    // Time on the clip runs at its speed: with start 2000, sourceIn 500 and speed 2, time 3000
    // reads the source at 2500. The end of the clip is already outside it.
    const int64_t sourceMs =
        clip.sourceIn + std::llround(static_cast<double>(timeMs - clip.start) * clip.speed);
    contribute(clip.trackId, clip.path, sourceMs, clip.volume);
  }

  for (const AudioClip& clip : composition.audioClips) {
    if (clip.disabled || mixerTrackSilenced(composition, clip.trackId)) continue;
    const double gain = gainAt(clip, timeMs, mix, voiceActive);
    if (gain > 0) contribute(clip.trackId, clip.path, sourceTimeAt(clip, timeMs), gain);
  }

  MixerLevels levels;
  levels.master = master.level();
  levels.byTrack.reserve(tracks.size());
  for (const auto& [id, sums] : tracks) levels.byTrack.emplace_back(id, sums.level());
  return levels;
}

}  // namespace tandrel
