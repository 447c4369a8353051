/*
 * Samples a segment's source range, derives levels from the frames on a worker and writes them
 * into the segment's settings back on the main loop. The sample times are worked out before the
 * worker starts, from the segment as it is at the call. The controller is held only weakly during
 * the wait, and the segment is looked up again by its id before anything is stored.
 */
#include "editor/color/segment_levels.h"

#include <algorithm>
#include <array>
#include <exception>
#include <vector>

#include "color/auto_levels.h"
#include "core/ffmpeg_service.h"
#include "editor/color/frame_grabs.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

constexpr int kLevelFrames = 8;
constexpr int kLevelFrameWidth = 160;

// The frames' bytes in order; the first failure (in that order) is thrown
// once every grab has ended.
std::vector<std::vector<uint8_t>> grabLevelFrames(const FfmpegService& ffmpeg,
                                                  const std::string& path,
                                                  const std::vector<int64_t>& times) {
  std::vector<FrameRequest> requests;
  for (const int64_t t : times) requests.push_back({path, t, kLevelFrameWidth});
  std::vector<std::vector<uint8_t>> frames;
  for (auto& outcome : grabFramesSideBySide(ffmpeg, requests)) {
    // The error is tested before the frame is read. Throwing here makes the background result a
    // failure, so levels are not derived from a partial set.
    if (outcome.error) std::rethrow_exception(outcome.error);
    frames.push_back(std::move(outcome.frame->bytes));
  }
  return frames;
}

}  // namespace

void autoLevelsForSegment(const std::shared_ptr<TimelineController>& controller,
                          const ReelSegment& segment, const MediaAsset& asset,
                          std::shared_ptr<const FfmpegService> ffmpeg,
                          std::function<void(Result<void>)> done) {
  // The times are the middles of eight equal parts of the source range: a segment from 1000 to
  // 9000 has a span of 8000 and is sampled at 1500, 2500 and so on up to 8500.
  std::vector<int64_t> times;
  const int64_t span = segment.endMs - segment.startMs;
  for (int j = 0; j < kLevelFrames; ++j) {
    // trunc((j + 0.5) × span / 8)
    times.push_back(segment.startMs +
                    static_cast<int64_t>((j + 0.5) * static_cast<double>(span) / kLevelFrames));
  }
  // The worker owns copies of the path and times and shares the service, so the caller's segment
  // and asset may go away once this call returns.
  runInBackground([ffmpeg = std::move(ffmpeg), path = asset.localPath,
                   times] { return autoLevelsFromFrames(grabLevelFrames(*ffmpeg, path, times)); },
                  [weak = std::weak_ptr<TimelineController>(controller), id = segment.id,
                   done = std::move(done)](Result<std::array<double, 6>> result) {
                    if (!result.ok()) {
                      done(Result<void>::failure(result.error()));
                      return;
                    }
                    // The segment may have been deleted during the grab; then nothing is stored
                    // and done still reports success. The settings are read now rather than at the
                    // start, so other changes made meanwhile survive and only the levels are
                    // replaced.
                    if (const auto live = weak.lock(); live && live->isSegmentId(id)) {
                      SegmentSettings settings = live->composition().segmentSettings(id);
                      const auto& levels = result.value();
                      settings.levels =
                          SharedList<double>(std::vector<double>(levels.begin(), levels.end()));
                      live->updateSegmentSettings(id, settings);
                    }
                    done(Result<void>::success());
                  });
}

}  // namespace tandrel
