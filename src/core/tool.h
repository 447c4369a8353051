#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tandrel {

// The external programs, in their fixed order.
enum class Tool { ffmpeg, ffprobe, whisper, ytDlp, facetrack, segment };

inline constexpr std::array<Tool, 6> kAllTools = {Tool::ffmpeg, Tool::ffprobe,   Tool::whisper,
                                                  Tool::ytDlp,  Tool::facetrack, Tool::segment};

// The value name ("ytDlp"), also the key of the user's override map.
std::string_view toolName(Tool tool);
// The name of the program's executable file ("yt-dlp").
std::string_view toolFileName(Tool tool);
// The environment variable that overrides the program ("TANDREL_YTDLP").
std::string_view toolEnvironmentVariable(Tool tool);
// The tool whose value name is `name`; none for other texts.
std::optional<Tool> toolNamed(std::string_view name);

}  // namespace tandrel
