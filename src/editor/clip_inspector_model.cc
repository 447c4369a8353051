/*
 * Turns clip and reel data into what a clip panel displays: slider values, the header line, an
 * enlargement notice and dropdown choices. Nothing here changes the reel, and the language is
 * looked up anew on each call that needs a translated text. The enlargement notice takes two
 * steps: upscaleFactor measures the enlargement, and upscaleNotice words its result and passes an
 * empty one through.
 */
#include "editor/clip_inspector_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/formatting.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"
#include "timeline/segment_settings.h"

namespace tandrel {

std::string formatPercentValue(double value) {
  // llround takes halves away from zero, so 0.125 becomes 12.5 and shows as "13%".
  return fmt::format("{}%", static_cast<long long>(std::llround(value * 100)));
}

std::string formatFactorValue(double value) { return fmt::format("{:.1f}×", value); }

std::string formatSecondsValue(double value) { return fmt::format("{:.1f} s", value); }

std::string formatMillisValue(double value) {
  return fmt::format("{} ms", static_cast<long long>(std::llround(value)));
}

std::string formatPlainValue(double value) { return fmt::format("{:.2f}", value); }

std::string withoutEllipsis(std::string text) {
  static const std::string kEllipsis = "…";
  // Each pass erases one occurrence, so searching again from the start comes to an end. The erased
  // length is the size of the string, because the character takes more than one byte in UTF-8.
  for (auto at = text.find(kEllipsis); at != std::string::npos; at = text.find(kEllipsis)) {
    text.erase(at, kEllipsis.size());
  }
  return text;
}

std::optional<ReelSegment> findReelSegment(const Reel& reel, const std::string& segmentId) {
  for (const ReelSegment& s : reel.segments) {
    if (s.id == segmentId) return s;
  }
  return std::nullopt;
}

bool isFirstInMainSequence(const Reel& reel, const std::string& segmentId) {
  // Hooks play first, so the first hook opens the sequence when there is
  // one; else the first clip.
  const ReelSegment* first = nullptr;
  for (const ReelSegment& s : reel.segments) {
    if (s.isHook()) {
      first = &s;
      break;
    }
    // The first clip is only the fallback. The scan must go on, as a hook can stand later in the
    // list.
    if (first == nullptr) first = &s;
  }
  return first != nullptr && first->id == segmentId;
}

std::string clipHeaderSubtitle(const std::optional<ReelSegment>& segment,
                               const std::optional<MediaAsset>& asset) {
  if (!segment) return {};
  std::string out;
  // The separator is added together with the title, so an untitled asset leaves just the times.
  if (asset && !asset->title.empty()) out = asset->title + " • ";
  return out + formatTimecode(segment->startMs, false) + "–" +
         formatTimecode(segment->endMs, false);
}

std::optional<double> upscaleFactor(int64_t sourceWidth, int64_t sourceHeight, int outputWidth,
                                    int outputHeight, ReframeMode mode,
                                    const SegmentSettings& settings) {
  if (sourceWidth <= 0 || sourceHeight <= 0) return std::nullopt;
  const double rw = double(outputWidth) / double(sourceWidth);
  const double rh = double(outputHeight) / double(sourceHeight);
  const bool fits = mode == ReframeMode::fitBlur || mode == ReframeMode::fitBlack;
  // A 1280×720 source in a 1080×1920 output has the ratios 0.84 and 2.67. Fitting takes 0.84,
  // filling takes 2.67. With scale 1 and zooms of 1 and 1.5, filling gives a factor of 4.
  const double fit = fits ? std::min(rw, rh) : std::max(rw, rh);
  return fit * settings.scale * std::max(settings.zoomStart, settings.zoomEnd);
}

std::optional<std::string> upscaleNotice(int64_t sourceWidth, int64_t sourceHeight,
                                         std::optional<double> factor) {
  // The limits test the unrounded factor: 1.19 gives no notice, and 1.96 is shown as "2.0" but
  // without the sharpening tip.
  if (!factor || *factor < 1.2) return std::nullopt;
  const auto& texts = currentTexts();
  std::string text = texts.clipUpscaledHint(fmt::format("{}×{}", sourceWidth, sourceHeight),
                                            fmt::format("{:.1f}", *factor));
  if (*factor >= 2.0) text += " " + texts.clipSharpenHint();
  return text;
}

namespace {

template <class E>
std::vector<std::pair<E, std::string>> enumOptions(std::string_view enumName) {
  std::vector<std::pair<E, std::string>> out;
  for (const auto& [value, name] : enumNames(E{})) {
    out.emplace_back(value,
                     localizedEnumLabel(enumName, name).value_or(std::string(builtInLabel(value))));
  }
  return out;
}

}  // namespace

std::vector<std::pair<SpeedCurve, std::string>> speedCurveOptions() {
  return enumOptions<SpeedCurve>("SpeedCurve");
}

std::vector<std::pair<TransitionType, std::string>> transitionTypeOptions() {
  return enumOptions<TransitionType>("TransitionType");
}

}  // namespace tandrel
