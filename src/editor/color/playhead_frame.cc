/*
 * Fetches the source picture under the playhead for the colour tools. A timeline time selects a
 * placement, the placement gives the file and the source time, and the frame comes from the
 * one-entry cache or from a background grab. The cache is read by the caller and written in the
 * grab's completion callback, not on the worker, so it has no lock. Each frame travels with the
 * context it was requested for, even when the pixels were cached.
 */
#include "editor/color/playhead_frame.h"

#include <algorithm>
#include <filesystem>

#include "timeline/clip_color_matrix.h"
#include "timeline/placed_segment.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {

std::optional<ClipColorMatrix> clipMatrixOf(const SegmentSettings& settings) {
  if (!settings.hasColorAdjust()) return std::nullopt;
  return buildClipColorMatrix(settings);
}

const PlacedSegment* placementUnder(const TimelineLayout& layout, int64_t timeMs) {
  const auto& placements = layout.placements;
  if (placements.empty()) return nullptr;
  // The index is unsigned, so the loop stops at 1 and leaves the first placement to the return
  // below. The empty check above keeps size() - 1 from wrapping.
  for (std::size_t i = placements.size() - 1; i >= 1; --i) {
    // During a transition the earlier clip still counts: a placement starting at 4000 with an
    // overlap of 500 takes over at 4500.
    if (placements[i].startMs + placements[i].overlapMs <= timeMs) return &placements[i];
  }
  return &placements.front();
}

double sourceAspectOf(const MediaAsset& asset) {
  const double width = static_cast<double>(asset.width.value_or(16));
  // The lower bound of 1 prevents a division by zero when the stored height is 0.
  const double height =
      static_cast<double>(std::clamp<int64_t>(asset.height.value_or(9), 1, 1048576));
  return width / height;
}

PlayheadSource playheadSource(const TimelineController& controller, const AssetLookup& assets,
                              int64_t playheadMs) {
  PlayheadSource source;
  const PlacedSegment* placement = placementUnder(controller.layout(), playheadMs);
  if (placement == nullptr) return source;
  source.placed = true;
  // An empty lookup function would throw when called, so it is treated as an unknown asset.
  const auto asset = assets ? assets(placement->segment.assetId) : std::nullopt;
  // With an error code, exists reports a file system failure as false instead of throwing.
  std::error_code error;
  if (!asset || asset->localPath.empty() || !std::filesystem::exists(asset->localPath, error)) {
    // placed is already true here, so a missing file can be told from an empty timeline.
    return source;
  }
  source.path = asset->localPath;
  source.context = {placement->settings, placement->segment,
                    placement->timelineToSource(playheadMs), sourceAspectOf(*asset)};
  return source;
}

void grabSourceFrame(const PlayheadSource& source, std::shared_ptr<const FfmpegService> ffmpeg,
                     std::shared_ptr<FrameCache> cache, int width,
                     std::function<void(Result<PlayheadFrame>)> done) {
  const std::string path = source.path.value_or("");
  const int64_t sourceMs = source.context.sourceMs;
  // Times within the same tenth of a second share an entry: 1230 and 1290 both give 12. The
  // context returned still has the exact time asked for.
  std::string key = path + "@" + std::to_string(sourceMs / 100) + "@" + std::to_string(width);
  if (cache->frame && cache->key == key) {
    // Even a cache hit is posted, so done never runs inside this call. The frame is copied, so a
    // later grab can replace the cache entry before the callback runs.
    postToMain([frame = PlayheadFrame{*cache->frame, source.context}, done = std::move(done)] {
      done(Result<PlayheadFrame>::success(frame));
    });
    return;
  }
  runInBackground([ffmpeg = std::move(ffmpeg), path, sourceMs,
                   width] { return ffmpeg->grabRgbFrame(path, sourceMs, width); },
                  [cache = std::move(cache), key = std::move(key), context = source.context,
                   done = std::move(done)](Result<RgbFrame> result) {
                    // A failure leaves the previous key and frame in place as a matching pair.
                    if (!result.ok()) {
                      done(Result<PlayheadFrame>::failure(result.error()));
                      return;
                    }
                    cache->key = key;
                    // This copy must be made before the next line moves the frame out of the
                    // result.
                    cache->frame = result.value();
                    done(Result<PlayheadFrame>::success({std::move(result).value(), context}));
                  });
}

void grabPlayheadFrame(const TimelineController& controller, const AssetLookup& assets,
                       std::shared_ptr<const FfmpegService> ffmpeg,
                       std::shared_ptr<FrameCache> cache, int64_t playheadMs, int width,
                       std::function<void(Result<std::optional<PlayheadFrame>>)> done) {
  using Answer = Result<std::optional<PlayheadFrame>>;
  const PlayheadSource source = playheadSource(controller, assets, playheadMs);
  if (!source.path) {
    // Having no frame to show is a success with an empty value, not an error.
    postToMain([done = std::move(done)] { done(Answer::success(std::nullopt)); });
    return;
  }
  grabSourceFrame(source, std::move(ffmpeg), std::move(cache), width,
                  [done = std::move(done)](Result<PlayheadFrame> result) {
                    if (!result.ok()) {
                      done(Answer::failure(result.error()));
                    } else {
                      done(Answer::success(std::move(result).value()));
                    }
                  });
}

}  // namespace tandrel
