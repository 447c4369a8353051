/*
 * Turns a voice effect into FFmpeg filter text. filterChain picks the stages for the preset, with
 * intensity clamped to 0..1 where it shapes a stage, and the other functions wrap that chain:
 * voiceEffectFilter with a leading comma so it can follow an existing chain, the player functions
 * as one lavfi graph. Stages run in the order they are listed, so reordering them changes the
 * sound.
 */
#include "audio/voice_filters.h"

#include <algorithm>
#include <cmath>

#include "audio/filter_numbers.h"
#include "audio/mix_filters.h"
#include "core/formatting.h"

namespace tandrel {
namespace {

using V = VoicePreset;

constexpr const char* kResample = "aresample=48000";

std::string lavfi(const std::vector<std::string>& items) {
  std::string text = "lavfi=[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ',';
    text += items[i];
  }
  return text + "]";
}

// The pitch presets set their rate as 48000 times a ratio, so the pitch comes out right only if
// the sound enters at 48 kHz.
std::vector<std::string> resampledChain(const VoiceEffect& effect) {
  std::vector<std::string> items{kResample};
  const auto chain = effect.filterChain();
  items.insert(items.end(), chain.begin(), chain.end());
  return items;
}

}  // namespace

double VoiceEffect::pitchSemitones() const {
  const double a = std::clamp(intensity, 0.0, 1.0);
  if (preset == V::chipmunk) return 3 + 6 * a;
  if (preset == V::deep) return -(2 + 5 * a);
  return 0;
}

std::pair<double, double> VoiceEffect::echoDelays() const {
  const double a = std::clamp(intensity, 0.0, 1.0);
  return {120 + 180 * a, 260 + 340 * a};
}

std::vector<std::string> VoiceEffect::filterChain() const {
  const double a = std::clamp(intensity, 0.0, 1.0);
  switch (preset) {
    case V::normal:
      return {};
    case V::chipmunk:
    case V::deep: {
      // asetrate relabels the samples, which shifts pitch and speed together; aresample returns to
      // 48 kHz and atempo by the inverse ratio restores the length. Chipmunk at intensity 1 is 9
      // semitones up: ratio 1.681793, asetrate=80726, atempo=0.594604.
      const double ratio = std::pow(2.0, pitchSemitones() / 12);
      std::vector<std::string> chain{"asetrate=" + std::to_string(std::llround(48000 * ratio)),
                                     kResample};
      for (auto& stage : atempoChainPrecise(1 / ratio)) chain.push_back(std::move(stage));
      if (preset == V::deep) {
        chain.push_back("equalizer=f=150:t=q:w=1:g=" + formatFilterNumber(2 + 2 * a));
      }
      return chain;
    }
    case V::robot:
      // The real part becomes 0 and the imaginary part the bin's magnitude, so the phase is
      // discarded. The quotes keep the commas inside hypot from splitting the filter chain.
      return {
          "afftfilt=real='hypot(re,im)*sin(0)':imag='hypot(re,im)*cos(0)':win_size=512:"
          "overlap=0.75",
          "volume=0.8"};
    case V::telephone:
      // Running a filter twice doubles the steepness of its cut-off.
      return {"highpass=f=300",
              "highpass=f=300",
              "lowpass=f=3400",
              "lowpass=f=3400",
              "acrusher=bits=10:mode=log:aa=1:mix=0.25",
              "volume=1.4"};
    case V::radio:
      return {"highpass=f=200", "lowpass=f=5000", "equalizer=f=1500:t=q:w=1:g=4", "volume=1.5",
              "asoftclip=type=tanh"};
    case V::cave: {
      const auto [first, second] = echoDelays();
      // Intensity 0.5 gives delays of 210 and 430 ms with decays of 0.425 and 0.3.
      return {"aecho=0.8:0.7:" + formatFilterNumber(first) + "|" + formatFilterNumber(second) +
              ":" + formatFilterNumber(0.25 + 0.35 * a) + "|" + formatFilterNumber(0.15 + 0.3 * a)};
    }
    case V::megaphone:
      return {"highpass=f=500",
              "lowpass=f=4000",
              "equalizer=f=2000:t=q:w=1:g=6",
              "volume=" + formatFilterNumber(2 + 6 * a),
              "asoftclip=type=atan",
              "volume=0.6"};
  }
  return {};
}

std::vector<std::string> atempoChainPrecise(double factor) {
  std::vector<std::string> stages;
  // Each stage takes out a factor of 2, so 5 becomes atempo=2, atempo=2, atempo=1.250000.
  while (factor > 2) {
    stages.emplace_back("atempo=2");
    factor /= 2;
  }
  while (factor < 0.5) {
    stages.emplace_back("atempo=0.5");
    factor *= 2;
  }
  stages.push_back("atempo=" + formatFixed(factor, 6));
  return stages;
}

std::string textOf(const VoiceEffect& effect) {
  return "VoiceEffect(" + std::string(nameOf(effect.preset)) + ", " +
         formatFilterNumber(effect.intensity) + ")";
}

std::string voiceEffectFilter(const VoiceEffect& effect, int64_t durationMs) {
  if (!effect.isActive()) return {};
  std::string text;
  for (const auto& filter : effect.filterChain()) text += "," + filter;
  return text + ",atrim=0:" + formatSecondsArg(std::max<int64_t>(durationMs, 1));
}

std::string voiceEffectPlayerFilter(const VoiceEffect& effect) {
  if (!effect.isActive()) return {};
  return lavfi(resampledChain(effect));
}

std::string playerAudioFilterText(const VoiceEffect& effect, double pan) {
  const auto pan_ = panFilter(pan);
  if (!pan_) return voiceEffectPlayerFilter(effect);
  std::vector<std::string> items;
  if (effect.isActive()) items = resampledChain(effect);
  // The pan comes after the voice stages; without an active effect it stands alone and no
  // resampling is added.
  items.push_back(*pan_);
  return lavfi(items);
}

}  // namespace tandrel
