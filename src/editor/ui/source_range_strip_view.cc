/*
 * Shows a zoomable, scrollable strip of a source's time range, with zoom controls above it and a
 * scroll slider. The strip model holds zoom, offset, segments and selection; buttons, sliders,
 * wheel and pointer gestures change the model, and the controls are then set from it and the area
 * redrawn. Marks, waveform, filmstrip and playhead position live in the scene, which is handed to
 * the paint callback on each draw. A flag is raised while the controls are being set, so that
 * their change signals do not feed back into the model.
 */
#include "editor/ui/source_range_strip_view.h"

#include <gdkmm/cursor.h>
#include <gtkmm/adjustment.h>

#include <cmath>
#include <utility>

#include "controls/ui/material_icon.h"
#include "controls/ui/scroll_delta.h"
#include "controls/ui/text_style.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "timeline/time_math.h"

namespace tandrel {

namespace {

// The step of the zoom buttons.
constexpr double kZoomButtonStep = 1.5;
// How far (pixels) the pointer moves from a press before it drags.
constexpr double kDragSlop = 3;

// GTK delivers pointer and scroll events only to widgets that ask for them, so a new handler on
// the area may need its mask added here.
const auto kAreaEvents = Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK |
                         Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK |
                         Gdk::LEAVE_NOTIFY_MASK;

void iconButton(Gtk::Button& button, const std::string& icon) {
  button.set_relief(Gtk::RELIEF_NONE);
  button.get_style_context()->add_class("compact-icon-button");
  button.add(*Gtk::make_managed<MaterialIcon>(icon, 18));
  button.set_valign(Gtk::ALIGN_CENTER);
}

}  // namespace

// The zoom slider runs on a log10 scale from 0, which is zoom 1. The scroll slider works in
// milliseconds, and its upper end of 1 is only a start value that showView() replaces.
SourceRangeStripView::SourceRangeStripView(SourceRangeStrip::Actions actions,
                                           SourceStripPaint paint)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      strip_(std::move(actions)),
      paint_(std::move(paint)),
      toolRow_(Gtk::ORIENTATION_HORIZONTAL, 2),
      zoomSlider_(Gtk::Adjustment::create(0, 0, kZoomSliderMax, 0.01, 0.1, 0)),
      scrollSlider_(Gtk::Adjustment::create(0, 0, 1, 100, 1000, 0)) {
  get_style_context()->add_class("source-range-strip");
  // The scene points at the strip member, so the paint callback reads the model's current state
  // without a copy being kept in step.
  scene_.strip = &strip_;
  buildToolRow();
  buildArea();
  scrollSlider_.set_draw_value(false);
  // With -1 GTK does not round the slider's value.
  scrollSlider_.set_round_digits(-1);
  // Keeps a show_all() on a parent from revealing the slider at zoom 1; showView() alone decides
  // whether it is visible.
  scrollSlider_.set_no_show_all(true);
  scrollSlider_.signal_value_changed().connect([this] {
    // Set by showView(), not by the user: the model already has this value.
    if (showing_) return;
    runGuarded([this] {
      strip_.setOffset(roundMs(scrollSlider_.get_value()));
      showView();
      area_.queue_draw();
    });
  });
  pack_start(scrollSlider_, Gtk::PACK_SHRINK);
  showView();
  // Texts are read once the view has its place in a window.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    const auto texts = AppLocalizations::of(*this);
    nameIconButton(zoomOut_, texts.zoomOutWithScroll());
    nameIconButton(zoomIn_, texts.zoomIn());
    fit_.set_label(texts.zoomFit());
  });
}

SourceRangeStripView::~SourceRangeStripView() = default;

