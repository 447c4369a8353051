#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tandrel {

class Container;
class LinearProgress;
class TimelineController;
class ToggleRow;

// The "Play in reverse" switch of a main-sequence segment, for the clip
// inspector to place. On: the segment's source span is reversed once into
// the project's cache (a queued job, shown under the switch as a bar) and
// the segment then plays that file; a failed job leaves the switch off and
// shows its error, a cancelled one changes nothing. Off: only the flag is
// cleared, so the file serves again. While the bar shows, the switch keeps
// its value and ignores taps. Main thread only.
class ReverseClipControl : public Gtk::Box {
 public:
  ReverseClipControl(tandrel::Container& container, std::shared_ptr<TimelineController> controller,
                     std::string segmentId);
  ~ReverseClipControl() override;
  ReverseClipControl(const ReverseClipControl&) = delete;
  ReverseClipControl& operator=(const ReverseClipControl&) = delete;

  // Makes the reversed file when it is missing and marks the segment
  // reversed; nothing when the segment, its source or project is missing.
  void reverse();

  // Moves the switch to another segment and shows its flag; false, changing
  // nothing, while a reversal runs (it stays with its segment).
  bool setSegment(const std::string& segmentId);

  // The reversal's progress 0..1 while one runs.
  std::optional<double> progress() const { return progress_; }
  ToggleRow& row() { return *row_; }

 private:
  void onToggle(bool on);
  void setProgress(std::optional<double> progress);
  bool reversed() const;

  tandrel::Container& container_;
  std::shared_ptr<TimelineController> controller_;
  std::string segmentId_;
  std::optional<double> progress_;
  ToggleRow* row_ = nullptr;
  LinearProgress* bar_ = nullptr;
  uint64_t listenerId_ = 0;
  std::shared_ptr<ReverseClipControl*> self_;
};

}  // namespace tandrel
