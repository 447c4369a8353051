#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/json_fwd.h"
#include "core/reel_summary.h"
#include "core/setting_enums.h"

namespace tandrel {

// The short side of a render's output.
enum class OutputResolution { r720, r1080, r1440, r2160 };

inline constexpr OutputResolution kAllOutputResolutions[] = {
    OutputResolution::r720, OutputResolution::r1080, OutputResolution::r1440,
    OutputResolution::r2160};

// The frame rates a plain render offers and the stored options accept.
inline constexpr int kRenderFrameRates[] = {24, 25, 30, 50, 60};

int shortSideOf(OutputResolution resolution);
// "r720", "r1080", ...
std::string_view nameOf(OutputResolution resolution);
std::optional<OutputResolution> outputResolutionNamed(std::string_view name);
// The localized label when the catalogue has one, else "720p", "1080p",
// "1440p", "4K (2160p)".
std::string resolutionDisplayLabel(OutputResolution resolution);

// Even output width and height of a resolution for a reel aspect.
std::pair<int, int> outputSize(OutputResolution resolution, ReelAspect aspect);

// How one reel is rendered. outputDir and fileName are only set by the export
// and the merge of sources; a plain render writes into the project's
// "renders" folder under a name made from the reel's title.
struct RenderOptions {
  OutputResolution resolution = OutputResolution::r1080;
  RenderQuality quality = RenderQuality::standard;
  int fps = 30;
  bool hevc = false;
  std::optional<std::string> outputDir{};
  std::optional<std::string> fileName{};

  // {"res", "fps", "q", "hevc"}; the output folder and name are not stored.
  Json toJson() const;
  // Reads each key on its own: a missing or unusable value gives that
  // field's default, so any JSON value reads without failing.
  static RenderOptions fromJson(const Json& json);

  bool operator==(const RenderOptions&) const = default;
};

// The text stored under "render_options".
std::string renderOptionsText(const RenderOptions& options);
// The stored text read back; none or text that is not JSON gives the
// defaults.
RenderOptions renderOptionsFromText(const std::optional<std::string>& text);

// Megabits per second: one decimal below 10 ("8.0"), none from 10 on ("12").
std::string formatBitrateMbps(int kbps);
// "1080×1920 • 9:16 • ±8.0 Mbps": output size, aspect and target bitrate
// (one decimal below 10 Mbps).
std::string renderOptionsSummary(const RenderOptions& options, ReelAspect aspect);

}  // namespace tandrel