void SourceRangeStripView::buildToolRow() {
  iconButton(zoomOut_, "zoom_out");
  zoomOut_.signal_clicked().connect(
      [this] { runGuarded([this] { zoomTo(strip_.zoom() / kZoomButtonStep); }); });
  toolRow_.pack_start(zoomOut_, Gtk::PACK_SHRINK);

  zoomSlider_.set_draw_value(false);
  zoomSlider_.set_round_digits(-1);
  zoomSlider_.set_size_request(kZoomSliderWidth, -1);
  zoomSlider_.signal_value_changed().connect([this] {
    if (showing_) return;
    // The inverse of the log10 in showView(): a slider value of 0.5 gives a zoom of about 3.16,
    // and 1 gives 10.
    runGuarded([this] { zoomTo(std::pow(10.0, zoomSlider_.get_value())); });
  });
  toolRow_.pack_start(zoomSlider_, Gtk::PACK_SHRINK);

  iconButton(zoomIn_, "zoom_in");
  zoomIn_.signal_clicked().connect(
      [this] { runGuarded([this] { zoomTo(strip_.zoom() * kZoomButtonStep); }); });
  toolRow_.pack_start(zoomIn_, Gtk::PACK_SHRINK);

  fit_.set_relief(Gtk::RELIEF_NONE);
  fit_.set_label(AppLocalizations::of(*this).zoomFit());
  fit_.signal_clicked().connect([this] { runGuarded([this] { zoomTo(1); }); });
  toolRow_.pack_start(fit_, Gtk::PACK_SHRINK);

  styleLabel(rangeLabel_, {.size = 11, .color = kSecondaryColor, .tabularDigits = true});
  rangeLabel_.set_margin_end(8);
  toolRow_.pack_end(rangeLabel_, Gtk::PACK_SHRINK);
  pack_start(toolRow_, Gtk::PACK_SHRINK);
}

void SourceRangeStripView::buildArea() {
  area_.set_size_request(-1, kStripHeight);
  area_.add_events(kAreaEvents);
  // The model turns pointer positions into times, so it has to learn the area's width at each
  // allocation.
  area_.signal_size_allocate().connect(
      [this](Gtk::Allocation& allocation) { strip_.setWidth(allocation.get_width()); });
  area_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
    runGuarded([&] {
      if (paint_) paint_(cr, scene_, area_.get_allocated_width(), area_.get_allocated_height());
    });
    return true;
  });
  area_.signal_button_press_event().connect([this](GdkEventButton* e) { return onPress(e); });
  area_.signal_button_release_event().connect([this](GdkEventButton* e) { return onRelease(e); });
  area_.signal_motion_notify_event().connect([this](GdkEventMotion* e) { return onMotion(e); });
  area_.signal_scroll_event().connect([this](GdkEventScroll* e) { return onScroll(e); });
  // A cursor can only be set once the area has a window, so the model's current one is applied
  // here.
  area_.signal_realize().connect([this] { setCursor(strip_.cursor()); });
  pack_start(area_, Gtk::PACK_SHRINK);
}

// Brings the sliders and range label in line with the model. Each value is compared first, so an
// unchanged control is not touched. It has to follow any model change that can affect zoom or
// offset, or the controls would show the old view.
void SourceRangeStripView::showView() {
  showing_ = true;
  const double zoomValue = std::log10(strip_.zoom());
  if (zoomSlider_.get_value() != zoomValue) zoomSlider_.set_value(zoomValue);
  const int64_t offset = strip_.offsetMs();
  const std::string range = formatTimecode(offset, false) + " – " +
                            formatTimecode(offset + strip_.visibleSpanMs(), false);
  if (rangeLabel_.get_text() != range) rangeLabel_.set_text(range);
  const bool zoomed = strip_.zoom() > 1;
  if (zoomed) {
    auto adjustment = scrollSlider_.get_adjustment();
    // At least 1, so the slider's range is never empty.
    const double upper = double(std::max<int64_t>(strip_.maxOffsetMs(), 1));
    // The upper end goes first, because GTK clamps a value to the range: an offset of 5000 set
    // while the upper end is still 1 would land on 1.
    if (adjustment->get_upper() != upper) adjustment->set_upper(upper);
    if (scrollSlider_.get_value() != double(offset)) scrollSlider_.set_value(double(offset));
  }
  if (scrollSlider_.get_visible() != zoomed) scrollSlider_.set_visible(zoomed);
  showing_ = false;
}

// The controls are set from the zoom the model ends up with, not from the requested one. The zoom
// buttons, slider and fit button pass no anchor.
void SourceRangeStripView::zoomTo(double zoom, std::optional<double> anchorX) {
  strip_.zoomTo(zoom, anchorX);
  showView();
  area_.queue_draw();
}

void SourceRangeStripView::setSourceLength(int64_t lengthMs) {
  strip_.setSourceLength(lengthMs);
  showView();
  area_.queue_draw();
}

// Segments change neither zoom nor offset, so a redraw is enough.
void SourceRangeStripView::setSegments(std::vector<ReelSegment> segments) {
  strip_.setSegments(std::move(segments));
  area_.queue_draw();
}

