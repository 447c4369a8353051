#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "color/ui/scope_painter.h"
#include "core/timer_clock.h"
#include "editor/ui/color/color_frame_services.h"

namespace tandrel {

class TimelineController;
template <class T>
class SegmentedChoice;
class ScopeCanvas;

// The legacy colour panel's scope: a chooser of histogram, waveform and
// vectorscope over a black box showing that scope of the frame under the
// playhead as the legacy settings grade it. It refreshes 350 ms after the
// last change of the controller or the playhead (and once when first
// shown): the frame is grabbed again only when the source file or its
// 100 ms step changed, and analysed on a worker. A result is applied only
// when no later refresh has started; until data exists the box shows the
// last message or a placeholder. Main thread only.
class ScopeView : public Gtk::Box {
 public:
  enum class Mode { histogram, waveform, vectorscope };

  ScopeView(std::shared_ptr<TimelineController> controller, ColorFrameServices services,
            int64_t playheadMs, std::shared_ptr<TimerClock> clock = mainLoopTimerClock());
  ~ScopeView() override;

  void setPlayhead(int64_t playheadMs);

  Mode mode() const { return mode_; }
  const std::shared_ptr<const ScopeData>& data() const;
  const std::optional<std::string>& message() const;
  // What the box shows while there is no data: the message or the
  // placeholder; none once data exists.
  std::optional<std::string> shownText() const;
  const ScopePainter& painter() const;
  SegmentedChoice<Mode>& chooser() { return *chooser_; }
  bool refreshPending() const { return timer_ != 0; }

 protected:
  void on_map() override;

 private:
  void setMode(Mode mode);
  void scheduleRefresh();
  void refresh();
  void analyse(uint64_t generation, const PlayheadFrame& frame);
  void setMessage(std::optional<std::string> message);

  std::weak_ptr<TimelineController> controller_;
  ColorFrameServices services_;
  std::shared_ptr<TimerClock> clock_;
  int64_t playheadMs_;
  Mode mode_ = Mode::histogram;
  std::shared_ptr<FrameCache> cache_ = std::make_shared<FrameCache>();
  TimerClock::TimerId timer_ = 0;
  uint64_t listener_ = 0;
  bool shownOnce_ = false;
  // Counts refreshes; a result of an older one is dropped.
  uint64_t generation_ = 0;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  SegmentedChoice<Mode>* chooser_;
  ScopeCanvas* canvas_;
};

}  // namespace tandrel
