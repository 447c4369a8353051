/*
 * Converts export presets to and from stored JSON, render options and display labels, and holds
 * the built-in list. Reading one preset throws when its identity or frame rate is unusable but
 * falls back to defaults for its enum values. The list parser catches those exceptions element by
 * element, so one bad preset does not cost the user the others.
 */
#include "render/export_preset.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/enum_names.h"
#include "core/logging.h"

namespace tandrel {

namespace {

// These names are written into stored presets; after a change here, presets stored with the old
// name would read as h264.
constexpr EnumNameTable<VideoCodec, 2> kCodecNames{{
    {VideoCodec::h264, "h264"},
    {VideoCodec::hevc, "hevc"},
}};

std::string requiredText(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) {
    throw std::invalid_argument(fmt::format("export preset without \"{}\"", key));
  }
  return it->get<std::string>();
}

// A value of another type is treated like a missing key, which lets the caller's value_or supply
// the default instead of failing the preset.
std::string optionalText(const Json& json, const char* key) {
  auto it = json.find(key);
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string_view nameOf(VideoCodec codec) { return enumName(kCodecNames, codec); }

std::optional<VideoCodec> videoCodecNamed(std::string_view name) {
  return enumNamed(kCodecNames, name);
}

std::string_view videoCodecLabel(VideoCodec codec) {
  return codec == VideoCodec::hevc ? "HEVC (H.265)" : "H.264";
}

Json ExportPreset::toJson() const {
  return Json{{"id", id},
              {"name", name},
              {"fps", fps},
              {"q", nameOf(quality)},
              {"codec", nameOf(codec)},
              {"res", nameOf(resolution)}};
}

ExportPreset ExportPreset::fromJson(const Json& json) {
  if (!json.is_object()) throw std::invalid_argument("export preset is not an object");
  ExportPreset preset;
  preset.id = requiredText(json, "id");
  preset.name = requiredText(json, "name");
  // An explicit null counts as missing and keeps 30. A number written as 30.0 is a float to the
  // JSON library and is refused.
  if (auto it = json.find("fps"); it != json.end() && !it->is_null()) {
    if (!it->is_number_integer()) throw std::invalid_argument("export preset fps is not whole");
    preset.fps = it->get<int>();
  }
  preset.quality = renderQualityNamed(optionalText(json, "q")).value_or(RenderQuality::standard);
  preset.codec = videoCodecNamed(optionalText(json, "codec")).value_or(VideoCodec::h264);
  preset.resolution =
      outputResolutionNamed(optionalText(json, "res")).value_or(OutputResolution::r1080);
  return preset;
}

RenderOptions ExportPreset::renderOptions() const {
  // Designated initializers must follow the order in which RenderOptions declares its members.
  return RenderOptions{
      .resolution = resolution, .quality = quality, .fps = fps, .hevc = codec == VideoCodec::hevc};
}

const std::vector<ExportPreset>& builtInExportPresets() {
  // The values are positional, so they depend on ExportPreset declaring its resolution first, then
  // id, name, fps, quality and codec. The list is built once, on the first call, and references to
  // it stay valid until the program exits.
  static const std::vector<ExportPreset> presets{
      {OutputResolution::r1080, "tiktok", "TikTok", 30, RenderQuality::standard, VideoCodec::h264},
      {OutputResolution::r1080, "reels", "Instagram Reels", 30, RenderQuality::standard,
       VideoCodec::h264},
      {OutputResolution::r1080, "shorts", "YouTube Shorts (60 fps)", 60, RenderQuality::high,
       VideoCodec::h264},
      {OutputResolution::r2160, "uhd", "4K (60 fps)", 60, RenderQuality::high, VideoCodec::h264},
  };
  return presets;
}

std::vector<ExportPreset> parseCustomExportPresets(const std::optional<std::string>& text) {
  if (!text || text->empty()) return {};
  const auto& log = logger("ExportPresets");
  // With exceptions turned off, malformed text gives a discarded value, which is not an array, so
  // the check below handles it together with valid JSON of the wrong kind.
  const Json list = Json::parse(*text, nullptr, false);
  if (!list.is_array()) {
    log.warning("\"export_presets\" is not a list; no custom presets");
    return {};
  }
  std::vector<ExportPreset> presets;
  for (const Json& element : list) {
    try {
      presets.push_back(ExportPreset::fromJson(element));
    } catch (const std::exception& error) {
      log.warning(std::string("skipping a stored export preset: ") + error.what());
    }
  }
  return presets;
}

std::string encodeExportPresets(const std::vector<ExportPreset>& presets) {
  // Starting from an explicit array makes an empty list encode as "[]"; a default Json value would
  // be written as "null".
  Json list = Json::array();
  for (const ExportPreset& preset : presets) list.push_back(preset.toJson());
  return list.dump();
}

std::string exportPresetEntryLabel(const ExportPreset& preset) {
  return fmt::format("{} • {} • {}fps • {} • {}", preset.name,
                     resolutionDisplayLabel(preset.resolution), preset.fps,
                     videoCodecLabel(preset.codec), nameOf(preset.quality));
}

}  // namespace tandrel
