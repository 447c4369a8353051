/*
 * Turns mixing settings into FFmpeg filter text; nothing is run here. Numbers go through
 * formatFilterNumber or, for pan gains, formatFixed, so the text does not depend on how a double
 * prints by default.
 */
#include "audio/mix_filters.h"

#include <algorithm>
#include <cmath>

#include "audio/filter_numbers.h"
#include "audio/filter_path.h"
#include "core/app_paths.h"

namespace tandrel {

// The mix is the share of the compressed signal: a depth of -20 dB is a gain of 0.1, so mix=0.9,
// and 0 dB gives mix=0.
std::string duckingFilter(double duckDepthDb) {
  return "sidechaincompress=threshold=0.015:ratio=20:attack=20:release=400:makeup=1:mix=" +
         formatFilterNumber(1 - std::pow(10.0, duckDepthDb / 20));
}

std::pair<double, double> panGains(double pan) {
  const double p = std::clamp(pan, -1.0, 1.0);
  return {p > 0 ? 1 - p : 1.0, p < 0 ? 1 + p : 1.0};
}

std::optional<std::string> panFilter(double pan) {
  if (pan == 0 || std::fabs(pan) < 0.001) return std::nullopt;
  const auto [left, right] = panGains(pan);
  return "pan=stereo|c0=" + formatFixed(left, 3) + "*c0|c1=" + formatFixed(right, 3) + "*c1";
}

std::string trackVolumeFilter(double gain, double pan) {
  std::string text;
  if (gain != 1) text += ",volume=" + formatFilterNumber(gain);
  if (const auto panText = panFilter(pan)) text += "," + *panText;
  return text;
}

// The strength scales each stage except the high-pass. At 0.5 the FFT denoiser gets nr=20, the
// bands -1.5 and 2, the de-esser 0.2, and the compressor ratio 1.5 with makeup 1.25.
std::vector<std::string> voiceCleanupFilters(const std::optional<std::string>& modelFile,
                                             double strength) {
  const double s = std::clamp(strength, 0.0, 1.0);
  std::vector<std::string> filters = {"highpass=f=80"};
  if (modelFile)
    filters.push_back("arnndn=m=" + quoteFilterPath(*modelFile) + ":mix=" + formatFilterNumber(s));
  else
    filters.push_back("afftdn=nr=" + formatFilterNumber(10 + 20 * s) + ":nf=-30");
  filters.push_back("equalizer=f=250:t=q:w=1:g=" + formatFilterNumber(-3 * s));
  filters.push_back("equalizer=f=3500:t=q:w=1.2:g=" + formatFilterNumber(4 * s));
  filters.push_back("deesser=i=" + formatFilterNumber(0.4 * s));
  filters.push_back("acompressor=threshold=-18dB:ratio=" + formatFilterNumber(1 + s) +
                    ":attack=5:release=120:makeup=" + formatFilterNumber(1 + 0.5 * s));
  return filters;
}

std::filesystem::path denoiseModelFile(const AppPaths& paths) {
  return paths.modelsDir() / "rnnoise" / "speech.rnnn";
}

std::vector<std::string> atempoChain(double speed) {
  std::vector<std::string> stages;
  // Zero, negative, infinite and not-a-number speeds give no stages; zero and infinity would
  // otherwise never leave the loops below.
  if (speed == 1 || !(speed > 0) || !std::isfinite(speed)) return stages;
  // Speed 5 gives 2, 2 and 1.25; speed 0.2 gives 0.5, 0.5 and 0.8. The stages multiply back to the
  // speed, up to the rounding of the last.
  double x = speed;
  while (x > 2) {
    stages.push_back("atempo=2");
    x /= 2;
  }
  while (x < 0.5) {
    stages.push_back("atempo=0.5");
    x *= 2;
  }
  stages.push_back("atempo=" + formatFilterNumber(x));
  return stages;
}

}  // namespace tandrel
