#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_fwd.h"
#include "core/setting_enums.h"
#include "render/render_options.h"

namespace tandrel {

enum class VideoCodec { h264, hevc };

inline constexpr VideoCodec kAllVideoCodecs[] = {VideoCodec::h264, VideoCodec::hevc};

// "h264", "hevc".
std::string_view nameOf(VideoCodec codec);
std::optional<VideoCodec> videoCodecNamed(std::string_view name);
// "H.264", "HEVC (H.265)".
std::string_view videoCodecLabel(VideoCodec codec);

// How a reel is rendered for one platform. The id is also the "{preset}"
// token of export file names; the name is what the exports list shows.
struct ExportPreset {
  OutputResolution resolution = OutputResolution::r1080;
  std::string id;
  std::string name;
  int fps = 30;
  RenderQuality quality = RenderQuality::standard;
  VideoCodec codec = VideoCodec::h264;

  // {"id", "name", "fps", "q", "codec", "res"} with the value names.
  Json toJson() const;
  // "id" and "name" must be texts (else std::invalid_argument); a missing
  // "fps" gives 30, an unknown quality, codec or resolution its default.
  static ExportPreset fromJson(const Json& json);

  // The render options of the preset; the output folder and name unset.
  RenderOptions renderOptions() const;

  bool operator==(const ExportPreset&) const = default;
};

// TikTok, Instagram Reels, YouTube Shorts (60 fps) and 4K (60 fps), in this
// order; the first is the export dialog's initial choice.
const std::vector<ExportPreset>& builtInExportPresets();

// The user's presets stored under "export_presets". None, an empty text,
// text that is not JSON or a value that is not a list give none; an element
// that does not read is skipped with a warning.
std::vector<ExportPreset> parseCustomExportPresets(const std::optional<std::string>& text);
// The stored text of a list of presets.
std::string encodeExportPresets(const std::vector<ExportPreset>& presets);

// "TikTok • 1080p • 30fps • H.264 • standard".
std::string exportPresetEntryLabel(const ExportPreset& preset);

}  // namespace tandrel
