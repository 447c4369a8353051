/*
 * Answers questions about the external programs from one constant table indexed by the enum value;
 * the lookup by name scans the tools in order and compares exactly, including case.
 */
#include "core/tool.h"

namespace tandrel {
namespace {

struct ToolInfo {
  std::string_view name, fileName, environmentVariable;
};

// Rows must stay in the order of the Tool enumerators: Tool::ytDlp has the value 3 and reads
// kTools[3].
constexpr ToolInfo kTools[] = {
    {"ffmpeg", "ffmpeg", "TANDREL_FFMPEG"},          {"ffprobe", "ffprobe", "TANDREL_FFPROBE"},
    {"whisper", "whisper-cli", "TANDREL_WHISPER"},   {"ytDlp", "yt-dlp", "TANDREL_YTDLP"},
    {"facetrack", "facetrack", "TANDREL_FACETRACK"}, {"segment", "segment", "TANDREL_SEGMENT"},
};

const ToolInfo& infoOf(Tool tool) { return kTools[static_cast<int>(tool)]; }

}  // namespace

std::string_view toolName(Tool tool) { return infoOf(tool).name; }
std::string_view toolFileName(Tool tool) { return infoOf(tool).fileName; }
std::string_view toolEnvironmentVariable(Tool tool) { return infoOf(tool).environmentVariable; }

std::optional<Tool> toolNamed(std::string_view name) {
  for (const Tool tool : kAllTools)
    if (toolName(tool) == name) return tool;
  return std::nullopt;
}

}  // namespace tandrel
