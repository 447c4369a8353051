/*
 * Paints a frame of a guarded laptop from a single progress value, which sets the guard arcs, the
 * badges and the shield's size. paintLaptop takes that value as an argument and works without the
 * widget; paintStage calls it first and then draws the shield and the "Offline" chip, so the order
 * of calls is the stacking order.
 */
#include "app/ui/privacy_illustration.h"

#include <array>
#include <string>

#include "controls/ui/rounded_rect.h"

namespace tandrel {

using namespace illustration;

namespace {

constexpr double kScreenWidth = 190;
constexpr double kScreenHeight = 118;
constexpr double kScreenCenterY = kCenterY - 18;

}  // namespace

void paintLaptop(const Cairo::RefPtr<Cairo::Context>& cr, const LaptopPainter& painter) {
  const double v = painter.value;
  cr->save();
  const double screenLeft = kCenterX - kScreenWidth / 2;
  const double screenTop = kScreenCenterY - kScreenHeight / 2;
  setSource(cr, rgbHex(0x2A2A31));
  // The frame is the screen grown by 8 on each side: 206 × 134 around 190 × 118.
  roundedRectPath(cr, screenLeft - 8, screenTop - 8, kScreenWidth + 16, kScreenHeight + 16, 12);
  cr->fill();
  setSource(cr, rgbHex(0x15151A));
  roundedRectPath(cr, screenLeft, screenTop, kScreenWidth, kScreenHeight, 6);
  cr->fill();
  setSource(cr, rgbHex(0x3A3A43));
  roundedRectPath(cr, kCenterX - 130, kCenterY + 56 - 6, 260, 12, 6);
  cr->fill();

  setSource(cr, kGreen.withOpacity(0.35));
  cr->set_line_width(1.5);
  for (double start : guardArcStarts(v)) {
    // Without a new sub-path cairo would join the end of one arc to the start of the next with a
    // straight line.
    cr->begin_new_sub_path();
    cr->arc(kCenterX, kCenterY, kGuardRadius, start, start + kGuardArcLength);
  }
  cr->stroke();

  const std::array<Rgba, 3> colors{kBrandAccent, kAmber, kBlue};
  for (int j = 0; j < 3; ++j) {
    const StagePoint at = laptopBadgeCenter(j, v);
    setSource(cr, colors[j]);
    roundedRectPath(cr, at.x - 11, at.y - 14, 22, 28, 4);
    cr->fill();
    setSource(cr, kWhite);
    cr->move_to(at.x - 3, at.y - 5);
    cr->line_to(at.x + 5, at.y);
    cr->line_to(at.x - 3, at.y + 5);
    cr->close_path();
    cr->fill();
  }
  cr->restore();
}

void PrivacyIllustration::paintStage(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double v = value();
  paintLaptop(cr, {v});

  const double scale = shieldScale(v);
  cr->save();
  // The origin moves before the scaling, so the shield changes size around the screen's centre;
  // scaling first would scale the offset too.
  cr->translate(kCenterX, kScreenCenterY);
  cr->scale(scale, scale);
  drawIcon(cr, "shield", 64, 0, 0, kGreen);
  cr->restore();

  const std::string offline = "Offline";
  const PillSize chip = tagChipSize(offline, true);
  // The left edge comes from the measured width, which keeps the right edge 50 from the stage's
  // border for a text of whatever length.
  drawTagChip(cr, kStageWidth - 50 - chip.width, 28, offline, kBlue, "signal_wifi_off");
}

}  // namespace tandrel
