#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/number_format.h"
#include "core/db/row_records.h"
#include "timeline/reel.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

struct SegmentSettings;

// The value texts of the clip inspector's sliders.
std::string formatPercentValue(double value);  // 0.75 → "75%"
std::string formatFactorValue(double value);   // 1.5 → "1.5×"
std::string formatSecondsValue(double value);  // 1.25 → "1.3 s" (value in s)
std::string formatMillisValue(double value);   // 400.4 → "400 ms"
std::string formatPlainValue(double value);    // 0.125 → "0.13"

// A menu label as a title: every "…" taken out.
std::string withoutEllipsis(std::string text);

// The segment with the id in the reel, or none.
std::optional<ReelSegment> findReelSegment(const Reel& reel, const std::string& segmentId);
// True when the segment opens the main sequence (the first hook, else the
// first clip).
bool isFirstInMainSequence(const Reel& reel, const std::string& segmentId);

// The header's second line: the asset's title and "in–out" as timecodes
// without milliseconds, whichever of the two exist joined with " • ".
std::string clipHeaderSubtitle(const std::optional<ReelSegment>& segment,
                               const std::optional<MediaAsset>& asset);

// How much a source is enlarged to fill the reel's output: the scale at
// which it meets the output frame (the smaller side ratio for the fitting
// modes fitBlur and fitBlack, else the larger), times the segment's scale
// and its larger zoom. None for a source without a size.
std::optional<double> upscaleFactor(int64_t sourceWidth, int64_t sourceHeight, int outputWidth,
                                    int outputHeight, ReframeMode mode,
                                    const SegmentSettings& settings);
// The upscale notice from 1.2× on, with the sharpening tip from 2.0×; none
// below.
std::optional<std::string> upscaleNotice(int64_t sourceWidth, int64_t sourceHeight,
                                         std::optional<double> factor);

// The choices of the two dropdowns in offered order, labelled in the
// interface language (the built-in label where it has none).
std::vector<std::pair<SpeedCurve, std::string>> speedCurveOptions();
std::vector<std::pair<TransitionType, std::string>> transitionTypeOptions();

}  // namespace tandrel
