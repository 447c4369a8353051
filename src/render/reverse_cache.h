#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tandrel {

// FFmpeg's "reverse" holds every frame of what it reverses: the graph
// reverses at most this many bytes of frames.
inline constexpr int64_t kMaxReverseBytes = 512LL << 20;

// Bytes of yuv420p frames that reversing lengthMs at width×height and fps
// holds.
int64_t reverseFrameBytes(int width, int height, int fps, int64_t lengthMs);

// The arguments (after FFmpeg's fixed prefix) of a run that writes the
// source span [inMs, outMs) reversed into outputPath. The span is read as
// chunks of at most kMaxReverseBytes each, last chunk first, each reversed
// and the chunks joined, so the run holds one chunk at a time.
// sourceWidth/Height/Fps are the source's (from the probe).
std::vector<std::string> reversedFileArgs(const std::string& sourcePath, int64_t inMs,
                                          int64_t outMs, bool hasAudio, int sourceWidth,
                                          int sourceHeight, int sourceFps,
                                          const std::vector<std::string>& videoEncoderArgs,
                                          const std::string& outputPath,
                                          int64_t maxChunkBytes = kMaxReverseBytes);

}  // namespace tandrel
