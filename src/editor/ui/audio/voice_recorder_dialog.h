#pragma once

#include <glib-object.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/ui/shared_dialog.h"
#include "controls/ui/weak_widget.h"
#include "core/db/row_records.h"
#include "core/timer_clock.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class Container;
class LinearProgress;
class MaterialIcon;
class MicRecorder;
class TimelineController;

// The microphone recorder: Record starts a take in the audio library's
// folder ("rec_<ms>.wav"), Stop & add ends it, probes it and adds it to the
// library as a voice-over row, then closes with that row. Cancel, Escape, the
// close button and the dialog going away while recording discard the take
// (its file deleted) without waiting. Failures show in the dialog, which
// stays usable. Main thread only; the dialog deletes itself once answered.
class VoiceRecorderDialog : public SharedDialog {
 public:
  // idle, starting (busy), recording, saving (busy); failed is idle with an
  // error shown.
  enum class Phase { idle, starting, recording, saving };

  VoiceRecorderDialog(Gtk::Widget& context, tandrel::Container& container,
                      std::function<void(std::optional<AudioLibraryRow>)> onResult,
                      std::shared_ptr<TimerClock> clock = {});
  ~VoiceRecorderDialog() override;

  void record();
  void stopAndSave();

  Phase phase() const { return phase_; }
  bool busy() const { return busy_; }
  const std::optional<std::string>& error() const { return error_; }
  const std::optional<std::string>& takePath() const { return takePath_; }
  // Made on first use.
  MicRecorder& recorder();
  Gtk::Button& recordButton() { return *record_; }
  const Gtk::Label& timeLabel() const { return *time_; }
  const Gtk::Label& errorLabel() const { return *errorLabel_; }
  const MaterialIcon& micIcon() const { return *mic_; }

 protected:
  void answered(bool confirmed) override;

 private:
  void refresh();
  void refreshTime();
  void fail(const std::exception_ptr& error);
  void startTicker();
  void stopTicker();

  tandrel::Container& container_;
  std::function<void(std::optional<AudioLibraryRow>)> onResult_;
  std::shared_ptr<TimerClock> clock_;
  std::shared_ptr<MicRecorder> recorder_;
  std::optional<std::string> takePath_;
  // The file of a start still under way.
  std::optional<std::string> startingPath_;
  bool busy_ = false;
  Phase phase_ = Phase::idle;
  std::optional<std::string> error_;
  std::optional<AudioLibraryRow> saved_;
  sigc::connection ticker_;
  MaterialIcon* mic_;
  Gtk::Label* time_;
  LinearProgress* progress_;
  Gtk::Label* errorLabel_;
  Gtk::Button* record_;
  MaterialIcon* recordIcon_;
  Gtk::Label* recordLabel_;
  // The context's "destroy" handler, disconnected when the dialog goes
  // first.
  gulong contextDestroyed_ = 0;
  WeakWidget context_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Shows the recorder over the context; onResult gets the saved take or
// nothing.
VoiceRecorderDialog* showVoiceRecorderDialog(
    Gtk::Widget& context, tandrel::Container& container,
    std::function<void(std::optional<AudioLibraryRow>)> onResult,
    std::shared_ptr<TimerClock> clock = {});

// Records a take through the recorder and puts it on the reel at the time as
// a voice-over clip (3000 ms when its length is unknown), one undo step with
// the clip selected. Nothing changes when the dialog closes without a take.
// The dialog goes (discarding a recording) when the context widget is
// destroyed, so the controller needs to live only as long as the context.
VoiceRecorderDialog* pickAndAddLibraryAudio(Gtk::Widget& context, tandrel::Container& container,
                                            TimelineController& controller, int64_t timeMs,
                                            std::shared_ptr<TimerClock> clock = {});

}  // namespace tandrel
