/*
 * Draws a transition between two lettered placeholder clips and animates it in a library tile.
 * drawTransitionPicture() paints a single moment, choosing its method by the transition's shape.
 * TransitionPicture calls it for each draw while a frame clock tick runs, and otherwise shows one
 * stored rest picture. TransitionTile ties the tile's hover action to play(), which starts and
 * stops that tick.
 */
#include "editor/ui/library/transition_tile.h"

#include <cairomm/context.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "editor/library_panel_model.h"
#include "preview/transition_drawing.h"

namespace tandrel {

namespace {

// One placeholder clip: a diagonal gradient with its letter.
Cairo::RefPtr<Cairo::ImageSurface> transitionFrame(Gtk::Widget& widget, int width, int height,
                                                   unsigned from, unsigned to,
                                                   const std::string& letter) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
  auto cr = Cairo::Context::create(surface);
  auto gradient = Cairo::LinearGradient::create(0, 0, width, height);
  const Rgba a = rgbHex(from);
  const Rgba b = rgbHex(to);
  gradient->add_color_stop_rgb(0, a.r, a.g, a.b);
  gradient->add_color_stop_rgb(1, b.r, b.g, b.b);
  cr->set_source(gradient);
  cr->paint();
  // The letter takes 45 % of the height but at least 8: a height of 100 gives 45, and a height of
  // 10 gives 8 instead of 4.5.
  auto layout = styledLayout(widget, letter, std::max(8.0, height * 0.45), 700);
  int lw = 0;
  int lh = 0;
  layout->get_pixel_size(lw, lh);
  cr->set_source_rgba(1, 1, 1, 0.7);
  cr->move_to((width - lw) / 2.0, (height - lh) / 2.0);
  layout->show_in_cairo_context(cr);
  return surface;
}

// The incoming picture's opacity at each pixel, as an alpha mask.
Cairo::RefPtr<Cairo::ImageSurface> transitionMask(TransitionType type, double p, int width,
                                                  int height) {
  auto mask = Cairo::ImageSurface::create(Cairo::FORMAT_A8, width, height);
  mask->flush();
  unsigned char* data = mask->get_data();
  // The mask has one byte per pixel, but its rows may be padded, so they are stepped by the stride
  // and not by the width.
  const int stride = mask->get_stride();
  const double aspect = height > 0 ? static_cast<double>(width) / height : 1;
  for (int y = 0; y < height; ++y) {
    const double v = (y + 0.5) / height;
    unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      // Sampling at pixel centres keeps the pattern even on both sides: a width of 4 gives 0.125,
      // 0.375, 0.625 and 0.875.
      const double u = (x + 0.5) / width;
      const double m = std::clamp(transitionMaskAt(type, p, u, v, aspect), 0.0, 1.0);
      // 0 leaves the outgoing clip as it is and 255 covers it fully; an opacity of 0.5 is stored
      // as 128.
      row[x] = static_cast<unsigned char>(std::lround(m * 255));
    }
  }
  mask->mark_dirty();
  return mask;
}

// Scales about the picture's centre. Cairo applies the last transform first: the centre moves to
// the origin, the frame is scaled and then moved back. At a width of 100 and an sx of 0.5, the
// edges 0 and 100 land on 25 and 75.
void paintScaled(const Cairo::RefPtr<Cairo::Context>& cr,
                 const Cairo::RefPtr<Cairo::ImageSurface>& frame, double sx, double sy, int width,
                 int height, double alpha = 1) {
  cr->save();
  cr->translate(width / 2.0, height / 2.0);
  cr->scale(sx, sy);
  cr->translate(-width / 2.0, -height / 2.0);
  cr->set_source(frame, 0, 0);
  cr->paint_with_alpha(alpha);
  cr->restore();
}

}  // namespace

void drawTransitionPicture(const Cairo::RefPtr<Cairo::Context>& cr, Gtk::Widget& widget,
                           TransitionType type, double progress, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const auto a = transitionFrame(widget, width, height, 0x3DA5F4, 0x1F5F9E, "A");
  const auto b = transitionFrame(widget, width, height, 0xFF4D6D, 0xB3264A, "B");
  const double p = std::clamp(progress, 0.0, 1.0);
  const double aspect = static_cast<double>(width) / height;
  cr->save();
  // Frames that are moved or enlarged must not paint outside the picture's area.
  cr->rectangle(0, 0, width, height);
  cr->clip();
  switch (transitionShapeOf(type)) {
    // The opacity is taken once, at the centre, and used for the whole picture, so no mask is
    // needed.
    case TransitionShape::mix:
      cr->set_source(a, 0, 0);
      cr->paint();
      cr->set_source(b, 0, 0);
      cr->paint_with_alpha(std::clamp(transitionMaskAt(type, p, 0.5, 0.5, aspect), 0.0, 1.0));
      break;
    // The outgoing clip fades into the plain colour during the first half: its opacity is 0.5 at a
    // progress of 0.25 and 0 from 0.5 on. The incoming clip is then laid over it with the opacity
    // the mask function gives.
    case TransitionShape::throughColor: {
      const double level = type == TransitionType::fadeWhite ? 1 : 0;
      cr->set_source_rgb(level, level, level);
      cr->paint();
      cr->set_source(a, 0, 0);
      cr->paint_with_alpha(p < 0.5 ? 1 - 2 * p : 0);
      cr->set_source(b, 0, 0);
      cr->paint_with_alpha(std::clamp(transitionMaskAt(type, p, 0.5, 0.5, aspect), 0.0, 1.0));
      break;
    }
    case TransitionShape::horizontal:
    case TransitionShape::vertical:
    case TransitionShape::circle:
    case TransitionShape::sweep:
      // These shapes differ just in the mask: the incoming clip is painted through it over the
      // whole outgoing one.
      cr->set_source(a, 0, 0);
      cr->paint();
      cr->set_source(b, 0, 0);
      cr->mask(transitionMask(type, p, width, height), 0, 0);
      break;
    case TransitionShape::slide: {
      // The offsets are fractions of the frame, so -0.5 at a width of 200 moves a clip 100 px to
      // the left.
      const SlideOffsets offsets = slideOffsets(type, p);
      cr->set_source(a, offsets.from.first * width, offsets.from.second * height);
      cr->paint();
      cr->set_source(b, offsets.to.first * width, offsets.to.second * height);
      cr->paint();
      break;
    }
    case TransitionShape::squeeze:
      cr->set_source(b, 0, 0);
      cr->paint();
      // The outgoing clip shrinks towards the middle line and uncovers the incoming one beneath:
      // at a progress of 0.75 it has a quarter of its height. The last sliver is skipped because
      // cairo can't invert a scale of zero and would put the context in an error state.
      if (1 - p > 0.001) paintScaled(cr, a, 1, 1 - p, width, height);
      break;
    case TransitionShape::zoom: {
      // The outgoing clip is scaled while the incoming one fades in over it. That opacity is asked
      // for zoomIn whatever the type passed in.
      const double scale = zoomOutScale(p);
      paintScaled(cr, a, scale, scale, width, height);
      cr->set_source(b, 0, 0);
      cr->paint_with_alpha(
          std::clamp(transitionMaskAt(TransitionType::zoomIn, p, 0.5, 0.5, aspect), 0.0, 1.0));
      break;
    }
  }
  cr->restore();
}

