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

// The colorspace filter's name of a matrix.
std::string_view colorspaceName(std::string_view matrix) {
  if (matrix == "bt601") return "bt470bg";
  if (matrix == "smpte240m") return "smpte240m";
  if (matrix == "fcc") return "fcc";
  return "bt2020ncl";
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
  const std::string out = ":out_color_matrix=bt709:out_range=tv";
  if (asset.hdr) return "";
  if (asset.rgb) return out;
  // Not probed: swscale converts from what the frames say they are, exactly
  // (without these flags a grey comes out 3 to 5 levels dark) but slowly.
  if (!asset.colorSpace) return "+accurate_rnd+full_chroma_int" + out;
  std::string_view matrix = matrixName(*asset.colorSpace);
  if (matrix.empty()) matrix = asset.height > 0 && asset.height < 720 ? "bt601" : "bt709";
  // The scale takes a full range down to limited (a cheap step of its own);
  // the matrix is changed by "colorspace", which costs about a tenth of
  // swscale's exact conversion (accurate_rnd+full_chroma_int, needed there to
  // stay within 2 levels) and is as exact.
  std::string text = asset.fullRange ? ":in_range=pc:out_range=tv" : "";
  if (matrix != "bt709")
    text += ",colorspace=all=bt709:range=tv:ispace=" + std::string(colorspaceName(matrix)) +
            ":iprimaries=bt709:itrc=bt709:irange=tv:fast=1";
  return text;
}

std::string throughBt709Rgb(const std::vector<std::string>& filters) {
  const auto rgbOnly = [](const std::string& f) {
    return f.starts_with("colorlevels=") || f.starts_with("colorchannelmixer=") ||
           f.starts_with("lutrgb=");
  };
  std::string text;
  bool inRgb = false;
  for (const std::string& f : filters) {
    if (rgbOnly(f) != inRgb) {
      text += std::string(text.empty() ? "" : ",") +
              (inRgb ? std::string(kRgbToBt709) + ",format=yuv420p" : kBt709ToRgb);
      inRgb = !inRgb;
    }
    text += (text.empty() ? "" : ",") + f;
  }
  if (inRgb) text += "," + std::string(kRgbToBt709) + ",format=yuv420p";
  return text;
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
