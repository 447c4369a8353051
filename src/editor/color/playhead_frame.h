#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "color/clip_pre_grade.h"
#include "core/db/row_records.h"
#include "core/ffmpeg_service.h"
#include "core/main_loop.h"
#include "timeline/reel_segment.h"
#include "timeline/segment_settings.h"

namespace tandrel {

class TimelineController;
struct PlacedSegment;
struct TimelineLayout;

// A media asset by id, as the editor knows it; none when unknown. Main
// thread.
using AssetLookup = std::function<std::optional<MediaAsset>(const std::string& assetId)>;

// Where a grabbed playhead frame comes from.
struct FrameContext {
  SegmentSettings settings;  // the placement's effective settings
  ReelSegment segment;
  int64_t sourceMs = 0;
  double sourceAspect = 16.0 / 9.0;  // the asset's width ÷ height
};

struct PlayheadFrame {
  RgbFrame frame;
  FrameContext context;
};

// The colour tools' one-entry frame cache: the frame of the last grab and
// its key "path@t/100@width". Main thread.
struct FrameCache {
  std::string key;
  std::optional<RgbFrame> frame;
};

// The clip's basic-adjustment colour matrix, none while brightness,
// contrast, saturation, filter preset, temperature, shadows and highlights
// are all neutral.
std::optional<ClipColorMatrix> clipMatrixOf(const SegmentSettings& settings);

// The placement under a timeline time: scanning from the last placement
// backwards, the first whose start plus transition overlap is not after the
// time; the first placement when none is; null without placements.
const PlacedSegment* placementUnder(const TimelineLayout& layout, int64_t timeMs);

// The asset's width ÷ height; an unknown width counts as 16 and an unknown
// height as 9, the height clamped to 1..1048576 first.
double sourceAspectOf(const MediaAsset& asset);

// The source under the playhead. placed is false without placements; path
// is none when the placement's asset is unknown or its file does not exist.
struct PlayheadSource {
  bool placed = false;
  std::optional<std::string> path;
  FrameContext context;
};
PlayheadSource playheadSource(const TimelineController& controller, const AssetLookup& assets,
                              int64_t playheadMs);

// The source's frame at its source time and the width, from the cache when
// the key matches, else grabbed on a worker and then cached (only after a
// successful grab). done runs on the main loop, always later.
void grabSourceFrame(const PlayheadSource& source, std::shared_ptr<const FfmpegService> ffmpeg,
                     std::shared_ptr<FrameCache> cache, int width,
                     std::function<void(Result<PlayheadFrame>)> done);

// The frame under the playhead with where it comes from, or none (no
// placement, no asset, no file). A grab failure is the result's error. done
// runs on the main loop, always later.
void grabPlayheadFrame(const TimelineController& controller, const AssetLookup& assets,
                       std::shared_ptr<const FfmpegService> ffmpeg,
                       std::shared_ptr<FrameCache> cache, int64_t playheadMs, int width,
                       std::function<void(Result<std::optional<PlayheadFrame>>)> done);

}  // namespace tandrel
