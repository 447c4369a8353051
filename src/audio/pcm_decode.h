#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/main_loop.h"

namespace tandrel {

class FfmpegService;

// Mono 32-bit float samples, nominally -1..1; sample i lies i / rate seconds
// after the start of the file's own timeline.
using PcmSamples = std::vector<float>;

// The sound of a media file as mono samples at the rate, decoded by FFmpeg
// into a private temporary folder ("tandrel_pcm…" in the temporary
// directory) that is removed on every path. Blocks the calling worker
// thread. Only an absolute path of an existing regular file is decoded
// (std::invalid_argument before FFmpeg runs otherwise). Throws
// BinaryNotFoundFailure without FFmpeg, ProcessFailure when FFmpeg fails
// (a file without sound, an unreadable file; its error output as details),
// std::invalid_argument when the output is not whole samples, and the
// system's error when the folder or the output cannot be made or read.
PcmSamples decodeMonoPcm(const FfmpegService& ffmpeg, const std::string& path,
                         int sampleRate = 11025);

// The same on the worker pool; done gets the outcome on the main loop.
// Calls may overlap: each has its own folder.
void decodeMonoPcmAsync(std::shared_ptr<const FfmpegService> ffmpeg, std::string path,
                        int sampleRate, std::function<void(Result<PcmSamples>)> done);

}  // namespace tandrel
