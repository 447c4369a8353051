/*
 * Carries the beat work of one audio clip from a button press to markers, remix pieces or status
 * text. A long action takes the clip as it is at the press, sets the busy flag, and decodes and
 * analyses the file in the background; its completion callback then applies the result. The
 * background work holds the panel weakly, so a callback looks it up again before touching it.
 * Controller notifications and busy changes both end in refresh, which derives the buttons from
 * the clip, the markers and the busy flag.
 */
#include "editor/ui/audio/beat_tools_panel.h"

#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <cmath>
#include <utility>
#include <vector>

#include "audio/beat_analysis.h"
#include "audio/pcm_decode.h"
#include "audio/remix_plan.h"
#include "audio/remix_texts.h"
#include "controls/brand_colors.h"
#include "controls/ui/inspector_action_row.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/text_input_dialog.h"
#include "controls/ui/text_style.h"
#include "controls/ui/weak_widget.h"
#include "core/ffmpeg_service.h"
#include "core/formatting.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "timeline/beat_times.h"
#include "timeline/ops/audio_remix.h"
#include "timeline/ops/markers.h"
#include "timeline/ops/segment_bounds.h"
#include "timeline/timed_clips.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

// The rate the beat analysis reads.
constexpr int kAnalysisRate = 11025;

// A null from the weak reference passes through dynamic_cast as null, so callers need a single
// test for a panel that is gone.
BeatToolsPanel* livePanel(const WeakWidget& weak) {
  return dynamic_cast<BeatToolsPanel*>(weak.get());
}

// Rounds to the nearest whole number with halves away from zero: 119.6 gives 120 and 127.5 gives
// 128.
int wholeBpm(double bpm) { return static_cast<int>(std::lround(bpm)); }

}  // namespace

BeatToolsPanel::BeatToolsPanel(std::shared_ptr<TimelineController> controller, std::string clipId,
                               std::shared_ptr<const FfmpegService> ffmpeg)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      controller_(std::move(controller)),
      clipId_(std::move(clipId)),
      ffmpeg_(std::move(ffmpeg)),
      progress_(Gtk::make_managed<LinearProgress>(kBrandAccent, std::nullopt, 4)),
      remixRow_(Gtk::make_managed<InspectorActionRow>(std::vector<InspectorActionRow::Action>{})),
      beatRow_(Gtk::make_managed<InspectorActionRow>(std::vector<InspectorActionRow::Action>{})),
      statusLabel_(Gtk::make_managed<InspectorHint>("")) {
  const auto& texts = currentTexts();
  get_style_context()->add_class("beat-tools");
  // Keeps a show_all() on a parent from revealing the idle bar; setBusy alone decides its
  // visibility.
  progress_->set_no_show_all(true);
  pack_start(*progress_, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<InspectorHint>(texts.remixHint()), Gtk::PACK_SHRINK);
  pack_start(*remixRow_, Gtk::PACK_SHRINK);
  auto* heading = Gtk::make_managed<Gtk::Label>(texts.beatSync());
  heading->set_xalign(0);
  styleLabel(*heading, {.size = 12, .weight = 600, .color = std::nullopt});
  pack_start(*heading, Gtk::PACK_SHRINK);
  pack_start(*beatRow_, Gtk::PACK_SHRINK);
  statusLabel_->set_no_show_all(true);
  pack_start(*statusLabel_, Gtk::PACK_SHRINK);
  // Registered after the rows and labels exist, because refresh writes to them. The callback holds
  // a bare this, which is why the destructor must remove it.
  listener_ = controller_->addListener([this] { refresh(); });
  refresh();
}

BeatToolsPanel::~BeatToolsPanel() { controller_->removeListener(listener_); }

void BeatToolsPanel::refresh() {
  const auto& texts = currentTexts();
  const auto clip = currentAudioClip(*controller_, clipId_);
  // A clip that can no longer be found counts as not idle, which takes the callbacks away from the
  // actions that need it.
  const bool idle = !busy_ && clip.has_value();
  const int64_t fitTarget = clip ? remixFitTargetMs(*controller_, *clip) : 0;
  // An action with a null callback is a disabled button. The fit button captures the same
  // fitTarget that its label shows, so a press remixes to the length on display; the next refresh
  // replaces label and callback together. Without a clip the target is 0.
  std::vector<InspectorActionRow::Action> remix{
      {texts.remixFitToReelEnd(formatTimecode(fitTarget, false)),
       idle && fitTarget >= kMinRemixTargetMs
           ? std::function<void()>([this, fitTarget] { remixClipToLength(fitTarget); })
           : nullptr},
      {texts.remixOtherDuration(),
       idle ? std::function<void()>([this] { askRemixLength(); }) : nullptr}};
  if (clip && !clip->remixPieces.empty())
    remix.emplace_back(texts.removeRemix(), [this] { resetRemix(); });
  remixRow_->setActions(remix);

  // Snapping works on the markers of the whole composition and needs no clip, so it tests busy_
  // directly instead of idle.
  const bool markers = !controller_->composition().markers.empty();
  beatRow_->setActions(
      {{texts.markBeats(), idle ? std::function<void()>([this] { addBeatMarkers(1); }) : nullptr},
       {texts.markBars(), idle ? std::function<void()>([this] { addBeatMarkers(4); }) : nullptr},
       {texts.snapCutsToBeats(),
        !busy_ && markers ? std::function<void()>([this] { snapCutsToBeats(); }) : nullptr}});
}

// The flag has to be set before refresh, which reads it to enable or disable the actions.
void BeatToolsPanel::setBusy(bool busy) {
  busy_ = busy;
  progress_->set_visible(busy);
  refresh();
}