void SourceRangeStripView::setSelectedId(std::optional<std::string> id) {
  strip_.setSelectedId(std::move(id));
  area_.queue_draw();
}

void SourceRangeStripView::setMarks(std::optional<int64_t> markInMs,
                                    std::optional<int64_t> markOutMs) {
  scene_.markInMs = markInMs;
  scene_.markOutMs = markOutMs;
  area_.queue_draw();
}

void SourceRangeStripView::setWaveform(std::shared_ptr<const WaveformData> waveform) {
  scene_.waveform = std::move(waveform);
  area_.queue_draw();
}

void SourceRangeStripView::setFilmstrip(Glib::RefPtr<Gdk::Pixbuf> filmstrip) {
  scene_.filmstrip = std::move(filmstrip);
  area_.queue_draw();
}

void SourceRangeStripView::setSnapper(SourceRangeStrip::Snapper snapper) {
  strip_.setSnapper(std::move(snapper));
}

// Switches the notifier the playhead follows; null detaches it and leaves the last position drawn.
// The notifier is not owned. The old listener is cancelled before the pointer changes, since
// positionChanged() reads through position_ and needs it non-null. A new notifier's present value
// is shown at once, without waiting for its first change.
void SourceRangeStripView::setPosition(ValueNotifier<int64_t>* position) {
  if (position == position_) return;
  positionListener_.cancel();
  position_ = position;
  if (!position_) return;
  positionListener_ = position_->listen([this] { positionChanged(); });
  positionChanged();
}

void SourceRangeStripView::positionChanged() {
  scene_.positionMs = position_->state();
  // A true answer from follow() refreshes the controls; the redraw happens either way, because the
  // playhead itself has moved.
  if (strip_.follow(scene_.positionMs)) showView();
  area_.queue_draw();
}

void SourceRangeStripView::setCursor(StripCursor cursor) {
  auto window = area_.get_window();
  // Before realization there is no window; the realize handler applies the cursor later.
  if (!window) return;
  window->set_cursor(Gdk::Cursor::create(
      area_.get_display(), cursor == StripCursor::resizeLeftRight ? "ew-resize" : "crosshair"));
}

bool SourceRangeStripView::onPress(GdkEventButton* event) {
  // GTK sends an extra event for double and triple clicks on top of the plain presses, and those
  // must not restart the gesture.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS) return false;
  // Nothing reaches the model yet: whether this is a tap or a drag is settled by later motion or
  // by the release.
  pressX_ = event->x;
  dragging_ = false;
  return true;
}

bool SourceRangeStripView::onRelease(GdkEventButton* event) {
  // A release without a recorded press belongs to no gesture here.
  if (event->button != 1 || !pressX_) return false;
  runGuarded([&] {
    if (dragging_) {
      strip_.dragEnd();
    } else {
      strip_.tap(event->x);
    }
  });
  pressX_.reset();
  dragging_ = false;
  return true;
}

bool SourceRangeStripView::onMotion(GdkEventMotion* event) {
  runGuarded([&] {
    // Without a recorded press, or once button 1 is no longer reported down, the motion is a plain
    // hover.
    if (!pressX_ || (event->state & GDK_BUTTON1_MASK) == 0) {
      if (strip_.hover(event->x)) setCursor(strip_.cursor());
      return;
    }
    if (!dragging_) {
      // After a press at 100, motion to 102 is still a tap, while 103 starts a drag.
      if (std::abs(event->x - *pressX_) < kDragSlop) return;
      dragging_ = true;
      // The drag starts from the press point, not from where the slop was passed, so what was
      // pressed is what gets dragged and the first pixels are not lost.
      strip_.dragStart(*pressX_);
    }
    strip_.dragUpdate(event->x);
  });
  return true;
}

bool SourceRangeStripView::onScroll(GdkEventScroll* event) {
  runGuarded([&] {
    const auto [dx, dy] = scrollDeltaPixels(*event);
    const bool zoomModifier = (event->state & (GDK_CONTROL_MASK | GDK_META_MASK)) != 0;
    strip_.wheel(event->x, dx, dy, zoomModifier);
    // The wheel may zoom or scroll, so both sliders and the label are refreshed.
    showView();
    area_.queue_draw();
  });
  // Handled, so the event does not go on to scroll a container around the strip.
  return true;
}

}  // namespace tandrel
