#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tandrel {

enum class HwDecode { cuda, vaapi, videotoolbox };

// How one render attempt decodes: thread counts, a hardware decoder, and the
// light encoder preset (read by the encoder arguments only).
struct RenderDecodeOptions {
  bool threads = false;
  std::optional<HwDecode> hardwareDecoder;
  bool lightPreset = false;
};

// FFmpeg's name of a hardware decoder.
std::string hwDecodeName(HwDecode decoder);

// The arguments with "-filter_complex_threads", and per video-file input a
// hardware decoder (unless one is named already) and "-threads"; "-threads"
// also before the output. Thread counts are half the processors, at least 2.
std::vector<std::string> addDecodeAndThreadOptions(const RenderDecodeOptions& options,
                                                   const std::vector<std::string>& arguments,
                                                   int processorCount);

// The arguments with the first "-filter_complex" and its graph replaced by
// the script option and the script's path: "-/filter_complex" from FFmpeg 7
// on, "-filter_complex_script" before (FFmpeg 5 and 6 reject the former). An
// unknown version counts as new. Unchanged without a graph.
std::vector<std::string> useFilterGraphScript(const std::vector<std::string>& arguments,
                                              const std::string& scriptPath,
                                              std::optional<int> ffmpegMajorVersion);

}  // namespace tandrel
