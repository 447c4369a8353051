/*
 * Maps output resolutions to their facts and turns render options into JSON, stored text and a
 * one-line summary. One constant table feeds the name, short side and label lookups. Reading is
 * lenient at both levels: unparsable text and non-object JSON give the defaults, and each key is
 * then judged on its own, so one bad value does not lose the others.
 */
#include "render/render_options.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/encoder_args.h"
#include "l10n/enum_labels.h"
#include "render/segment_timing.h"

namespace tandrel {

namespace {

struct ResolutionFacts {
  OutputResolution value;
  std::string_view name;
  int shortSide;
  std::string_view label;
};

// Indexed by factsOf with the enum's value, so rows must keep the order of OutputResolution: r1440
// is 2 and must stay the third row.
constexpr ResolutionFacts kResolutionFacts[] = {
    {OutputResolution::r720, "r720", 720, "720p"},
    {OutputResolution::r1080, "r1080", 1080, "1080p"},
    {OutputResolution::r1440, "r1440", 1440, "1440p"},
    {OutputResolution::r2160, "r2160", 2160, "4K (2160p)"},
};

const ResolutionFacts& factsOf(OutputResolution resolution) {
  return kResolutionFacts[static_cast<size_t>(resolution)];
}

}  // namespace

int shortSideOf(OutputResolution resolution) { return factsOf(resolution).shortSide; }

std::string_view nameOf(OutputResolution resolution) { return factsOf(resolution).name; }

std::optional<OutputResolution> outputResolutionNamed(std::string_view name) {
  for (const auto& facts : kResolutionFacts) {
    if (facts.name == name) return facts.value;
  }
  return std::nullopt;
}

std::string resolutionDisplayLabel(OutputResolution resolution) {
  if (auto label = localizedEnumLabel("OutputResolution", nameOf(resolution))) return *label;
  return std::string(factsOf(resolution).label);
}

std::pair<int, int> outputSize(OutputResolution resolution, ReelAspect aspect) {
  return outputFrameSize(shortSideOf(resolution), aspect);
}

Json RenderOptions::toJson() const {
  return Json{{"res", nameOf(resolution)}, {"fps", fps}, {"q", nameOf(quality)}, {"hevc", hevc}};
}

RenderOptions RenderOptions::fromJson(const Json& json) {
  RenderOptions options;
  if (!json.is_object()) return options;
  if (auto it = json.find("res"); it != json.end() && it->is_string()) {
    options.resolution =
        outputResolutionNamed(it->get<std::string>()).value_or(OutputResolution::r1080);
  }
  if (auto it = json.find("fps"); it != json.end() && it->is_number_integer()) {
    const auto fps = it->get<int64_t>();
    // Read as 64 bits and compared with the offered rates, so 25 is taken, while 29 or a huge
    // number leaves the default of 30.
    for (int allowed : kRenderFrameRates) {
      if (fps == allowed) options.fps = allowed;
    }
  }
  if (auto it = json.find("q"); it != json.end() && it->is_string()) {
    options.quality = renderQualityNamed(it->get<std::string>()).value_or(RenderQuality::standard);
  }
  // A value that is not a boolean, such as 1 or a string, reads as false.
  if (auto it = json.find("hevc"); it != json.end())
    options.hevc = it->is_boolean() && it->get<bool>();
  return options;
}

std::string renderOptionsText(const RenderOptions& options) { return options.toJson().dump(); }

RenderOptions renderOptionsFromText(const std::optional<std::string>& text) {
  if (!text) return {};
  // With exceptions off, a syntax error comes back as a discarded value instead of a throw.
  const Json json = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return {};
  return RenderOptions::fromJson(json);
}

std::string formatBitrateMbps(int kbps) {
  const double mbps = kbps / 1000.0;
  // 9500 kbps gives "9.5" and 12600 gives "13".
  return mbps < 10 ? fmt::format("{:.1f}", mbps) : fmt::format("{:.0f}", mbps);
}

std::string renderOptionsSummary(const RenderOptions& options, ReelAspect aspect) {
  const auto [width, height] = outputSize(options.resolution, aspect);
  // The area is computed as long long, so the product cannot overflow int.
  const int kbps = targetBitrateKbps(options.quality, options.fps, options.hevc,
                                     static_cast<long long>(width) * height);
  return fmt::format("{}×{} • {} • ±{} Mbps", width, height, reelAspectLabel(aspect),
                     formatBitrateMbps(kbps));
}

}  // namespace tandrel
