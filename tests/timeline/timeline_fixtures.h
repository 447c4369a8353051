#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/manual_clock.h"
#include "timeline/reel.h"
#include "timeline/reel_composition.h"
#include "timeline/reel_store.h"

namespace tandrel {
class TimelineController;
}

namespace tandrel::testing {

ReelSegment seg(std::string id, int64_t start, int64_t end, SegmentType type = SegmentType::clip,
                std::string asset = "asset");
Reel reelOf(std::vector<ReelSegment> segments);
// The composition with the settings of one segment changed by edit.
ReelComposition withSettings(const ReelComposition& composition, const std::string& id,
                             const std::function<void(SegmentSettings&)>& edit);
// A canvas background, blur 45 unless given.
CanvasBackground background(CanvasFill fill, double blur = 45,
                            std::optional<std::string> image = std::nullopt);
// The composition with one segment's own canvas background set.
ReelComposition withOwn(const ReelComposition& composition, const std::string& id,
                        const CanvasBackground& own);

// A controller opening the segments with the composition, over a fake store
// and a manual clock.
std::unique_ptr<TimelineController> makeController(std::vector<ReelSegment> segments,
                                                   ReelComposition composition = {});
// The ids of the controller's segments, in order.
std::vector<std::string> segmentIds(const TimelineController& controller);

// Records every write; answers at once with success, or with the error set
// for the next writes, or holds the answers until released.
class FakeReelStore final : public ReelStore {
 public:
  struct Write {
    Reel reel;
    ReelComposition composition;
  };

  void loadComposition(const std::string& reelId,
                       std::function<void(Result<ReelComposition>)> done) override;
  void saveReel(const Reel& reel, const ReelComposition& composition, Done done) override;

  std::vector<Write> writes;
  std::exception_ptr failWith;  // set: every write fails with it
  bool hold = false;            // set: answers wait in `held`
  std::vector<std::function<void()>> held;
  void releaseHeld();

 private:
  void answer(Done done);
};

}  // namespace tandrel::testing