TransitionPicture::TransitionPicture(TransitionType type) : type_(type) {
  // on_draw tests only whether rest_ is set, not its size, so a picture of the old size has to be
  // dropped here.
  signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
    if (rest_ && (rest_->get_width() != allocation.get_width() ||
                  rest_->get_height() != allocation.get_height())) {
      rest_.clear();
    }
  });
}

TransitionPicture::~TransitionPicture() {
  // The animation goes before the rest of the picture.
  if (tick_ != 0) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tick_);
  tick_ = 0;
}

void TransitionPicture::play(bool playing) {
  // A nonzero tick_ means that the animation runs. Asking for the present state does nothing; a
  // second start would otherwise overwrite the first callback's id, which could then no longer be
  // removed.
  if (playing == (tick_ != 0)) return;
  if (playing) {
    // A negative start tells the first tick to take its own frame time, so the loop begins at 0.
    startUs_ = -1;
    tick_ =
        gtk_widget_add_tick_callback(GTK_WIDGET(gobj()), &TransitionPicture::onTick, this, nullptr);
    return;
  }
  gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tick_);
  tick_ = 0;
  progress_ = kTransitionRestProgress;
  // Replaces the last animated frame with the rest picture, since tick_ is now 0.
  queue_draw();
}

gboolean TransitionPicture::onTick(GtkWidget*, GdkFrameClock* clock, gpointer data) {
  auto* self = static_cast<TransitionPicture*>(data);
  const gint64 now = gdk_frame_clock_get_frame_time(clock);
  if (self->startUs_ < 0) self->startUs_ = now;
  // Frame times are in microseconds and the loop length is in milliseconds. Progress comes from
  // the time passed, not from a count of ticks, so the speed is the same at any refresh rate.
  const double elapsed = static_cast<double>(now - self->startUs_) / 1000.0;
  // The remainder starts the loop over: after two and a half loops the progress is 0.5.
  self->progress_ = std::fmod(elapsed, kTransitionLoopMs) / kTransitionLoopMs;
  self->queue_draw();
  return G_SOURCE_CONTINUE;
}

bool TransitionPicture::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int w = get_allocated_width();
  const int h = get_allocated_height();
  if (w <= 0 || h <= 0) return true;
  cr->save();
  roundedRectPath(cr, 0, 0, w, h, 8);
  cr->clip();
  if (tick_ != 0) {
    // painted_ counts the times the transition is really drawn; showing the stored rest picture
    // again doesn't add to it.
    ++painted_;
    drawTransitionPicture(cr, *this, type_, progress_, w, h);
  } else {
    if (!rest_) {
      ++painted_;
      rest_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
      auto restCr = Cairo::Context::create(rest_);
      drawTransitionPicture(restCr, *this, type_, kTransitionRestProgress, w, h);
    }
    cr->set_source(rest_, 0, 0);
    cr->paint();
  }
  cr->restore();
  return true;
}

namespace {

TransitionPicture* newTransitionPicture(TransitionType type) {
  return Gtk::make_managed<TransitionPicture>(type);
}

}  // namespace

// The picture must exist before the base class is constructed, because the base shows it and the
// hover action uses it. Members come after the base, so it is made here and passed on as a
// pointer.
TransitionTile::TransitionTile(TransitionType type, Actions actions, bool selected)
    : TransitionTile(newTransitionPicture(type), std::move(actions), selected) {}

// The hover action given by the caller is wrapped, not replaced: the picture starts or stops
// first, then the caller's action runs if there is one.
TransitionTile::TransitionTile(TransitionPicture* picture, Actions actions, bool selected)
    : LibraryTile(*picture, transitionTypeLabel(picture->type()),
                  Actions{actions.tap, actions.add,
                          [picture, hover = actions.hover](bool on) {
                            picture->play(on);
                            if (hover) hover(on);
                          }},
                  selected),
      picture_(picture) {}

}  // namespace tandrel
