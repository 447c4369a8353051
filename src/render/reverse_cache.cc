/*
 * Estimates the memory a reversal takes and builds FFmpeg arguments that keep a long one within a
 * byte limit. The argument builder prices one source frame with the same estimate, turns the limit
 * into a chunk length, then emits an input and filter chain per chunk before joining them.
 */
#include "render/reverse_cache.h"

#include <algorithm>

#include "core/formatting.h"

namespace tandrel {

int64_t reverseFrameBytes(int width, int height, int fps, int64_t lengthMs) {
  // Rounds up, so a partial frame counts whole: 1001 ms at 30 fps is 31 frames.
  const int64_t frames = (lengthMs * fps + 999) / 1000;
  return frames * width * height * 3 / 2;
}

std::vector<std::string> reversedFileArgs(const std::string& sourcePath, int64_t inMs,
                                          int64_t outMs, bool hasAudio, int sourceWidth,
                                          int sourceHeight, int sourceFps,
                                          const std::vector<std::string>& videoEncoderArgs,
                                          const std::string& outputPath, int64_t maxChunkBytes) {
  // A 1920×1080 frame is 3110400 bytes, so 512 MiB holds 172 frames, or 5733 ms at 30 fps. The
  // floors of 1 avoid division by zero and keep the loop below moving.
  const int64_t frameBytes =
      std::max<int64_t>(1, reverseFrameBytes(sourceWidth, sourceHeight, 1, 1000));
  const int64_t framesPerChunk = std::max<int64_t>(1, maxChunkBytes / frameBytes);
  const int64_t chunkMs = std::max<int64_t>(1, framesPerChunk * 1000 / std::max(1, sourceFps));
  std::vector<std::string> args;
  std::string graph;
  std::string pads;
  int count = 0;
  for (int64_t end = outMs; end > inMs; end -= chunkMs) {
    const int64_t start = std::max(inMs, end - chunkMs);
    args.insert(args.end(), {"-ss", formatSecondsArg(start), "-t", formatSecondsArg(end - start),
                             "-i", sourcePath});
    const std::string k = std::to_string(count++);
    graph += "[" + k + ":v]setpts=PTS-STARTPTS,reverse[v" + k + "];";
    // concat takes its pads chunk by chunk, video before audio, so both are appended in the same
    // pass.
    pads += "[v" + k + "]";
    if (hasAudio) {
      graph += "[" + k + ":a]asetpts=PTS-STARTPTS,areverse[a" + k + "];";
      pads += "[a" + k + "]";
    }
  }
  graph += pads + "concat=n=" + std::to_string(count) + ":v=1:a=" + (hasAudio ? "1" : "0") + "[v]" +
           (hasAudio ? "[a]" : "");
  args.insert(args.end(), {"-filter_complex", graph, "-map", "[v]"});
  if (hasAudio) args.insert(args.end(), {"-map", "[a]", "-c:a", "aac", "-b:a", "192k"});
  args.insert(args.end(), videoEncoderArgs.begin(), videoEncoderArgs.end());
  args.push_back(outputPath);
  return args;
}

}  // namespace tandrel
