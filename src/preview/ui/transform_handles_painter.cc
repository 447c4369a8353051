/*
 * Paints the editing overlay from the view held by the painter, back to front: safe zone, guides,
 * frame with its handles, then the label. paint moves the origin to the canvas's corner, and
 * everything below it works in those coordinates. paintFrame adds a rotation of its own for the
 * outline and corners and drops it again before the rotation handle and label. Each save needs its
 * restore, or later parts would be drawn shifted or turned.
 */
#include "preview/ui/transform_handles_painter.h"

#include <cairomm/context.h>
#include <pangomm.h>

#include <numbers>

namespace tandrel {
namespace {

// #29D3F5
constexpr double kGuideRed = 0x29 / 255.0;
constexpr double kGuideGreen = 0xD3 / 255.0;
constexpr double kGuideBlue = 0xF5 / 255.0;
constexpr double kCornerRadius = 5;
constexpr double kRotationRadius = 11;
constexpr double kGlyphSize = 15;
constexpr double kLabelSize = 12;
// Measured from the text, not its box: the box reaches 4 beyond the text, so 14 stay clear above
// the frame.
constexpr double kLabelGap = 18;
// Padding is the total for both sides, so 16 leaves 8 on the left and 8 on the right.
constexpr double kLabelPadX = 16;
constexpr double kLabelPadY = 8;
constexpr double kLabelRadius = 6;
// The rotate icon of the Material Icons font, by its ligature: the icon
// font installed with the program keeps another icon at the code point
// other editions give this symbol.
constexpr const char* kRotateGlyph = "rotate_right";
constexpr const char* kLabelFamily = "Sans";

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

void handleCircle(const Cairo::RefPtr<Cairo::Context>& cr, CanvasPoint at, double radius) {
  cr->arc(at.x, at.y, radius, 0, 2 * std::numbers::pi);
  cr->set_source_rgb(1, 1, 1);
  // The path is kept so the same circle can be outlined. Line width and colour stay changed on
  // return, so callers set their own before stroking again.
  cr->fill_preserve();
  cr->set_line_width(1);
  cr->set_source_rgba(0, 0, 0, 0.3);
  cr->stroke();
}

void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, const CanvasRect& r, double radius) {
  const double pi = std::numbers::pi;
  // Without a new sub-path, cairo would draw a line from any current point to the first arc. The
  // arcs run clockwise from the top right, and cairo joins them with the straight sides.
  cr->begin_new_sub_path();
  cr->arc(r.right() - radius, r.top + radius, radius, -pi / 2, 0);
  cr->arc(r.right() - radius, r.bottom() - radius, radius, 0, pi / 2);
  cr->arc(r.left + radius, r.bottom() - radius, radius, pi / 2, pi);
  cr->arc(r.left + radius, r.top + radius, radius, pi, 3 * pi / 2);
  cr->close_path();
}

Glib::RefPtr<Pango::Layout> textLayout(const Cairo::RefPtr<Cairo::Context>& cr,
                                       const std::string& text, const char* family, double size,
                                       Pango::Weight weight) {
  auto layout = Pango::Layout::create(cr);
  Pango::FontDescription font;
  font.set_family(family);
  // An absolute size is in device units times PANGO_SCALE, so the text doesn't grow with the font
  // resolution setting: 12 is passed as 12288.
  font.set_absolute_size(size * PANGO_SCALE);
  font.set_weight(weight);
  layout->set_font_description(font);
  layout->set_auto_dir(false);
  layout->set_text(text);
  return layout;
}

}  // namespace

void TransformHandlesPainter::paint(const Cairo::RefPtr<Cairo::Context>& cr, CanvasSize) const {
  const CanvasRect& canvas = view_.canvasRect;
  cr->save();
  cr->translate(canvas.left, canvas.top);
  cr->set_line_width(1);
  if (view_.safeZone) {
    const CanvasRect& zone = *view_.safeZone;
    cr->rectangle(zone.left, zone.top, zone.width, zone.height);
    cr->set_source_rgba(kGuideRed, kGuideGreen, kGuideBlue, 0.45);
    cr->stroke();
  }
  cr->set_source_rgb(kGuideRed, kGuideGreen, kGuideBlue);
  for (double x : view_.verticalGuides) {
    cr->move_to(x, 0);
    cr->line_to(x, canvas.height);
  }
  for (double y : view_.horizontalGuides) {
    cr->move_to(0, y);
    cr->line_to(canvas.width, y);
  }
  // The guides form one path and are stroked together; with no guides the path is empty and
  // nothing is drawn.
  cr->stroke();
  if (view_.frame) paintFrame(cr, *view_.frame);
  cr->restore();
}

