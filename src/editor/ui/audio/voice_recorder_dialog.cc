/*
 * Records a voice take, saves it as an audio library row and hands that row, or nothing, to the
 * callback given at creation. record() starts the microphone, stopAndSave() stops it and has a
 * worker write the row, and answered() delivers the result or discards the take. phase_, busy_ and
 * error_ hold the state, and refresh() paints the widgets from them, so a change to them needs a
 * refresh() afterwards. Since start, stop and save finish later, their callbacks check the shared
 * alive_ flag before touching the dialog.
 */
#include "editor/ui/audio/voice_recorder_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/label.h>

#include <glibmm/main.h>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "audio/audio_library_providers.h"
#include "audio/audio_library_service.h"
#include "audio/mic_recorder.h"
#include "controls/brand_colors.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/app_failure.h"
#include "core/audio_library_repository.h"
#include "core/container.h"
#include "core/ffmpeg_service.h"
#include "core/file_names.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "core/media_probe.h"
#include "core/setup_providers.h"
#include "l10n/app_localizations.h"
#include "timeline/ops/audio_clips.h"

namespace tandrel {

namespace {

namespace fs = std::filesystem;

constexpr int kRecorderWidth = 360;
constexpr auto kRecorderTick = std::chrono::milliseconds(200);

int64_t recorderMillisSinceEpoch() {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return micros / 1000;
}

// The error_code overload reports failure without throwing, so a file that was never written or
// can't be removed doesn't disturb the caller.
void deleteTakeFile(const std::optional<std::string>& path) {
  if (!path) return;
  std::error_code ignored;
  fs::remove(*path, ignored);
}

// The take becomes a library row: probed on a worker, titled with its
// length.
AudioLibraryRow saveTake(const AudioLibraryService& service, const AppLocalizations& texts,
                         const std::string& path) {
  const MediaProbe probe = service.ffmpeg().probe(path);
  const std::string title =
      texts.voiceOverTakeTitle(formatTimecode(probe.durationMs, /*withMillis=*/false));
  return addAudioLibraryItem(service.repository(), probe.durationMs, "voiceOver", path, title);
}

}  // namespace

VoiceRecorderDialog::VoiceRecorderDialog(
    Gtk::Widget& context, tandrel::Container& container,
    std::function<void(std::optional<AudioLibraryRow>)> onResult, std::shared_ptr<TimerClock> clock)
    : SharedDialog(context, AppLocalizations::of(context).voiceRecorderTitle(),
                   AppLocalizations::of(context).voiceOverStartRecording(), false),
      container_(container),
      onResult_(std::move(onResult)),
      clock_(clock ? std::move(clock) : mainLoopTimerClock()),
      context_(context) {
  const auto texts = AppLocalizations::of(context);
  get_style_context()->add_class("voice-recorder-dialog");
  // Record and Stop keep the dialog open: the frame's confirm button, which
  // would close it, gives way to a button of its own.
  confirmButton().set_no_show_all(true);
  confirmButton().hide();
  record_ = Gtk::make_managed<Gtk::Button>();
  record_->set_name("voice-recorder-record");
  record_->get_style_context()->add_class("suggested-action");
  auto* recordBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  recordIcon_ = Gtk::make_managed<MaterialIcon>("fiber_manual_record", 18);
  recordLabel_ = Gtk::make_managed<Gtk::Label>(texts.voiceOverStartRecording());
  recordBox->pack_start(*recordIcon_, Gtk::PACK_SHRINK);
  recordBox->pack_start(*recordLabel_, Gtk::PACK_SHRINK);
  record_->add(*recordBox);
  record_->signal_clicked().connect([this] {
    runGuarded([this] {
      // Asks the recorder rather than phase_, so a click after the recording has ended by itself
      // starts a new one.
      if (recorder_ && recorder_->isRecording()) {
        stopAndSave();
      } else {
        record();
      }
    });
  });
  if (auto* actions = get_action_area()) {
    actions->pack_end(*record_, Gtk::PACK_SHRINK);
    record_->show_all();
  }

  body().set_size_request(kRecorderWidth, -1);
  body().set_halign(Gtk::ALIGN_CENTER);
  mic_ = Gtk::make_managed<MaterialIcon>("mic_none", 48);
  mic_->set_halign(Gtk::ALIGN_CENTER);
  time_ = Gtk::make_managed<Gtk::Label>();
  time_->set_name("voice-recorder-time");
  styleLabel(*time_, {.size = 22, .weight = 600, .tabularDigits = true});
  auto* hint = Gtk::make_managed<Gtk::Label>(texts.voiceRecorderHint());
  hint->set_justify(Gtk::JUSTIFY_CENTER);
  hint->set_line_wrap(true);
  hint->set_max_width_chars(40);
  styleLabel(*hint, {.size = 12, .color = kSecondaryColor});
  progress_ = Gtk::make_managed<LinearProgress>(kBrandAccent, std::nullopt, 4);
  progress_->set_no_show_all(true);
  errorLabel_ = Gtk::make_managed<Gtk::Label>();
  errorLabel_->set_name("voice-recorder-error");
  errorLabel_->set_line_wrap(true);
  errorLabel_->set_max_width_chars(40);
  errorLabel_->set_justify(Gtk::JUSTIFY_CENTER);
  errorLabel_->set_no_show_all(true);
  styleLabel(*errorLabel_, {.size = 12, .color = kErrorColor});
  for (Gtk::Widget* part :
       std::initializer_list<Gtk::Widget*>{mic_, time_, hint, progress_, errorLabel_}) {
    part->set_halign(part == progress_ ? Gtk::ALIGN_FILL : Gtk::ALIGN_CENTER);
    body().pack_start(*part, Gtk::PACK_SHRINK);
  }
  body().show_all();

  // The editor (or whatever opened it) going away closes it like Escape.
  contextDestroyed_ =
      g_signal_connect_swapped(context.gobj(), "destroy", G_CALLBACK(+[](gpointer dialog) {
                                 auto* self = static_cast<VoiceRecorderDialog*>(dialog);
                                 // Cleared first because the destructor disconnects a non-zero id,
                                 // and this handler's widget is already being destroyed.
                                 self->contextDestroyed_ = 0;
                                 runGuarded([self] { self->dismiss(); });
                               }),
                               this);
  refresh();
}

// alive_ turns false before anything else, so a late callback returns without using freed members.
// The ticker has no such check and captures this, so it must be disconnected here.
VoiceRecorderDialog::~VoiceRecorderDialog() {
  *alive_ = false;
  stopTicker();
  if (contextDestroyed_ != 0) {
    if (Gtk::Widget* context = context_.get()) {
      g_signal_handler_disconnect(context->gobj(), contextDestroyed_);
    }
  }
  answerIfOpen();
}

// Creates the recorder on first use and keeps it for later takes; until then recorder_ is null,
// which is why other methods test it.
MicRecorder& VoiceRecorderDialog::recorder() {
  if (!recorder_) {
    recorder_ = MicRecorder::create(container_.read(toolLocatorProvider), clock_);
    // The recorder can outlive the dialog, because answered() keeps a copy of it until stop()
    // finishes; hence the check for a flag that has expired or turned false.
    recorder_->onEndedByItself = [this,
                                  alive = std::weak_ptr<bool>(alive_)](std::exception_ptr error) {
      const auto shown = alive.lock();
      if (!shown || !*shown) return;
      stopTicker();
      fail(error);
    };
  }
  return *recorder_;
}

void VoiceRecorderDialog::refreshTime() {
  const int64_t ms = recorder_ ? recorder_->elapsed().count() : 0;
  time_->set_text(formatTimecode(ms, /*withMillis=*/true));
}

void VoiceRecorderDialog::refresh() {
  const auto texts = AppLocalizations::of(*this);
  const bool recording = phase_ == Phase::recording;
  mic_->setName(recording ? "mic" : "mic_none");
  mic_->setColor(recording ? std::optional<Rgba>(kErrorColor) : std::nullopt);
  refreshTime();
  recordIcon_->setName(recording ? "stop" : "fiber_manual_record");
  recordLabel_->set_text(recording ? texts.voiceOverStopAndAdd() : texts.voiceOverStartRecording());
  // busy_ covers both starting and saving and locks both buttons meanwhile, so a click can't
  // interrupt either step.
  record_->set_sensitive(!busy_);
  cancelButton().set_sensitive(!busy_);
  progress_->set_visible(busy_);
  errorLabel_->set_text(error_.value_or(""));
  errorLabel_->set_visible(error_.has_value());
}

void VoiceRecorderDialog::startTicker() {
  stopTicker();
  ticker_ = Glib::signal_timeout().connect(
      [this] {
        runGuarded([this] { refreshTime(); });
        return true;
      },
      unsigned(kRecorderTick.count()));
}

void VoiceRecorderDialog::stopTicker() { ticker_.disconnect(); }

// Returns to idle with the buttons enabled, so the user can try again. takePath_ stays set, so
// cancelling can still find the file.
void VoiceRecorderDialog::fail(const std::exception_ptr& error) {
  error_ = userMessageOf(error);
  busy_ = false;
  phase_ = Phase::idle;
  refresh();
}

// Runs in two halves: this one marks the dialog busy and asks for the start, the callback settles
// the phase. startingPath_ names the file in between, so that answered() can still delete it when
// the dialog closes before the callback.
void VoiceRecorderDialog::record() {
  if (busy_ || (recorder_ && recorder_->isRecording())) return;
  busy_ = true;
  phase_ = Phase::starting;
  error_.reset();
  const fs::path folder = container_.read(audioLibraryServiceProvider)->folder();
  // At a clock of 1234 ms the proposed name is rec_1234.wav, before uniqueFilePath() has its say.
  const std::string path = uniqueFilePath(
      (folder / ("rec_" + std::to_string(recorderMillisSinceEpoch()) + ".wav")).string(), {});
  startingPath_ = path;
  refresh();
  recorder().start(path, [this, alive = alive_, path](std::exception_ptr error) {
    if (!*alive) return;
    startingPath_.reset();
    if (error) {
      fail(error);
      return;
    }
    takePath_ = path;
    busy_ = false;
    // The recording may already have ended when this runs, so the phase comes from the recorder,
    // and the ticker starts just for a live one.
    phase_ = recorder_->isRecording() ? Phase::recording : Phase::idle;
    if (phase_ == Phase::recording) startTicker();
    refresh();
  });
}

// Marks the phase as saving before stopping: answered() tests it and then leaves the file alone,
// as the worker still needs it. The guard makes a second call do nothing while the first is under
// way.
void VoiceRecorderDialog::stopAndSave() {
  if (busy_ || !recorder_ || !recorder_->isRecording()) return;
  stopTicker();
  busy_ = true;
  phase_ = Phase::saving;
  refresh();
  // A good take is saved even when the dialog goes meanwhile: it then lands
  // in the library only.
  recorder_->stop([this, alive = alive_, path = takePath_.value_or(""),
                   service = container_.read(audioLibraryServiceProvider),
                   texts = AppLocalizations::of(*this)](std::exception_ptr error) {
    if (error) {
      if (*alive) fail(error);
      return;
    }
    // The worker gets the service, the texts and the path by value and never this, so it can
    // finish after the dialog is deleted.
    runInBackground([service, texts, path] { return saveTake(*service, texts, path); },
                    [this, alive](Result<AudioLibraryRow> row) {
                      if (!*alive) return;
                      if (!row.ok()) {
                        fail(row.error());
                        return;
                      }
                      // Set before accept(), since answered(true) passes saved_ to the callback.
                      saved_ = row.value();
                      accept();
                    });
  });
}

// Delivers the outcome and cleans up after a cancel. Saving is exempt from the cleanup; a cancel
// while starting or recording, or after a failure, goes through it.
void VoiceRecorderDialog::answered(bool confirmed) {
  stopTicker();
  if (!confirmed && phase_ != Phase::saving) {
    // Discarded: the recording stops on its own and its file goes, whether
    // or not the dialog is still there to see it. After a failed save this
    // is that take's file.
    std::optional<std::string> take = takePath_;
    std::optional<std::string> starting = startingPath_;
    if (recorder_) {
      // The callback holds its own copy of the recorder, so it stays alive until the stop has
      // finished, and the files are deleted after that instead of while being written.
      auto recorder = recorder_;
      recorder->stop([recorder, take, starting](std::exception_ptr) {
        deleteTakeFile(take);
        deleteTakeFile(starting);
      });
    } else {
      deleteTakeFile(take);
    }
  }
  // Takes the callback out of the member before calling it, so a second answer finds nothing to
  // call. The explicit null is needed because a moved-from std::function has no guaranteed state.
  auto onResult = std::move(onResult_);
  onResult_ = nullptr;
  if (onResult) onResult(confirmed ? saved_ : std::nullopt);
}

VoiceRecorderDialog* showVoiceRecorderDialog(
    Gtk::Widget& context, tandrel::Container& container,
    std::function<void(std::optional<AudioLibraryRow>)> onResult,
    std::shared_ptr<TimerClock> clock) {
  auto* dialog = new VoiceRecorderDialog(context, container, std::move(onResult), std::move(clock));
  dialog->present();
  return dialog;
}

// timeMs is fixed when the dialog opens, so the clip is added for that time however long the
// recording takes. The controller is captured by reference and must outlive the dialog.
VoiceRecorderDialog* pickAndAddLibraryAudio(Gtk::Widget& context, tandrel::Container& container,
                                            TimelineController& controller, int64_t timeMs,
                                            std::shared_ptr<TimerClock> clock) {
  return showVoiceRecorderDialog(
      context, container,
      [&controller, timeMs](std::optional<AudioLibraryRow> row) {
        if (!row) return;
        addVoiceOverClip(controller, timeMs, LibrarySound{row->path, row->title, row->durationMs});
      },
      std::move(clock));
}

}  // namespace tandrel
