#include "render/source_colour.h"

#include <array>
#include <string_view>

#include "core/media_probe.h"
#include "render/reel_render_command.h"

namespace tandrel {
namespace {

// swscale's name of a tagged matrix; empty for an unknown tag.
std::string_view matrixName(std::string_view tag) {
  if (tag == "bt709") return "bt709";
  if (tag == "smpte170m" || tag == "bt470bg") return "bt601";
  if (tag == "fcc") return "fcc";
  if (tag == "smpte240m") return "smpte240m";
  if (tag == "bt2020nc" || tag == "bt2020c") return "bt2020";
  return "";
}

bool isRgbFormat(std::string_view format) {
  constexpr std::array<std::string_view, 9> prefixes = {"rgb",  "bgr",  "gbr",  "argb", "abgr",
                                                        "0rgb", "0bgr", "pal8", "x2rgb"};
  for (const auto prefix : prefixes)
    if (format.substr(0, prefix.size()) == prefix) return true;
  return false;
}

}  // namespace

std::string sourceColourScale(const RenderAsset& asset) {
  // Exact rounding and chroma: without them a grey comes out 3 levels dark.
  const std::string flags = "+accurate_rnd+full_chroma_int";
  const std::string out = ":out_color_matrix=bt709:out_range=tv";
  if (asset.hdr) return "";
  // Not probed: convert from what the frames say they are.
  if (asset.rgb || !asset.colorSpace) return flags + out;
  std::string_view matrix = matrixName(*asset.colorSpace);
  if (matrix.empty()) matrix = asset.height > 0 && asset.height < 720 ? "bt601" : "bt709";
  if (matrix == "bt709" && !asset.fullRange) return "";
  return flags + ":in_color_matrix=" + std::string(matrix) +
         ":in_range=" + (asset.fullRange ? "pc" : "tv") + out;
}

void setSourceColour(RenderAsset& asset, const MediaProbe& probe) {
  const std::string format = probe.pixelFormat.value_or("");
  asset.colorSpace = probe.colorSpace.value_or("");
  if (asset.colorSpace == "unknown") asset.colorSpace = "";
  asset.rgb = isRgbFormat(format) || asset.colorSpace == "gbr";
  asset.fullRange = probe.colorRange == "pc" || format.substr(0, 4) == "yuvj";
  asset.height = probe.height.value_or(0);
}

}  // namespace tandrel