void TransformHandlesPainter::paintFrame(const Cairo::RefPtr<Cairo::Context>& cr,
                                         const CanvasItemFrame& frame) const {
  const double w = frame.size.width;
  const double h = frame.size.height;
  cr->save();
  // Moving to the centre before rotating makes the frame turn about its own middle, so the outline
  // and corners can be given as plus or minus half the size.
  cr->translate(frame.centre.x, frame.centre.y);
  cr->rotate(radians(frame.rotation));
  cr->rectangle(-w / 2, -h / 2, w, h);
  // The wide dark line goes first and the white one covers its middle, leaving 0.625 of shade on
  // each side so the outline shows on bright pictures too.
  cr->set_line_width(2.5);
  cr->set_source_rgba(0, 0, 0, 0.25);
  cr->stroke_preserve();
  cr->set_line_width(1.25);
  cr->set_source_rgb(1, 1, 1);
  cr->stroke();
  for (CanvasPoint corner : {CanvasPoint{-w / 2, -h / 2}, CanvasPoint{w / 2, -h / 2},
                             CanvasPoint{w / 2, h / 2}, CanvasPoint{-w / 2, h / 2}}) {
    handleCircle(cr, corner, kCornerRadius);
  }
  // The rotation ends here because the handle's position is already in canvas coordinates;
  // rotating it again would misplace it.
  cr->restore();

  if (view_.rotationHandle) {
    const CanvasPoint at = *view_.rotationHandle;
    handleCircle(cr, at, kRotationRadius);
    cr->save();
    cr->translate(at.x, at.y);
    cr->rotate(radians(frame.rotation));
    auto glyph = textLayout(cr, kRotateGlyph, "Material Icons", kGlyphSize, Pango::WEIGHT_NORMAL);
    int width = 0, height = 0;
    glyph->get_pixel_size(width, height);
    // Pango draws from the layout's top left corner, so half the measured size is taken off to
    // centre the icon on the handle.
    cr->move_to(-width / 2.0, -height / 2.0);
    cr->set_source_rgba(0, 0, 0, 221 / 255.0);
    glyph->show_in_cairo_context(cr);
    cr->restore();
  }
  if (view_.readout) paintLabel(cr, frame, *view_.readout);
}

void TransformHandlesPainter::paintLabel(const Cairo::RefPtr<Cairo::Context>& cr,
                                         const CanvasItemFrame& frame,
                                         const std::string& text) const {
  auto layout = textLayout(cr, text, kLabelFamily, kLabelSize, Pango::Weight(600));
  int textWidth = 0, textHeight = 0;
  layout->get_pixel_size(textWidth, textHeight);
  const CanvasRect b = frame.bounds();
  // The layer's top edge lies at -canvasRect.top in these coordinates. With text 16 high and the
  // frame's top at 0, above is -34: a canvas 40 down the layer has room, and the centre is -26. At
  // 20 down it doesn't fit, so the centre is 16 and the box spans 4 to 28.
  const double above = b.top - textHeight - kLabelGap;
  // Above the frame while that stays inside the layer, else just inside
  // the top of the frame.
  const double centreY =
      above >= -view_.canvasRect.top ? above + textHeight / 2.0 : b.top + textHeight;
  const double boxWidth = textWidth + kLabelPadX;
  const double boxHeight = textHeight + kLabelPadY;
  const CanvasPoint centre{b.centre().x, centreY};
  roundedRect(cr, {centre.x - boxWidth / 2, centre.y - boxHeight / 2, boxWidth, boxHeight},
              kLabelRadius);
  cr->set_source_rgba(0, 0, 0, 0.7);
  cr->fill();
  cr->move_to(centre.x - textWidth / 2.0, centre.y - textHeight / 2.0);
  cr->set_source_rgb(1, 1, 1);
  layout->show_in_cairo_context(cr);
}

}  // namespace tandrel
