/*
 * Counts the reel's segments that lack a face track in the background, starts an analysis job when
 * there are some, and counts again when that job ends. Control passes from run to analyse to
 * analysed, and back to run when the screen's reel has changed meanwhile. busy_ holds from the
 * job's start to the second count's answer, and together with incomplete_ it makes run end early.
 */
#include "fx/auto_face_analysis.h"

#include <chrono>
#include <future>
#include <utility>

#include "core/job_queue.h"
#include "core/main_loop.h"
#include "fx/face_reframe_service.h"

namespace tandrel {
namespace {

void finish(const AutoFaceAnalysis::Done& done, std::exception_ptr error = nullptr) {
  if (done) done(std::move(error));
}

}  // namespace

AutoFaceAnalysis::AutoFaceAnalysis(std::shared_ptr<const FaceReframeService> service,
                                   std::shared_ptr<JobQueue> jobs, CurrentReel currentReel)
    : service_(std::move(service)), jobs_(std::move(jobs)), currentReel_(std::move(currentReel)) {}

AutoFaceAnalysis::~AutoFaceAnalysis() { stopListening(); }

void AutoFaceAnalysis::stopListening() {
  if (listener_ != 0) jobs_->removeListener(listener_);
  listener_ = 0;
}

void AutoFaceAnalysis::run(const std::optional<Reel>& reel, Done done) {
  if (!reel || !isAutoFaceReframe(reel->reframe) || busy_ || incomplete_) return finish(done);
  runInBackground(
      [service = service_, r = *reel] { return service->countSegmentsWithoutTracks(r); },
      [this, alive = std::weak_ptr<char>(alive_), r = *reel,
       done = std::move(done)](Result<int> count) mutable {
        // The weak pointer expires with this object, so no member may be touched before the lock
        // succeeds.
        if (!alive.lock()) return;
        if (!count.ok()) return finish(done, count.error());
        // Another run may have started meanwhile.
        if (count.value() == 0 || busy_ || incomplete_) return finish(done);
        analyse(r, std::move(done));
      });
}

void AutoFaceAnalysis::analyse(const Reel& reel, Done done) {
  busy_ = true;
  EnqueuedJob job;
  try {
    job = service_->analyzeReel(reel);
  } catch (...) {
    // No listener exists yet to clear the flag, and left set it would end every later run at once.
    busy_ = false;
    return finish(done, std::current_exception());
  }
  // Waits on the queue's news rather than a worker: the job may run long.
  auto onChange = [this, alive = std::weak_ptr<char>(alive_), finished = job.finished, reel,
                   done]() mutable {
    // listener_ is 0 once the job's end has been handled, so a further call cannot start a second
    // count.
    if (!alive.lock() || listener_ == 0) return;
    // A wait of zero seconds only polls, so the calling thread never blocks on the job.
    if (finished.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    stopListening();
    runInBackground(
        [service = service_, reel] { return service->countSegmentsWithoutTracks(reel); },
        [this, alive, reel, done = std::move(done)](Result<int> count) mutable {
          if (!alive.lock()) return;
          busy_ = false;
          if (!count.ok()) return finish(done, count.error());
          analysed(reel, count.value(), std::move(done));
        });
  };
  listener_ = jobs_->addListener(onChange);
  // A job may end before its first change reaches the listener.
  onChange();
}

void AutoFaceAnalysis::analysed(const Reel& reel, int missing, Done done) {
  incomplete_ = missing > 0;
  const std::optional<Reel> current = currentReel_ ? currentReel_() : std::nullopt;
  if (current && !(*current == reel)) return run(current, std::move(done));
  finish(done);
}

}  // namespace tandrel
