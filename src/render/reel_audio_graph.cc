/*
 * Writes the sound statements of a reel's filter graph: one stereo stream per segment, delayed
 * streams for overlay videos and audio clips, and the final mix. The functions pass streams on by
 * label through the shared ReelGraph. Overlay video sounds must be emitted before
 * emitAudioClipsAndMix, which copies their labels when it starts. The main sound given to that
 * function sets the length of the mix.
 */
#include <algorithm>

#include "audio/filter_numbers.h"
#include "audio/mix_filters.h"
#include "audio/remix_plan.h"
#include "audio/voice_filters.h"
#include "core/formatting.h"
#include "render/keyframe_expression.h"
#include "render/reel_graph.h"

namespace tandrel {
namespace {

const char* const kStereo = "aformat=sample_fmts=fltp:channel_layouts=stereo";

using graph_text::bracket;
using graph_text::num;
using graph_text::sec;

std::string joined(const std::vector<std::string>& filters) {
  std::string text;
  for (const auto& f : filters) text += (text.empty() ? "" : ",") + f;
  return text;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// The voice effect and its trim back to the played length.
void appendVoiceEffect(std::vector<std::string>& chain, const VoiceEffect& effect,
                       int64_t durationMs) {
  const std::string text = voiceEffectFilter(effect, durationMs);
  if (!text.empty()) chain.push_back(text.substr(1));  // without its leading ","
}

std::vector<std::string> cleanup(const ReelRenderRequest& r, double strength) {
  return voiceCleanupFilters(r.denoiseModel, strength);
}

}  // namespace

// A reel under 3000 ms is not levelled, even with normalize on.
bool levelsLoudness(const ReelGraph& g) {
  return g.composition.audioMix.normalize && g.layout.layerEndMs() >= 3000;
}

void emitSegmentSound(ReelGraph& g, size_t j) {
  const ReelRenderRequest& r = g.request;
  const PlacedSegment& p = g.layout.placements[j];
  const SegmentSettings& s = p.settings;
  const AudioMixSettings& mix = g.composition.audioMix;
  const std::string out = "[a" + std::to_string(j) + "]";

  const RenderAsset* asset = &r.assets.at(p.segment.assetId);
  int64_t delayMs = 0;
  // A master sound replaces the segment's own asset, so the check for an audio stream below looks
  // at the master.
  if (const auto master = masterSoundOf(g, p)) {
    delayMs = master->delayMs;
    asset = &r.assets.at(master->assetId);
  }

  // A silent segment still emits its label with the full placed duration, so the sounds after it
  // keep their time. A speed curve silences the segment too.
  const bool silent = !asset->hasAudio || mix.muteMain || g.composition.mainTrack.muted ||
                      s.volume <= 0 || s.speedCurve != SpeedCurve::none;
  if (silent) {
    g.emit("anullsrc=r=48000:cl=stereo,atrim=0:" + sec(p.durationMs) + "," + kStereo + out);
    return;
  }
  const StreamRead source = g.sources.sound(g, j);
  const int64_t played = std::max<int64_t>(1, p.playingMs());
  std::vector<std::string> chain = {"aresample=48000", kStereo};
  if (delayMs > 0)
    chain.push_back("adelay=" + std::to_string(delayMs) + "|" + std::to_string(delayMs));
  // apad without a length runs forever, so the trim must follow it; together they fill a short
  // source up to the segment's length. With a 200 ms delay and a 5000 ms segment, 4800 ms of sound
  // remain. areverse has to come after the trim because it needs the end of its input before it
  // can output anything.
  append(chain, {"apad", "atrim=0:" + sec(p.segment.lengthMs()), "asetpts=PTS-STARTPTS"});
  if (s.reversed && !p.reversedSourcePath()) chain.push_back("areverse");
  // The trim above counts in source time; from here on times are those of the played sound, which
  // is why the fades use `played`.
  append(chain, atempoChain(s.speed));
  appendVoiceEffect(chain, s.voiceEffect, played);
  // With 2000 ms played the fade-out starts at 1985 ms; sound shorter than 15 ms starts it at 0.
  if (mix.cutFades) {
    // The fade-out ends where the played sound ends, before any hold.
    chain.push_back("afade=t=in:d=0.015,afade=t=out:st=" + sec(std::max<int64_t>(0, played - 15)) +
                    ":d=0.015");
  }
  if (s.holdMs > 0) chain.push_back("apad=pad_dur=" + sec(s.holdMs));
  if (mix.denoise) chain.push_back("afftdn=nf=-25");
  if (mix.speechEnhance > 0) append(chain, cleanup(r, mix.speechEnhance));
  if (s.volume != 1) chain.push_back("volume=" + num(s.volume));
  if (mix.mainVolume != 1) chain.push_back("volume=" + num(mix.mainVolume));
  // No comma is added between the source's trim and the chain, so a trim text has to bring its
  // own.
  g.emit(bracket(source.label) + source.trim + joined(chain) + out);
}

// The label is stored only once its statement is emitted, so a file skipped for lack of sound
// leaves nothing for the mix to look for. Without a fileHasAudio callback the file is taken to
// have sound.
void emitOverlayVideoSound(ReelGraph& g, const VideoClip& clip, const Track& track, int input,
                           size_t k) {
  const ReelRenderRequest& r = g.request;
  // "<n>:a" of a file without sound would fail the whole graph.
  if (r.fileHasAudio && !r.fileHasAudio(clip.path)) return;
  std::vector<std::string> chain = {"aresample=48000", kStereo, "asetpts=PTS-STARTPTS"};
  append(chain, atempoChain(clip.speed));
  appendVoiceEffect(chain, clip.voiceEffect, clip.duration);
  if (clip.volume != 1) chain.push_back("volume=" + num(clip.volume));
  // adelay counts in milliseconds and takes one value per channel, hence the number written twice;
  // a negative start is raised to 0.
  const std::string start = std::to_string(std::max<int64_t>(0, clip.start));
  const std::string label = "oa" + std::to_string(k);
  g.emit("[" + std::to_string(input) + ":a]" + joined(chain) +
         trackVolumeFilter(track.gain, track.pan) + ",adelay=" + start + "|" + start +
         bracket(label));
  g.overlaySounds.push_back(label);
}

// Sorts the clips into music and other sounds, then joins them with the main sound. `a` and `m`
// hold the label to read next and move on with each statement, since a label can be read just
// once.
std::string emitAudioClipsAndMix(ReelGraph& g, const std::string& mainSound) {
  const ReelRenderRequest& r = g.request;
  const AudioMixSettings& mix = g.composition.audioMix;
  std::vector<std::string> music;
  std::vector<std::string> others = g.overlaySounds;
  std::vector<std::string> voiceOver;

  const auto& clips = g.composition.audioClips;
  for (size_t l = 0; l < clips.size(); ++l) {
    const AudioClip& clip = clips[l];
    const auto track = g.composition.trackById(clip.trackId);
    // A clip whose track is not found is still played, without track gain or pan.
    if (track && (track->muted || track->hidden)) continue;
    const std::string file = inputFile(clip.path, clip.path);
    // A file without a sound stream would leave "<n>:a" matching nothing.
    if (r.fileHasAudio && !r.fileHasAudio(clip.path)) continue;
    const std::string idx = std::to_string(l);
    // Remix pieces carry their own times within the file, so the input is opened whole; a plain
    // clip is sought and limited by input options.
    const bool remix = clip.remixPieces.size() > 1;
    const int q = g.addInput(
        remix ? std::vector<std::string>{}
              : std::vector<std::string>{"-ss", sec(clip.sourceOffset), "-t", sec(clip.duration)},
        file);
    std::string source = std::to_string(q) + ":a";
    if (remix) {
      const size_t count = clip.remixPieces.size();
      std::string split =
          "[" + source + "]aresample=48000," + kStereo + ",asplit=" + std::to_string(count);
      for (size_t m = 0; m < count; ++m) split += "[rs" + idx + "_" + std::to_string(m) + "]";
      g.emit(split);
      for (size_t m = 0; m < count; ++m) {
        const std::string piece = idx + "_" + std::to_string(m);
        const auto& [from, to] = clip.remixPieces[m];
        g.emit("[rs" + piece + "]atrim=" + sec(from) + ":" + sec(to) + ",asetpts=PTS-STARTPTS[rp" +
               piece + "]");
      }
      // Folds the pieces from the left: rp_0 with rp_1 gives rj_1, that with rp_2 gives rj_2. Each
      // join overlaps its two sides, so three pieces come out two crossfades shorter than their
      // sum.
      std::string f = "rp" + idx + "_0";
      for (size_t m = 1; m < count; ++m) {
        const std::string piece = idx + "_" + std::to_string(m);
        g.emit(bracket(f) + "[rp" + piece + "]acrossfade=d=" + sec(kRemixCrossfadeMs) +
               ":c1=tri:c2=tri[rj" + piece + "]");
        f = "rj" + piece;
      }
      g.emit(bracket(f) + "atrim=0:" + sec(clip.duration) + "[rm" + idx + "]");
      source = "rm" + idx;
    }
    // Timestamps restart at 0, so keyframes and fades count from the clip's start. The delay that
    // places the clip in the reel therefore has to come last.
    std::vector<std::string> chain = {"aresample=48000", kStereo, "asetpts=PTS-STARTPTS"};
    if (clip.role == AudioRole::voiceOver && mix.speechEnhance > 0)
      append(chain, cleanup(r, mix.speechEnhance));
    appendVoiceEffect(chain, clip.voiceEffect, clip.duration);
    if (clip.volume != 1) chain.push_back("volume=" + num(clip.volume));
    if (!clip.volumeKeyframes.empty()) {
      ExpressionPoints points;
      for (const VolumeKeyframe& k : clip.volumeKeyframes) points.emplace_back(k.time, k.level);
      // The volume is evaluated once per audio frame; frames of 480 samples at 48000 Hz make steps
      // of 10 ms.
      append(chain, {"asetnsamples=n=480:p=0",
                     "volume=volume='" + keyframeExpression(points) + "':eval=frame"});
    }
    // Fades longer than the clip are cut to it: FFmpeg refuses a start
    // before 0.
    const int64_t fadeIn = std::clamp<int64_t>(clip.fadeIn, 0, clip.duration);
    const int64_t fadeOut = std::clamp<int64_t>(clip.fadeOut, 0, clip.duration);
    if (fadeIn > 0) chain.push_back("afade=t=in:st=0:d=" + sec(fadeIn));
    if (fadeOut > 0)
      chain.push_back("afade=t=out:st=" + sec(clip.duration - fadeOut) + ":d=" + sec(fadeOut));
    std::string text = joined(chain);
    if (track) text += trackVolumeFilter(track->gain, track->pan);
    const std::string start = std::to_string(std::max<int64_t>(0, clip.start));
    text += ",adelay=" + start + "|" + start;
    g.emit(bracket(source) + text + "[x" + idx + "]");
    const std::string label = "x" + idx;
    if (clip.role == AudioRole::music)
      music.push_back(label);
    else
      others.push_back(label);
    // A voice-over stands in both lists; ducking uses the second to take it out of the first.
    if (clip.role == AudioRole::voiceOver) voiceOver.push_back(label);
  }

  std::string a = mainSound;
  if (const auto pan = panFilter(g.composition.mainTrack.pan)) {
    g.emit(bracket(a) + *pan + "[apn]");
    a = "apn";
  }
  const auto labels = [](const std::vector<std::string>& list) {
    std::string text;
    for (const auto& l : list) text += bracket(l);
    return text;
  };
  std::vector<std::string> added;
  if (!music.empty()) {
    std::string m = music.front();
    if (music.size() > 1) {
      g.emit(labels(music) + "amix=inputs=" + std::to_string(music.size()) +
             ":duration=longest:normalize=0[mus]");
      m = "mus";
    }
    // Ducking lowers the music by a key signal that is not heard itself. The main sound is split
    // into a heard copy and a key copy, and voice-overs are premixed and split likewise.
    if (mix.ducking) {
      g.emit(bracket(a) + "asplit=2[sp][sc]");
      std::string key = "sc";
      if (!voiceOver.empty()) {
        // The voice-overs return below as the single stream "vo"; left in `others` they would be
        // read twice.
        std::erase_if(others, [&](const std::string& l) {
          return std::find(voiceOver.begin(), voiceOver.end(), l) != voiceOver.end();
        });
        g.emit(labels(voiceOver) + "amix=inputs=" + std::to_string(voiceOver.size()) +
               ":duration=longest:normalize=0,asplit=2[vo][vok]");
        g.emit("[sc][vok]amix=inputs=2:duration=first:normalize=0[key]");
        others.push_back("vo");
        key = "key";
      }
      g.emit(bracket(m) + bracket(key) + duckingFilter(mix.duckDepth) + "[duck]");
      added.push_back("duck");
      a = "sp";
    } else {
      added.push_back(m);
    }
  }
  added.insert(added.end(), others.begin(), others.end());
  if (!added.empty()) {
    // The main sound must be the first input, because duration=first ends the mix with it and cuts
    // longer clips. normalize=0 keeps the levels instead of lowering them by the number of inputs.
    // With "duck" and two other sounds there are 4 inputs.
    g.emit(bracket(a) + labels(added) + "amix=inputs=" + std::to_string(added.size() + 1) +
           ":duration=first:normalize=0[am]");
    a = "am";
  }
  // loudnorm can put out a higher sample rate than it was given, so the sound is brought back to
  // 48 kHz.
  if (levelsLoudness(g)) {
    // loudnorm leaves its channel layout open; the outputs need stereo.
    g.emit(bracket(a) + "loudnorm=I=-14:TP=-1.5:LRA=11,aresample=48000," + kStereo + "[an]");
    a = "an";
  }
  return a;
}

}  // namespace tandrel
