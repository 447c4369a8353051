#pragma once

#include <optional>
#include <string>

#include "audio/waveform_data.h"
#include "core/cancel_token.h"

namespace tandrel {

class FfmpegService;

// Decodes the default audio stream of mediaPath to 4 kHz mono PCM with
// FFmpeg (low priority, no time-out), computes its envelope and writes it to
// wavePath, which is replaced only once the new file is complete. Blocks.
//
// One extraction per wavePath runs at a time in the process: a call for a
// path already being extracted waits for that run and answers its result
// (or its error; after a cancelled run it extracts anew). The PCM working
// file has a name of its own per run and is always deleted.
//
// Throws the ProcessRunner's failures (CancelledFailure when cancelToken
// fires) and std::filesystem::filesystem_error when the file cannot be
// written.
WaveformData extractWaveform(const FfmpegService& ffmpeg, const std::string& mediaPath,
                             const std::string& wavePath,
                             const std::optional<CancelToken>& cancelToken = std::nullopt);

// The envelope of a raw PCM file (16-bit little-endian mono at sampleRate),
// read in 64 KiB pieces. Throws std::filesystem::filesystem_error.
WaveformData waveformOfPcmFile(const std::string& pcmPath, int sampleRate);

}  // namespace tandrel
