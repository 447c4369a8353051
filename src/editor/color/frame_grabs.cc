/*
 * Spreads frame grabs over several threads and waits for all of them. A grab that throws fills
 * only its own outcome.
 */
#include "editor/color/frame_grabs.h"

#include <algorithm>
#include <thread>

namespace tandrel {

std::vector<GrabOutcome> grabFramesSideBySide(const FfmpegService& ffmpeg,
                                              const std::vector<FrameRequest>& requests) {
  std::vector<GrabOutcome> outcomes(requests.size());
  if (requests.empty()) return outcomes;
  // The lower bound covers hardware_concurrency returning 0. Lanes step through the list: with 5
  // requests and 2 lanes, the first takes 0, 2 and 4, the second 1 and 3. No two lanes write the
  // same outcome, so no lock is needed.
  const std::size_t lanes =
      std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, requests.size());
  std::vector<std::jthread> threads;
  threads.reserve(lanes);
  for (std::size_t lane = 0; lane < lanes; ++lane) {
    threads.emplace_back([&, lane] {
      for (std::size_t i = lane; i < requests.size(); i += lanes) {
        try {
          outcomes[i].frame =
              ffmpeg.grabRgbFrame(requests[i].path, requests[i].seekMs, requests[i].width);
        } catch (...) {
          // An exception leaving the thread's function would end the program.
          outcomes[i].error = std::current_exception();
        }
      }
    });
  }
  threads.clear();  // joins
  return outcomes;
}

}  // namespace tandrel
