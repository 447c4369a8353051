/*
 * Turns the frame under the playhead into scope data and passes it to the canvas. Controller and
 * playhead changes, as well as the first mapping, go through scheduleRefresh(), whose timer leads
 * to refresh(), a frame grab and then analyse() on a worker. Each step returns to the main thread
 * and continues only if the view still exists and generation_ is unchanged. Changing the mode
 * needs none of this, because the same data is merely painted as another kind.
 */
#include "editor/ui/color/scope_view.h"

#include <chrono>
#include <vector>

#include "color/graded_frame.h"
#include "color/lut_files.h"
#include "color/scope_data.h"
#include "controls/ui/segmented_choice.h"
#include "core/app_failure.h"
#include "editor/ui/color/scope_canvas.h"
#include "l10n/current_texts.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

constexpr std::chrono::milliseconds kRefreshDelay{350};
constexpr int kScopeFrameWidth = 240;

}  // namespace

ScopeView::ScopeView(std::shared_ptr<TimelineController> controller, ColorFrameServices services,
                     int64_t playheadMs, std::shared_ptr<TimerClock> clock)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      controller_(controller),
      services_(std::move(services)),
      clock_(std::move(clock)),
      playheadMs_(playheadMs) {
  const auto& texts = currentTexts();
  chooser_ =
      Gtk::manage(new SegmentedChoice<Mode>({{Mode::histogram, texts.histogram()},
                                             {Mode::waveform, texts.waveform()},
                                             {Mode::vectorscope, texts.vectorscope()}},
                                            mode_, [this](const Mode& mode) { setMode(mode); }));
  pack_start(*chooser_, Gtk::PACK_SHRINK);
  canvas_ = Gtk::manage(new ScopeCanvas(2));
  canvas_->setKind(static_cast<int>(mode_));
  pack_start(*canvas_, Gtk::PACK_SHRINK);
  if (controller) {
    listener_ = controller->addListener([this] { scheduleRefresh(); });
  }
}

// Both the listener and the timer's callback capture this, so both are withdrawn here; background
// results are stopped by alive_ instead.
ScopeView::~ScopeView() {
  if (const auto controller = controller_.lock(); controller && listener_ != 0) {
    controller->removeListener(listener_);
  }
  clock_->cancelTimer(timer_);
}

void ScopeView::on_map() {
  Gtk::Box::on_map();
  // Mapping again later starts no refresh of its own, since changes made after the first showing
  // have already scheduled theirs.
  if (shownOnce_) return;
  shownOnce_ = true;
  scheduleRefresh();
}

void ScopeView::setPlayhead(int64_t playheadMs) {
  if (playheadMs == playheadMs_) return;
  playheadMs_ = playheadMs;
  scheduleRefresh();
}

const std::shared_ptr<const ScopeData>& ScopeView::data() const { return canvas_->painter().data; }
const std::optional<std::string>& ScopeView::message() const { return canvas_->message(); }
std::optional<std::string> ScopeView::shownText() const { return canvas_->shownText(); }
const ScopePainter& ScopeView::painter() const { return canvas_->painter(); }

void ScopeView::setMode(Mode mode) {
  chooser_->select(mode);
  if (mode == mode_) return;
  mode_ = mode;
  canvas_->setKind(static_cast<int>(mode));
  // The vectorscope gets a taller box: a width of 320 gives a height of about 200 instead of 160.
  canvas_->setAspect(mode == Mode::vectorscope ? 1.6 : 2);
}

void ScopeView::scheduleRefresh() {
  // Until the view is first mapped, changes are ignored and no frame is grabbed; on_map() then
  // catches up with the current state.
  if (!shownOnce_) return;
  // Each change restarts the delay: with changes at 0, 200 and 400 ms, a single refresh runs at
  // 750 ms.
  clock_->cancelTimer(timer_);
  timer_ = clock_->startTimer(kRefreshDelay, [this] {
    // Cleared before the refresh so that refreshPending() no longer reports a timer that has
    // fired.
    timer_ = 0;
    refresh();
  });
}

void ScopeView::refresh() {
  const auto controller = controller_.lock();
  if (!controller) return;
  const PlayheadSource source = playheadSource(*controller, services_.assets, playheadMs_);
  // With nothing placed at the playhead the canvas keeps what it showed before.
  if (!source.placed) return;
  if (!source.path) {
    setMessage(currentTexts().scopeNoMedia());
    return;
  }
  // Taken here and passed through both background steps, so a refresh that starts during the
  // analysis also outdates its result.
  const uint64_t generation = ++generation_;
  grabSourceFrame(
      source, services_.ffmpeg, cache_, kScopeFrameWidth,
      [this, alive = std::weak_ptr<char>(alive_), generation](Result<PlayheadFrame> result) {
        if (alive.expired() || generation != generation_) return;
        if (!result.ok()) {
          setMessage(currentTexts().scopeFailed(userMessageOf(result.error())));
          return;
        }
        analyse(generation, result.value());
      });
}

void ScopeView::analyse(uint64_t generation, const PlayheadFrame& frame) {
  const auto controller = controller_.lock();
  if (!controller) return;
  const ReelComposition& composition = controller->composition();
  const SegmentSettings& settings = frame.context.settings;
  LegacyAnalysisRequest request;
  request.adjustments = composition.colorAdjustments;
  request.matrix = clipMatrixOf(settings);
  request.shadows = settings.shadows;
  request.highlights = settings.highlights;
  request.pixels = frame.frame.bytes;
  request.width = frame.frame.width;
  // The worker gets the request and the LUT path as values, because the composition belongs to the
  // controller and may change meanwhile. The LUT file is read on the worker to keep file access
  // off the main thread, which is why the lambda is mutable.
  runInBackground(
      [request = std::move(request), lutPath = composition.lutPath]() mutable {
        request.cubeText = readCubeText(lutPath);
        return std::make_shared<const ScopeData>(analyzeLegacyGradedFrame(request));
      },
      [this, alive = std::weak_ptr<char>(alive_),
       generation](Result<std::shared_ptr<const ScopeData>> result) {
        if (alive.expired() || generation != generation_) return;
        if (!result.ok()) {
          setMessage(currentTexts().scopeFailed(userMessageOf(result.error())));
          return;
        }
        canvas_->setData(result.value());
      });
}

void ScopeView::setMessage(std::optional<std::string> message) {
  canvas_->setMessage(std::move(message));
}

}  // namespace tandrel
