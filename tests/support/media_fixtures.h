#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tandrel::testing {

// Makes a 0.6-second 160x90 H.264 clip at 25 fps with an AAC tone in the
// folder with ffmpeg (testsrc2 and sine) and returns its file.
std::filesystem::path makeTestClip(const std::filesystem::path& folder);

// A half-second mp3 tone with a 64x64 JPEG cover as attached picture.
std::filesystem::path makeCoverArtMp3(const std::filesystem::path& folder);

// A stream copy of the clip whose video carries the display rotation that
// "-metadata:s:v:0 rotate=90" gives (FFmpeg 5.1 writes it as a display
// matrix; a re-encode would drop it).
std::filesystem::path makeRotatedCopy(const std::filesystem::path& clip);

// Runs ffmpeg with "-v error -y" and the arguments; throws when it fails.
void runTestFfmpeg(const std::vector<std::string>& arguments);

// Writes the output of runTestFfmpeg(arguments + {file}) to the file. The
// arguments may name no input file: generated media (lavfi sources) only.
// Each distinct output is made once per build, in <build>/test-media under
// a name from the arguments and the ffmpeg program, and copied from there,
// so the many test programs that start from the same media do not each
// encode it again; the copy is the test's own.
void makeMedia(const std::vector<std::string>& arguments, const std::filesystem::path& file);

// (start, end) in ms of every packet ffprobe reads from the file, in file
// order; throws when ffprobe fails.
std::vector<std::pair<int64_t, int64_t>> probePacketTimes(const std::filesystem::path& file);

// The sound of a file (or of its stretch from..to seconds) as mono float
// samples at the rate, decoded by ffmpeg.
std::vector<float> decodeMonoSamples(const std::filesystem::path& file, int rate,
                                     double fromSeconds = 0, double toSeconds = 0);

// The frequency of a tone from its rising zero crossings; 0 without two.
double zeroCrossingFrequency(const std::vector<float>& samples, int rate);

}  // namespace tandrel::testing
