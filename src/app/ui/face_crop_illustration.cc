/*
 * Paints a vertical crop window that follows a face across a wide frame. For each frame paintStage
 * works out the face and crop positions from the stage value, lays down the cached background and
 * lets paintFaceCrop draw the moving parts. The tag and the ratio label come last and move along
 * with the face and the crop.
 */
#include "app/ui/face_crop_illustration.h"

#include <gtkmm.h>

#include "controls/ui/rounded_rect.h"
#include "l10n/app_localizations.h"

namespace tandrel {

using namespace illustration;

namespace {

// Adds a corner with two arms of 12 units to the path; the caller strokes it. The signs dx and dy
// point inwards, so (1, 1) at the top left corner draws right and down.
void bracket(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double dx, double dy) {
  cr->move_to(x + dx * 12, y);
  cr->line_to(x, y);
  cr->line_to(x, y + dy * 12);
}

}  // namespace

void paintFaceCropBackground(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) {
  cr->save();
  auto gradient = Cairo::LinearGradient::create(0, 0, width, height);
  gradient->add_color_stop_rgb(0, 0x2A / 255.0, 0x24 / 255.0, 0x40 / 255.0);
  gradient->add_color_stop_rgb(1, 0x16 / 255.0, 0x22 / 255.0, 0x2E / 255.0);
  cr->set_source(gradient);
  cr->rectangle(0, 0, width, height);
  cr->fill();
  setSource(cr, kWhite.withOpacity(0.04));
  // The background has its origin at the frame's corner, so stage positions are shifted by
  // kFrameLeft and kFrameTop.
  cr->rectangle(70 - kFrameLeft, 80 - kFrameTop, 70, 90);
  cr->fill();
  cr->set_source_rgba(0, 0, 0, 0.25);
  cr->rectangle(0, 213 - kFrameTop, width, 40);
  cr->fill();
  cr->restore();
}

void paintFaceCrop(const Cairo::RefPtr<Cairo::Context>& cr, const FaceCropPainter& p) {
  const ClipRect& frame = p.frame;
  const double width = frame.right - frame.left;
  const double height = frame.bottom - frame.top;
  const double f = p.faceX;
  cr->save();
  roundedRectPath(cr, frame.left, frame.top, width, height, 14);
  // Trims whatever part of the person or the shading would pass the rounded frame.
  cr->clip();

  // The person.
  const Rgba blue = kBlue.withOpacity(0.85);
  setSource(cr, blue);
  roundedRectPath(cr, f - 55, 243 - 55, 110, 110, 50);
  cr->fill();
  setSource(cr, rgbHex(0xE8B79A));
  cr->arc(f, 138, 26, 0, 2 * G_PI);
  cr->fill();
  setSource(cr, rgbHex(0x2B1E1A));
  // The upper half of a disc: its top at 105 rises over the head's at 112.
  cr->arc(f, 132, 27, G_PI, 2 * G_PI);
  cr->fill();

  // Darken everything outside the crop window.
  cr->set_fill_rule(Cairo::FILL_RULE_EVEN_ODD);
  cr->rectangle(frame.left, frame.top, width, height);
  // Under the even-odd rule the crop window, covered by both rectangles, stays clear and only the
  // rest of the frame is darkened.
  cr->rectangle(p.cropLeft, frame.top, p.cropWidth, height);
  cr->set_source_rgba(0, 0, 0, 0.55);
  cr->fill();
  cr->restore();

  // The clip is gone by now; otherwise it would cut off the outer half of outlines that lie on the
  // frame's edge.
  cr->save();
  setSource(cr, kWhite.withOpacity(0.12));
  cr->set_line_width(1);
  roundedRectPath(cr, frame.left, frame.top, width, height, 14);
  cr->stroke();
  setSource(cr, kBrandAccent);
  cr->set_line_width(3);
  roundedRectPath(cr, p.cropLeft, frame.top, p.cropWidth, height, 10);
  cr->stroke();

  const double half = faceBoxSide(p.value) / 2;
  setSource(cr, kGreen);
  cr->set_line_width(2.5);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  bracket(cr, f - half, 138 - half, 1, 1);
  bracket(cr, f + half, 138 - half, -1, 1);
  bracket(cr, f - half, 138 + half, 1, -1);
  bracket(cr, f + half, 138 + half, -1, -1);
  cr->stroke();
  cr->restore();
}

void FaceCropIllustration::paintStage(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double v = value();
  // Only the moving fields are set. The frame and the crop width keep the painter's defaults, and
  // that frame has to agree with the kFrame constants used for the background.
  FaceCropPainter painter;
  painter.faceX = faceX(v);
  painter.cropLeft = cropLeft(v);
  painter.value = v;
  const double width = kFrameRight - kFrameLeft;
  const double height = kFrameBottom - kFrameTop;
  // The still background is rendered once; the rounded clip trims it.
  cr->save();
  // The background fills a plain rectangle, so its corners need this clip.
  roundedRectPath(cr, kFrameLeft, kFrameTop, width, height, 14);
  cr->clip();
  paintCached(cr, "frame", kFrameLeft, kFrameTop, width, height, 1,
              [&](const auto& target) { paintFaceCropBackground(target, width, height); });
  cr->restore();
  paintFaceCrop(cr, painter);

  const auto texts = AppLocalizations::of(*this);
  drawTagChip(cr, painter.faceX - 46, 58, texts.onboardingDemoFaceTracked(), kGreen,
              "center_focus_strong");

  auto ratio = textLayout("9:16", 13, 800);
  int w = 0;
  int h = 0;
  ratio->get_pixel_size(w, h);
  setSource(cr, kBrandAccent);
  // Centres the label in the crop: a text 30 wide in a crop of 90 starts 30 from its left edge.
  cr->move_to(painter.cropLeft + (painter.cropWidth - w) / 2, 263);
  ratio->show_in_cairo_context(cr);
}

}  // namespace tandrel
