/*
 * Draws either a scope or a line of text on black and asks for a height that follows from its
 * width. The setters store their value and queue a redraw, or a resize when the aspect changes.
 * painter_.data decides between the two pictures: once it is set, on_draw() leaves everything but
 * the background to the painter.
 */
#include "editor/ui/color/scope_canvas.h"

#include <pangomm/layout.h>

#include <algorithm>
#include <utility>

#include "l10n/current_texts.h"

namespace tandrel {

ScopeCanvas::ScopeCanvas(double aspect) : aspect_(aspect) {}

void ScopeCanvas::setAspect(double aspect) {
  if (aspect == aspect_) return;
  aspect_ = aspect;
  queue_resize();
}

void ScopeCanvas::setKind(int kind) {
  if (kind == painter_.kind) return;
  painter_.kind = kind;
  queue_draw();
}

void ScopeCanvas::setData(std::shared_ptr<const ScopeData> data) {
  painter_.data = std::move(data);
  message_.reset();
  queue_draw();
}

void ScopeCanvas::setMessage(std::optional<std::string> message) {
  message_ = std::move(message);
  // The message is stored in any case, but a redraw would change nothing while data is shown.
  if (!painter_.data) queue_draw();
}

std::optional<std::string> ScopeCanvas::shownText() const {
  if (painter_.data) return std::nullopt;
  return message_.value_or(currentTexts().scopePlaceholder());
}

Gtk::SizeRequestMode ScopeCanvas::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void ScopeCanvas::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 80;
  natural = 240;
}

void ScopeCanvas::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                       int& natural) const {
  // A width of 240 at aspect 2 gives 120. The lower bound of 1 keeps the request positive for very
  // small widths.
  minimum = natural = std::max(1, static_cast<int>(width / aspect_));
}

void ScopeCanvas::get_preferred_height_vfunc(int& minimum, int& natural) const {
  get_preferred_height_for_width_vfunc(240, minimum, natural);
}

bool ScopeCanvas::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  cr->set_source_rgb(0, 0, 0);
  cr->rectangle(0, 0, w, h);
  cr->fill();
  if (painter_.data) {
    painter_.paint(cr, w, h);
    return true;
  }
  auto layout = create_pango_layout(shownText().value_or(""));
  // Pango counts in units of 1 / PANGO_SCALE pixel. The 16 pixels are the two margins of 8,
  // matching the x of move_to below; narrower boxes are clamped to 0, since a negative width would
  // switch wrapping off.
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

}  // namespace tandrel
