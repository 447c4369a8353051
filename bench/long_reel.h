/*
 * Builds fixed data for a long edit: one function gives the reel with its segments, the other the
 * composition laid over it. The two are made separately and meet through the ids "segment-0" to
 * "segment-199", which key the settings, so a change to the id form or the count in one needs the
 * same change in the other. Nothing is random or read from disk, so each run gets the same input.
 */
#pragma once

// A long reel for benchmarks: 200 segments, their settings, 300 overlays
// and 2,000 caption lines of eight words.
#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "timeline/reel.h"
#include "timeline/reel_composition.h"

namespace tandrel {

// The long reel's 200 segments of 900 ms, over ten sources ("a0" to "a9").
inline Reel longReelSegments() {
  Reel reel;
  reel.id = "r";
  std::vector<ReelSegment> segments;
  for (int i = 0; i < 200; ++i) {
    // Starts cycle over 19 values and sources over ten, so a pair of source and start comes back
    // only after 190 segments: segment 20 takes "a0" from 1000 to 1900, and segment 190 repeats
    // segment 0.
    const int64_t start = int64_t{1000} * (i % 19);
    segments.push_back(ReelSegment{.id = "segment-" + std::to_string(i),
                                   .assetId = "a" + std::to_string(i % 10),
                                   .startMs = start,
                                   .endMs = start + 900});
  }
  reel.segments = std::move(segments);
  return reel;
}

inline ReelComposition longReel() {
  ReelComposition c;
  std::map<std::string, SegmentSettings> settings;
  for (int64_t i = 0; i < 200; ++i) {
    SegmentSettings s;
    s.speed = 1 + double(i % 3) * 0.25;
    s.transition = TransitionType::fade;
    s.keyframes = std::vector<Keyframe>{{0, 0.5, 0.5, 1, 1, 0, {}}, {800, 0.4, 0.6, 1.2, 1, 5, {}}};
    settings.emplace(fmt::format("segment-{}", i), std::move(s));
  }
  c.settingsBySegment = std::move(settings);
  c.tracks = std::vector<Track>{{"video-1", TrackKind::video, "Video 1"},
                                {"text-1", TrackKind::text, "Teks 1"},
                                {"audio-music", TrackKind::audio, "Musik"}};
  std::vector<VideoClip> videos;
  std::vector<TextOverlay> texts;
  std::vector<AudioClip> audio;
  for (int64_t i = 0; i < 100; ++i) {
    VideoClip v;
    v.id = fmt::format("video-{}", i);
    v.trackId = "video-1";
    v.path = fmt::format("/media/clip-{}.mp4", i);
    // Each kind of overlay starts once a second: a video leaves 100 ms free before the next, a
    // text 200 ms, and the audio clips meet end to end.
    v.start = i * 1000;
    v.duration = 900;
    videos.push_back(v);
    TextOverlay t;
    t.id = fmt::format("text-{}", i);
    t.trackId = "text-1";
    t.text = "Overlay text";
    t.start = i * 1000;
    t.end = i * 1000 + 800;
    texts.push_back(t);
    AudioClip a;
    a.id = fmt::format("audio-{}", i);
    a.trackId = "audio-music";
    a.path = "/music/theme.mp3";
    a.start = i * 1000;
    a.duration = 1000;
    audio.push_back(a);
  }
  c.videos = std::move(videos);
  c.texts = std::move(texts);
  c.audioClips = std::move(audio);
  std::vector<CaptionLine> lines;
  for (int64_t i = 0; i < 2000; ++i) {
    CaptionLine line;
    line.id = fmt::format("line-{}", i);
    line.start = i * 2000;
    line.end = i * 2000 + 1800;
    std::vector<CaptionWord> words;
    // Word times count from the start of their line: they begin at 0 in every line, and the last
    // word ends at 1580, inside the line's 1800 ms.
    for (int64_t w = 0; w < 8; ++w)
      words.push_back({"word", w * 200, w * 200 + 180, {}, {}, false});
    line.words = std::move(words);
    lines.push_back(std::move(line));
  }
  c.captions.enabled = true;
  c.captions.lines = SharedList<CaptionLine>(std::move(lines));
  return c;
}

}  // namespace tandrel
