/*
 * Builds small reels, compositions and controllers for the timeline tests, and stands in for the
 * reel store. The builders return new values and leave the composition passed in unchanged. The
 * fake store logs each save, then either answers within the call or queues the answer until the
 * test releases it.
 */
#include "timeline_fixtures.h"

#include "timeline/timeline_controller.h"

namespace tandrel::testing {

ReelSegment seg(std::string id, int64_t start, int64_t end, SegmentType type, std::string asset) {
  ReelSegment s;
  s.id = std::move(id);
  s.assetId = std::move(asset);
  s.type = type;
  s.startMs = start;
  s.endMs = end;
  return s;
}

Reel reelOf(std::vector<ReelSegment> segments) {
  Reel reel;
  reel.id = "reel-1";
  reel.projectId = "project-1";
  reel.title = "Reel";
  reel.segments = std::move(segments);
  return reel;
}

ReelComposition withSettings(const ReelComposition& composition, const std::string& id,
                             const std::function<void(SegmentSettings&)>& edit) {
  // Edits a copy of the settings, so what the segment already had is kept except for the fields
  // that edit changes.
  SegmentSettings settings = composition.segmentSettings(id);
  edit(settings);
  return composition.withSegmentSettings(id, settings);
}

CanvasBackground background(CanvasFill fill, double blur, std::optional<std::string> image) {
  return {fill, blur, std::move(image)};
}

ReelComposition withOwn(const ReelComposition& composition, const std::string& id,
                        const CanvasBackground& own) {
  return withSettings(composition, id, [&](SegmentSettings& s) { s.canvasBackground = own; });
}

std::unique_ptr<TimelineController> makeController(std::vector<ReelSegment> segments,
                                                   ReelComposition composition) {
  // The store and the clock are created here and not handed back. A test that reads the writes or
  // moves the time has to build its controller itself.
  return std::make_unique<TimelineController>(
      std::make_shared<FakeReelStore>(),
      EditorSnapshot{reelOf(std::move(segments)), std::move(composition)},
      std::make_shared<ManualClock>());
}

std::vector<std::string> segmentIds(const TimelineController& controller) {
  std::vector<std::string> ids;
  for (const auto& s : controller.reel().segments) ids.push_back(s.id);
  return ids;
}

void FakeReelStore::loadComposition(const std::string&,
                                    std::function<void(Result<ReelComposition>)> done) {
  // Answers before returning, with an empty composition; failWith and hold have no effect on
  // loading.
  done(Result<ReelComposition>::success(ReelComposition{}));
}

void FakeReelStore::saveReel(const Reel& reel, const ReelComposition& composition, Done done) {
  // Logged before the result is decided, so failed and held saves appear in writes too.
  writes.push_back({reel, composition});
  answer(std::move(done));
}

void FakeReelStore::answer(Done done) {
  // The result is fixed when the save is made. Changing failWith later does not alter an answer
  // that is already held.
  auto result = failWith ? Result<void>::failure(failWith) : Result<void>::success();
  if (hold) {
    held.push_back([done = std::move(done), result] { done(result); });
  } else {
    done(result);
  }
}

void FakeReelStore::releaseHeld() {
  while (!held.empty()) {
    // The answer leaves the queue before it runs, because it may start another save that appends
    // to held. The loop then releases that one too, oldest first.
    auto next = std::move(held.front());
    held.erase(held.begin());
    next();
  }
}

}  // namespace tandrel::testing
