/*
 * Animates an export: a ring fills while a percentage counts up in its centre, then a check mark
 * replaces the text. Progress and the done state both derive from the stage value, but the change
 * to the check runs on a tween of its own, started by onValue. The ring's colour sweep is kept as
 * an image and rendered again only when the drawing scale changes.
 */
#include "app/ui/export_illustration.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "color/ui/sweep_gradient.h"
#include "l10n/app_localizations.h"

namespace tandrel {

using namespace illustration;

namespace {

// With a stroke of 14 the ring covers radii 85 to 99, so the centre content, held within 80, does
// not touch it.
constexpr double kRingRadius = 92;
constexpr double kRingWidth = 14;

Gdk::RGBA gdkColor(const Rgba& c) {
  Gdk::RGBA color;
  color.set_rgba(c.r, c.g, c.b, c.a);
  return color;
}

}  // namespace

// The image reaches 106 units from the centre, 7 more than the ring's outer edge. At scale 2 it is
// 2 * 106 * 2 = 424 pixels a side; the lower limit of 1 keeps the surface from being empty.
Cairo::RefPtr<Cairo::Pattern> exportRingSweep(double deviceScale) {
  const double reach = kRingRadius + kRingWidth;
  const int side = std::max(1, static_cast<int>(std::ceil(2 * reach * deviceScale)));
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, side, side);
  auto cr = Cairo::Context::create(surface);
  cr->scale(deviceScale, deviceScale);
  cr->translate(reach, reach);
  // Turned a quarter back so that angle 0, where the sweep starts, is the top.
  cr->rotate(-G_PI / 2);
  cr->set_source(sweepGradient(
      0, 0, reach,
      {gdkColor(kBrandAccent), gdkColor(kAmber), gdkColor(kBlue), gdkColor(kBrandAccent)}));
  cr->paint();
  auto pattern = Cairo::SurfacePattern::create(surface);
  // A pattern matrix maps drawing coordinates to image pixels. The shift applies first and then
  // the scale: at scale 2 the origin goes to 106 and then to 212, the middle of the image.
  Cairo::Matrix toImage = Cairo::scaling_matrix(deviceScale, deviceScale);
  toImage.translate(reach, reach);
  pattern->set_matrix(toImage);
  return pattern;
}

void paintExportRing(const Cairo::RefPtr<Cairo::Context>& cr, const ExportRingPainter& painter,
                     const Cairo::RefPtr<Cairo::Pattern>& arcSource) {
  cr->save();
  cr->translate(kCenterX, kCenterY);
  cr->set_line_width(kRingWidth);
  setSource(cr, kWhite.withOpacity(0.07));
  cr->arc(0, 0, kRingRadius, 0, 2 * G_PI);
  cr->stroke();

  // Round caps would leave a dot at the top even for an arc of no length, so none is drawn at 0.
  if (painter.progress > 0) {
    // Cairo ties a pattern to the coordinates in force at this call, so it must follow the
    // translate to the ring's centre.
    cr->set_source(arcSource);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    // Starts at the top; a progress of 0.25 ends at angle 0, on the right.
    cr->arc(0, 0, kRingRadius, -G_PI / 2, -G_PI / 2 + 2 * G_PI * painter.progress);
    cr->stroke();
  }
  cr->restore();
}

ExportIllustration::ExportIllustration()
    : check_(*this, 250, kEaseInOutCubic, 0, [this](double) { queue_draw(); }) {}

// The done state is compared as well, because a frame that only crosses it must not be skipped.
bool ExportIllustration::changesBetween(double previous, double next) const {
  return ExportRingPainter::shouldRepaint({exportProgress(previous)}, {exportProgress(next)}) ||
         exportDone(previous) != exportDone(next);
}

void ExportIllustration::onValue(double previous) {
  const bool done = exportDone(value());
  // Only a crossing starts the tween; when the value falls back below done, the check fades out
  // again.
  if (done != exportDone(previous)) check_.animateTo(done ? 1 : 0);
}

void ExportIllustration::paintStage(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double progress = exportProgress(value());
  double dx = 1;
  double dy = 0;
  cr->user_to_device_distance(dx, dy);
  // The length of the transformed unit vector gives the scale even if the drawing is rotated.
  const double scale = std::hypot(dx, dy);
  if (!sweep_ || scale != sweepScale_) {
    sweep_ = exportRingSweep(scale);
    sweepScale_ = scale;
  }
  paintExportRing(cr, {progress}, sweep_);

  const double check = check_.value();
  // The centre, well inside the ring's inner edge.
  const double inner = 80;
  // The two opacities add up to 1, so text and check cross-fade.
  paintFaded(cr, 1 - check, kCenterX - inner, kCenterY - inner, 2 * inner, 2 * inner, [&] {
    auto big = textLayout("4K", 44, 900);
    auto percent = textLayout(std::to_string(exportPercent(progress)) + "%", 16, 600);
    int bigW = 0;
    int bigH = 0;
    int pW = 0;
    int pH = 0;
    big->get_pixel_size(bigW, bigH);
    percent->get_pixel_size(pW, pH);
    // Line height 1: the big line takes exactly its font size.
    const double top = kCenterY - (44 + pH) / 2.0;
    setSource(cr, kWhite);
    // A layout 60 high starts 8 above the 44 high line, which centres it there.
    cr->move_to(kCenterX - bigW / 2.0, top + (44 - bigH) / 2.0);
    big->show_in_cairo_context(cr);
    setSource(cr, kWhite.withOpacity(0.54));
    cr->move_to(kCenterX - pW / 2.0, top + 44);
    percent->show_in_cairo_context(cr);
  });
  paintFaded(cr, check, kCenterX - 32, kCenterY - 32, 64, 64,
             [&] { drawIcon(cr, "check_circle", 64, kCenterX, kCenterY, kGreen); });

  const auto texts = AppLocalizations::of(*this);
  const std::string codecs = "HEVC \u00B7 H.264";
  const std::string fee = texts.onboardingDemoNoMonthlyFee();
  drawTagChip(cr, 40, 40, "60 fps", kBlue, std::nullopt);
  // The chip is measured first to align its right edge; the flag given to tagChipSize has to match
  // whether an icon is drawn.
  drawTagChip(cr, kStageWidth - 40 - tagChipSize(codecs, false).width, 60, codecs, kAmber,
              std::nullopt);
  const PillSize exportSize = tagChipSize("export", true);
  drawTagChip(cr, 40, kStageHeight - 16 - exportSize.height, "export", kGreen, "all_inclusive");
  const PillSize feeSize = tagChipSize(fee, true);
  drawTagChip(cr, kStageWidth - 24 - feeSize.width, kStageHeight - 16 - feeSize.height, fee,
              kBrandAccent, "money_off");
}

}  // namespace tandrel
