#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tandrel::testing {

// Sound files made by ffmpeg for the analyses. `extension` picks the
// container and codec: "wav" (32-bit float PCM), "m4a" (AAC 160 kbit/s) or
// "mp3".

// A 1 kHz click of 30 ms decaying from every multiple of the beat period
// (60000 / bpm ms, from 0) over a quiet 220 Hz bed.
std::filesystem::path makeClickTrack(const std::filesystem::path& folder, double bpm,
                                     double seconds, int rate = 44100,
                                     const std::string& extension = "wav");

// Speech-like bursts: pink noise switched on and off by a sum of slow sines.
std::filesystem::path makeBursts(const std::filesystem::path& folder, const std::string& name,
                                 double seconds, int rate = 8000);

// A copy of the file delayed by `delay` (adelay syntax: "1500" is ms, "81S"
// samples) at the rate, so it runs longer by as much; with noise > 0 white
// noise of that amplitude is mixed in, and gainDb changes the level.
std::filesystem::path makeDelayedCopy(const std::filesystem::path& source,
                                      const std::filesystem::path& target, const std::string& delay,
                                      int rate, double noise = 0, double gainDb = 0);

// A sine tone of the length at the rate.
std::filesystem::path makeTone(const std::filesystem::path& folder, double seconds, int rate,
                               const std::string& extension);

// An 8 s 440 Hz tone at 48 kHz ("gaps.wav", 16-bit PCM), silent over
// 1.0-1.8, 3.3-4.5 and 6.0-6.4 s.
std::filesystem::path makeGappedTone(const std::filesystem::path& folder);

// The click times in ms of a click track: k * 60000 / bpm below the length.
std::vector<double> clickTimesMs(double bpm, double seconds);

}  // namespace tandrel::testing
