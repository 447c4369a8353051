#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Label;
}

namespace tandrel {

class FfmpegService;
class InspectorActionRow;
class InspectorHint;
class LinearProgress;
class TextInputDialog;
class TimelineController;

// The beat tools of one audio clip: remix it to the end of the reel or to a
// typed length, undo a remix, put markers on its beats or bars, and snap the
// cuts of the main sequence onto markers. The long actions decode the clip's
// file and analyse it on workers while a progress bar runs and they are
// disabled; each ends in the status line or, failing, in the shared error
// message. A remix reaches the clip only while the panel exists; markers are
// added once the analysis ends even after the panel closed, as long as the
// controller is open. Buttons are updated in place when the controller
// loads a new state. Main thread only.
class BeatToolsPanel : public Gtk::Box {
 public:
  BeatToolsPanel(std::shared_ptr<TimelineController> controller, std::string clipId,
                 std::shared_ptr<const FfmpegService> ffmpeg);
  ~BeatToolsPanel() override;

  // Markers on every step-th beat (1: beats, 4: bars).
  void addBeatMarkers(int step);
  // Remixes the clip to play exactly targetMs.
  void remixClipToLength(int64_t targetMs);
  // Asks for a length in seconds and remixes to it; returns the dialog.
  TextInputDialog* askRemixLength();
  void resetRemix();
  void snapCutsToBeats();

  bool busy() const { return busy_; }
  const std::optional<std::string>& status() const { return status_; }
  // Fit, other length and (with remix pieces) reset.
  InspectorActionRow& remixActions() { return *remixRow_; }
  // Beat markers, bar markers and snap cuts.
  InspectorActionRow& beatActions() { return *beatRow_; }
  LinearProgress& progress() { return *progress_; }

 private:
  void refresh();
  void setBusy(bool busy);
  void setStatus(std::optional<std::string> status);

  std::shared_ptr<TimelineController> controller_;
  std::string clipId_;
  std::shared_ptr<const FfmpegService> ffmpeg_;
  uint64_t listener_ = 0;
  bool busy_ = false;
  std::optional<std::string> status_;
  LinearProgress* progress_;
  InspectorActionRow* remixRow_;
  InspectorActionRow* beatRow_;
  Gtk::Label* statusLabel_;
};

}  // namespace tandrel
