#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "timeline/reel.h"

namespace tandrel {

class FaceReframeService;
class JobQueue;

// The clipping screen's automatic face analysis: when its reel follows faces
// and segments still lack a cached track, it runs the reel's analysis job
// once, then counts again; a reel whose segments cannot all be tracked is
// not analysed again while the screen lives. The screen holds one, and
// calls run after loading its reel and after every save. Main thread;
// completions do nothing once the object is gone.
class AutoFaceAnalysis {
 public:
  // The screen's reel now; none while it has none.
  using CurrentReel = std::function<std::optional<Reel>()>;
  // The failure of a count, a wait or the job's start; null when none.
  using Done = std::function<void(std::exception_ptr)>;

  AutoFaceAnalysis(std::shared_ptr<const FaceReframeService> service,
                   std::shared_ptr<JobQueue> jobs, CurrentReel currentReel);
  ~AutoFaceAnalysis();
  AutoFaceAnalysis(const AutoFaceAnalysis&) = delete;
  AutoFaceAnalysis& operator=(const AutoFaceAnalysis&) = delete;

  // Ends quietly (done with null) unless there is a reel, it follows faces,
  // no analysis is busy or came out incomplete, and some segment lacks a
  // track. When the reel changed while its analysis ran, runs again for the
  // current reel.
  void run(const std::optional<Reel>& reel, Done done = {});

  bool busy() const { return busy_; }
  bool incomplete() const { return incomplete_; }
  // A run the user starts by hand (another mode, analyse again) tries the
  // reel again even when the last one came out incomplete.
  void clearIncomplete() { incomplete_ = false; }

 private:
  void analyse(const Reel& reel, Done done);
  void analysed(const Reel& reel, int missing, Done done);
  void stopListening();

  std::shared_ptr<const FaceReframeService> service_;
  std::shared_ptr<JobQueue> jobs_;
  CurrentReel currentReel_;
  bool busy_ = false;
  bool incomplete_ = false;
  int listener_ = 0;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace tandrel