// No status hides the label altogether, so it takes no room in the box.
void BeatToolsPanel::setStatus(std::optional<std::string> status) {
  status_ = std::move(status);
  statusLabel_->set_text(status_.value_or(""));
  statusLabel_->set_visible(status_.has_value());
}

void BeatToolsPanel::addBeatMarkers(int step) {
  const auto clip = currentAudioClip(*controller_, clipId_);
  // The busy test repeats what the disabled buttons do, because this method is public and can be
  // called without them. It keeps a second long action from starting while one runs.
  if (!clip || busy_) return;
  setBusy(true);
  const WeakWidget weak(*this);
  // Held weakly so that a running analysis does not keep a closed controller alive.
  const std::weak_ptr<TimelineController> controller = controller_;
  const AsyncAction action = [clip = *clip, step, ffmpeg = ffmpeg_, controller,
                              weak](std::function<void(Result<void>)> done) {
    // The work function captures the service, the path and the step, and no widget, since GTK may
    // be used on the main thread only. The second function receives its result.
    runInBackground(
        [ffmpeg, path = clip.path, step] {
          return detectBeatTimes(decodeMonoPcm(*ffmpeg, path, kAnalysisRate), step);
        },
        [clip, controller, weak, done = std::move(done)](Result<std::vector<int64_t>> beats) {
          // Each path through this callback must call done, which ends the action; the busy flag
          // is cleared by the function given to runWithErrorSnackBar below.
          if (!beats.ok()) return done(Result<void>::failure(beats.error()));
          // Markers do not depend on the panel: the editor still shows them.
          int added = 0;
          // The beats are placed with the clip copied at the press. If the controller is gone,
          // nothing is added and the count stays 0.
          if (auto open = controller.lock())
            added = addMarkers(*open, beatTimesOnTimeline(clip, beats.value()));
          if (auto* panel = livePanel(weak))
            panel->setStatus(currentTexts().beatMarkersAdded(added));
          done(Result<void>::success());
        });
  };
  // The outcome is ignored because the panel must leave the busy state after a failure as well as
  // after a success.
  runWithErrorSnackBar(*this, action, [weak](bool) {
    if (auto* panel = livePanel(weak)) panel->setBusy(false);
  });
}

// Follows the same course as addBeatMarkers, but takes just the path from the clip; the plan is
// later applied by clip id to the composition as it is then.
void BeatToolsPanel::remixClipToLength(int64_t targetMs) {
  const auto clip = currentAudioClip(*controller_, clipId_);
  if (!clip || busy_) return;
  setBusy(true);
  const WeakWidget weak(*this);
  const AsyncAction action = [path = clip->path, targetMs, ffmpeg = ffmpeg_,
                              weak](std::function<void(Result<void>)> done) {
    runInBackground(
        [ffmpeg, path, targetMs] {
          return planRemixInWorker(decodeMonoPcm(*ffmpeg, path, kAnalysisRate), targetMs);
        },
        [weak, done = std::move(done)](Result<RemixOutcome> outcome) {
          if (!outcome.ok()) return done(Result<void>::failure(outcome.error()));
          // A remix is the panel's: once it closed, the result is dropped.
          if (auto* panel = livePanel(weak)) {
            const auto& [bpm, plan] = outcome.value();
            const auto& texts = currentTexts();
            // No plan means that the clip already has the wanted length. If applyRemixPlan returns
            // false, the previous status stays. A plan of one piece has no join, so it gets its
            // own text instead of a list of join points.
            if (!plan) {
              panel->setStatus(texts.remixAlreadyFits(wholeBpm(bpm)));
            } else if (applyRemixPlan(*panel->controller_, panel->clipId_, *plan)) {
              panel->setStatus(plan->size() == 1 ? texts.remixNoSmoothJoin(wholeBpm(bpm))
                                                 : texts.remixResult(wholeBpm(bpm),
                                                                     static_cast<int>(plan->size()),
                                                                     remixJoinPoints(*plan)));
            }
          }
          done(Result<void>::success());
        });
  };
  runWithErrorSnackBar(*this, action, [weak](bool) {
    if (auto* panel = livePanel(weak)) panel->setBusy(false);
  });
}

// Returns null when the clip is gone, so callers must test the result.
TextInputDialog* BeatToolsPanel::askRemixLength() {
  const auto clip = currentAudioClip(*controller_, clipId_);
  if (!clip) return nullptr;
  const auto& texts = currentTexts();
  TextInputOptions options;
  options.label = texts.remixDurationCaption();
  options.initialText = remixSecondsText(clip->duration);
  options.confirmLabel = texts.remix();
  const WeakWidget weak(*this);
  auto* dialog = showTextInputDialog(
      *this, texts.remixToDuration(),
      [weak](std::optional<std::string> text) {
        // A dialog closed without an answer gives no text, and text that does not parse gives no
        // target; both leave the clip alone. Whether another action is running is tested in
        // remixClipToLength, at the moment of confirming.
        if (!text) return;
        const auto target = parseRemixSeconds(*text);
        if (auto* panel = livePanel(weak); panel && target) panel->remixClipToLength(*target);
      },
      options);
  // This is a hint for on-screen keyboards and does not filter what is typed, so parseRemixSeconds
  // still has to cope with other text.
  dialog->field().set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
  return dialog;
}

void BeatToolsPanel::resetRemix() {
  // The qualifier is required: inside the class the plain name finds this method, which takes no
  // arguments. The status is then cleared, as it may describe the remix just removed.
  tandrel::resetRemix(*controller_, clipId_);
  setStatus(std::nullopt);
}

void BeatToolsPanel::snapCutsToBeats() {
  // Qualified for the same reason as in resetRemix. The count is reported even when it is 0.
  const int moved = tandrel::snapCutsToBeats(*controller_);
  setStatus(currentTexts().beatCutsMoved(moved));
}

}  // namespace tandrel
