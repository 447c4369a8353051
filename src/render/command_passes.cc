/*
 * Two passes that take a finished FFmpeg argument list and return a rewritten copy. One walks the
 * list and slips decoder and thread options in front of each "-i" it judges to be an ordinary
 * video file; the other swaps an inline filter graph for the path of a script. Both depend on
 * position, because FFmpeg applies an option to the next input or output named after it.
 */
#include "render/command_passes.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tandrel {
namespace {

constexpr std::array<std::string_view, 15> kVideoExtensions = {"mp4", "mov", "m4v",  "mkv", "webm",
                                                               "avi", "mts", "m2ts", "ts",  "mxf",
                                                               "3gp", "flv", "wmv",  "mpg", "mpeg"};

// Judges by the name alone; the file is never opened. The dot must come after the last separator,
// so "/clips.mp4/raw" has no extension.
bool hasVideoExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string extension = path.substr(dot + 1);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // bytes above 127 can be as plain char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(kVideoExtensions.begin(), kVideoExtensions.end(), extension) !=
         kVideoExtensions.end();
}

// The input at position i (its "-i") loops a still image or is generated.
bool isLoopedInput(const std::vector<std::string>& args, size_t i) {
  // Looks back at most six arguments and stops at the previous "-i", whose options belong to
  // another input. In "-loop 1 -t 5 -i x" the "-loop" is found at k = 4.
  for (size_t k = 1; k <= 6 && k <= i; ++k) {
    const std::string& a = args[i - k];
    if (a == "-i") return false;
    if (a == "-loop" || a == "-ignore_loop") return true;
    if (a == "-f" && i - k + 1 < args.size() && args[i - k + 1] == "lavfi") return true;
  }
  return false;
}

}  // namespace

std::string hwDecodeName(HwDecode decoder) {
  switch (decoder) {
    case HwDecode::cuda:
      return "cuda";
    case HwDecode::vaapi:
      return "vaapi";
    case HwDecode::videotoolbox:
      return "videotoolbox";
  }
  return "";
}

std::vector<std::string> addDecodeAndThreadOptions(const RenderDecodeOptions& options,
                                                   const std::vector<std::string>& arguments,
                                                   int processorCount) {
  // 12 processors give 6 threads; 3 give 1, which is raised to 2, as is a count of 0.
  const std::string n = std::to_string(std::max(2, processorCount / 2));
  std::vector<std::string> out;
  if (options.threads) out.insert(out.end(), {"-filter_complex_threads", n});
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "-i" && i + 1 < arguments.size() && hasVideoExtension(arguments[i + 1]) &&
        !isLoopedInput(arguments, i)) {
      if (options.hardwareDecoder) {
        bool named = false;
        // The decrement sits in the condition so that the unsigned index can reach 0 without
        // wrapping. The scan covers this input's own options only, back to the previous "-i".
        for (size_t k = i; k-- > 0 && arguments[k] != "-i";)
          named = named || arguments[k] == "-hwaccel";
        if (!named) out.insert(out.end(), {"-hwaccel", hwDecodeName(*options.hardwareDecoder)});
      }
      if (options.threads) out.insert(out.end(), {"-threads", n});
    }
    // The last argument is taken to be the output file, so this "-threads" applies to the output
    // rather than to an input.
    if (options.threads && i + 1 == arguments.size()) out.insert(out.end(), {"-threads", n});
    out.push_back(arg);
  }
  return out;
}

std::vector<std::string> useFilterGraphScript(const std::vector<std::string>& arguments,
                                              const std::string& scriptPath,
                                              std::optional<int> ffmpegMajorVersion) {
  const auto at = std::find(arguments.begin(), arguments.end(), "-filter_complex");
  if (at == arguments.end() || at + 1 == arguments.end()) return arguments;
  const bool old = ffmpegMajorVersion && *ffmpegMajorVersion < 7;
  std::vector<std::string> out(arguments.begin(), at);
  out.push_back(old ? "-filter_complex_script" : "-/filter_complex");
  out.push_back(scriptPath);
  // Skips both the flag and its graph. The script is not written here: it must hold the graph by
  // the time FFmpeg runs.
  out.insert(out.end(), at + 2, arguments.end());
  return out;
}

}  // namespace tandrel
