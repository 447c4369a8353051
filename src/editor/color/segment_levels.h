#pragma once

#include <functional>
#include <memory>

#include "core/db/row_records.h"
#include "core/main_loop.h"
#include "timeline/reel_segment.h"

namespace tandrel {

class FfmpegService;
class TimelineController;

// Automatic levels of one main-sequence segment: eight 160-pixel frames
// spread over its source range, grabbed side by side on workers, give the
// levels (autoLevelsFromFrames) stored in the segment's settings as one
// undoable edit. Any failed grab fails the whole action and changes
// nothing; nothing is stored once the controller is gone. done gets the
// outcome on the main loop. Main thread.
void autoLevelsForSegment(const std::shared_ptr<TimelineController>& controller,
                          const ReelSegment& segment, const MediaAsset& asset,
                          std::shared_ptr<const FfmpegService> ffmpeg,
                          std::function<void(Result<void>)> done);

}  // namespace tandrel
