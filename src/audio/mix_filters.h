#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tandrel {

class AppPaths;

// The side-chain compressor that lowers music under speech; its mix share
// grows with the depth (dB, negative).
std::string duckingFilter(double duckDepthDb);

// Left and right gains of a pan (-1 left .. 1 right, clamped): panning only
// lowers the opposite channel.
std::pair<double, double> panGains(double pan);

// "pan=stereo|c0=<l>*c0|c1=<r>*c1" with three-decimal gains; none when the
// pan is under 0.001 either way.
std::optional<std::string> panFilter(double pan);

// ",volume=<gain>" when the gain is not 1, then ",<pan filter>" when there is
// one; empty when the track changes nothing. Appended to another filter.
std::string trackVolumeFilter(double gain, double pan);

// The voice clean-up chain at a strength (clamped to 0..1): high-pass, the
// neural denoiser with the model file or FFT denoise without one, two
// equaliser bands, de-esser and compressor. The caller joins with ",".
std::vector<std::string> voiceCleanupFilters(const std::optional<std::string>& modelFile,
                                             double strength);

// Where the neural denoise model is installed; the file may not exist.
std::filesystem::path denoiseModelFile(const AppPaths& paths);

// The atempo stages of a speed change, each within 0.5..2; empty for 1.
std::vector<std::string> atempoChain(double speed);

}  // namespace tandrel
