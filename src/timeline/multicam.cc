/*
 * Works out who is speaking in a multicam take from the loudness of each angle's sound. Samples
 * become one level per window in windowLevelsDb, alignedLevels shifts them onto the main angle's
 * clock, and speakerTimeline compares the angles window by window. It relies on index l meaning
 * the same moment in each list, so alignment has to come first.
 */
#include "timeline/multicam.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "timeline/reel_composition.h"

namespace tandrel {
namespace {

constexpr size_t kSwitchWindows = 4;
constexpr double kSilentDb = -100;

// Takes a copy because sorting reorders it. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3.
double medianOf(std::vector<double> levels) {
  if (levels.empty()) return 0;
  std::sort(levels.begin(), levels.end());
  return levels[levels.size() / 2];
}

}  // namespace

int64_t multicamOffsetOf(const MulticamSetup& setup, const std::string& assetId) {
  if (assetId == setup.masterId) return 0;
  const int64_t* offset = setup.offsets.find(assetId);
  return offset ? *offset : 0;
}

bool multicamContains(const MulticamSetup& setup, const std::string& assetId) {
  return assetId == setup.masterId || setup.offsets.find(assetId) != nullptr;
}

std::vector<double> windowLevelsDb(const std::vector<float>& samples) {
  std::vector<double> levels;
  for (size_t k = 0; (k + 1) * kLevelWindowSamples <= samples.size(); ++k) {
    double sum = 0;
    for (size_t i = k * kLevelWindowSamples; i < (k + 1) * kLevelWindowSamples; ++i) {
      sum += double(samples[i]) * double(samples[i]);
    }
    // The small addend keeps the logarithm finite: a window of zeros reads −100 dB, the same as
    // kSilentDb.
    levels.push_back(10 * std::log10(sum / kLevelWindowSamples + 1e-10));
  }
  return levels;
}

std::vector<double> alignedLevels(const std::vector<double>& levels, int64_t offsetMs) {
  // The offset is rounded to whole windows: 1200 ms gives 2, so entry 0 reads level 2, while −700
  // ms gives −1, so entry 0 is silent and entry 1 reads level 0.
  const int64_t d = std::llround(double(offsetMs) / double(kLevelWindowMs));
  std::vector<double> aligned;
  for (int64_t l = 0; d + l < int64_t(levels.size()); ++l) {
    aligned.push_back(d + l < 0 ? kSilentDb : levels[size_t(d + l)]);
  }
  return aligned;
}

std::vector<SpeakerSwitch> speakerTimeline(
    const std::vector<std::pair<std::string, std::vector<double>>>& levelsByAngle) {
  if (levelsByAngle.empty()) return {};
  size_t n = levelsByAngle.front().second.size();
  std::vector<double> medians;
  for (const auto& [angle, levels] : levelsByAngle) {
    // Comparison stops at the shortest list, but each median covers its angle's full list.
    n = std::min(n, levels.size());
    medians.push_back(medianOf(levels));
  }
  std::vector<SpeakerSwitch> entries;
  std::optional<size_t> current;
  std::optional<size_t> candidate;
  size_t candidateStart = 0;
  for (size_t l = 0; l < n; ++l) {
    size_t loudest = 0;
    double best = levelsByAngle[0].second[l] - medians[0];
    for (size_t a = 1; a < levelsByAngle.size(); ++a) {
      const double excess = levelsByAngle[a].second[l] - medians[a];
      // NaN never wins, so an undefined difference keeps the earlier angle.
      if (excess > best || (std::isnan(best) && !std::isnan(excess))) {
        best = excess;
        loudest = a;
      }
    }
    // The first window names a speaker at once, without waiting for a run.
    if (!current) {
      entries.push_back({0, levelsByAngle[loudest].first});
      current = loudest;
    } else if (loudest == *current) {
      candidate.reset();
    } else {
      if (candidate != loudest) {
        candidate = loudest;
        candidateStart = l;
      }
      // The switch is dated back to the start of the run: an angle loudest in windows 10 to 13 is
      // confirmed at 13 and entered at 5000 ms. The current speaker or a third angle being loudest
      // in between ends the run.
      if (l - candidateStart + 1 >= kSwitchWindows) {
        entries.push_back({int64_t(candidateStart) * kLevelWindowMs, levelsByAngle[loudest].first});
        current = loudest;
        candidate.reset();
      }
    }
  }
  return entries;
}

}  // namespace tandrel
