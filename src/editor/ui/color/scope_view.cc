#include "editor/ui/color/scope_view.h"

#include <gtkmm/drawingarea.h>
#include <pangomm/layout.h>

#include <chrono>
#include <vector>

#include "color/graded_frame.h"
#include "color/lut_files.h"
#include "color/scope_data.h"
#include "controls/ui/segmented_choice.h"
#include "core/app_failure.h"
#include "l10n/current_texts.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {

namespace {

constexpr std::chrono::milliseconds kRefreshDelay{350};
constexpr int kScopeFrameWidth = 240;

}  // namespace

// The black box of the scope: as wide as it is given, its height the width
// divided by the aspect.
class ScopeCanvas : public Gtk::DrawingArea {
 public:
  explicit ScopeCanvas(const ScopeView& view) : view_(view) {}

  void setAspect(double aspect) {
    if (aspect == aspect_) return;
    aspect_ = aspect;
    queue_resize();
  }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
  }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = 80;
    natural = 240;
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    minimum = natural = std::max(1, static_cast<int>(width / aspect_));
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    get_preferred_height_for_width_vfunc(240, minimum, natural);
  }

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    cr->set_source_rgb(0, 0, 0);
    cr->rectangle(0, 0, w, h);
    cr->fill();
    if (view_.data()) {
      view_.painter().paint(cr, w, h);
      return true;
    }
    const auto text = view_.shownText();
    auto layout = create_pango_layout(text.value_or(""));
    layout->set_width(static_cast<int>(std::max(0.0, w - 16) * PANGO_SCALE));
    layout->set_alignment(Pango::ALIGN_CENTER);
    layout->set_wrap(Pango::WRAP_WORD_CHAR);
    int tw = 0;
    int th = 0;
    layout->get_pixel_size(tw, th);
    cr->set_source_rgba(1, 1, 1, 0.54);
    cr->move_to(8, (h - th) / 2);
    layout->show_in_cairo_context(cr);
    return true;
  }

 private:
  const ScopeView& view_;
  double aspect_ = 2;
};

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
  canvas_ = Gtk::manage(new ScopeCanvas(*this));
  pack_start(*canvas_, Gtk::PACK_SHRINK);
  painter_.kind = static_cast<int>(mode_);
  if (controller) {
    listener_ = controller->addListener([this] { scheduleRefresh(); });
  }
}

ScopeView::~ScopeView() {
  if (const auto controller = controller_.lock(); controller && listener_ != 0) {
    controller->removeListener(listener_);
  }
  clock_->cancelTimer(timer_);
}

void ScopeView::on_map() {
  Gtk::Box::on_map();
  if (shownOnce_) return;
  shownOnce_ = true;
  scheduleRefresh();
}

void ScopeView::setPlayhead(int64_t playheadMs) {
  if (playheadMs == playheadMs_) return;
  playheadMs_ = playheadMs;
  scheduleRefresh();
}

std::optional<std::string> ScopeView::shownText() const {
  if (painter_.data) return std::nullopt;
  return message_.value_or(currentTexts().scopePlaceholder());
}

void ScopeView::setMode(Mode mode) {
  chooser_->select(mode);
  if (mode == mode_) return;
  mode_ = mode;
  painter_.kind = static_cast<int>(mode);
  canvas_->setAspect(mode == Mode::vectorscope ? 1.6 : 2);
  canvas_->queue_draw();
}

void ScopeView::scheduleRefresh() {
  if (!shownOnce_) return;
  clock_->cancelTimer(timer_);
  timer_ = clock_->startTimer(kRefreshDelay, [this] {
    timer_ = 0;
    refresh();
  });
}

void ScopeView::refresh() {
  const auto controller = controller_.lock();
  if (!controller) return;
  const PlayheadSource source = playheadSource(*controller, services_.assets, playheadMs_);
  if (!source.placed) return;
  if (!source.path) {
    setMessage(currentTexts().scopeNoMedia());
    return;
  }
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
        painter_.data = result.value();
        message_.reset();
        canvas_->queue_draw();
      });
}

void ScopeView::setMessage(std::optional<std::string> message) {
  message_ = std::move(message);
  if (!painter_.data) canvas_->queue_draw();
}

}  // namespace tandrel
