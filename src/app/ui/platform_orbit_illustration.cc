/*
 * Paints one frame of the orbit from the animation value: the ellipse and beam first, then the
 * chips, the running dot, and the logo disc on top. The value decides where the chips and the dot
 * are and which chip is active. When the active chip changes, a separate short tween restarts and
 * drives the growing and shrinking, asking for a redraw on its own. Chips at rest and the logo
 * glow come from cached images, while chips in motion are drawn directly.
 */
#include "app/ui/platform_orbit_illustration.h"

#include <gdkmm/general.h>
#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/ui/logo_mark_image.h"
#include "l10n/app_localizations.h"

namespace tandrel {

using namespace illustration;

void paintOrbitBeam(const Cairo::RefPtr<Cairo::Context>& cr, const OrbitBeamPainter& painter) {
  cr->save();
  // The inner save covers only the scaling that turns a unit circle into the ellipse. Restoring
  // before the stroke keeps the path but drops the scale, so the line is 1 wide all round instead
  // of stretched.
  cr->save();
  cr->translate(painter.center.x, painter.center.y);
  cr->scale(kOrbitRadiusX, kOrbitRadiusY);
  cr->arc(0, 0, 1, 0, 2 * G_PI);
  cr->restore();
  setSource(cr, kWhite.withOpacity(0.06));
  cr->set_line_width(1);
  cr->stroke();

  if (painter.dot) {
    const double left = std::min(painter.dot->x, painter.center.x);
    const double right = std::max(painter.dot->x, painter.center.x);
    // With the dot straight above or below the centre both ends have the same x, so the gradient
    // is kept at least 1 long.
    auto gradient = Cairo::LinearGradient::create(left, 0, std::max(right, left + 1), 0);
    const Rgba& c = painter.chipColor;
    gradient->add_color_stop_rgba(0, c.r, c.g, c.b, (1 - painter.slotProgress) * 0.5);
    gradient->add_color_stop_rgba(1, c.r, c.g, c.b, 0);
    cr->set_source(gradient);
    cr->set_line_width(1.5);
    cr->move_to(painter.dot->x, painter.dot->y);
    cr->line_to(painter.center.x, painter.center.y);
    cr->stroke();
  }
  cr->restore();
}

PlatformOrbitIllustration::PlatformOrbitIllustration()
    : activation_(*this, 250, kEaseOutCubic, 1, [this](double) { queue_draw(); }) {
  // The order matters, since the active index computed from the animation value selects an entry
  // here.
  chips_ = {{
      {"YouTube", rgbHex(0xFF3B30), "play_arrow", ""},
      {"Instagram", rgbHex(0xE1306C), "photo_camera", ""},
      {"Facebook", rgbHex(0x1877F2), "", "f"},
      {"X", rgbHex(0xE7E9EA), "", "X"},
      {"TikTok", rgbHex(0x25F4EE), "music_note", ""},
      {"Drive", rgbHex(0x34A853), "add_to_drive", ""},
      {"", kAmber, "folder", ""},
  }};
  if (auto pixbuf = logoMarkPixbuf(60)) {
    // The create call returns a new reference, and the true hands it to the wrapper, which
    // releases it.
    logo_ = Cairo::RefPtr<Cairo::Surface>(
        new Cairo::Surface(gdk_cairo_surface_create_from_pixbuf(pixbuf->gobj(), 1, nullptr), true));
  }
}

void PlatformOrbitIllustration::onValue(double) {
  const int active = orbitActiveChip(value());
  if (active == active_) return;
  previousActive_ = active_;
  active_ = active;
  // Restarting from 0 also covers a change that comes while the last tween still runs. From here
  // the new chip grows and the one before it shrinks.
  activation_.jumpTo(0);
  activation_.animateTo(1);
}

void PlatformOrbitIllustration::paintStage(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double v = value();
  // The last chip's label follows the language of the view it is shown in.
  chips_.back().label = AppLocalizations::of(*this).local();
  const PlatformChipSpec& activeChip = chips_[active_];
  const OrbitBeamPainter beam{
      {kCenterX, kCenterY}, orbitDotPosition(v), orbitSlotProgress(v), activeChip.color};
  paintOrbitBeam(cr, beam);

  const double grow = activation_.value();
  for (int i = 0; i < kOrbitChipCount; ++i) {
    const StagePoint at = orbitChipPoint(i, v);
    // At a tween value of 0.25 the active chip is drawn at 1.025 and the previous one at 1.075. A
    // previous index of -1 matches no chip, so nothing shrinks before the first change.
    double scale = 1;
    if (i == active_) scale = 1 + 0.1 * grow;
    if (i == previousActive_) scale = 1 + 0.1 * (1 - grow);
    const bool active = i == active_;
    cr->save();
    cr->translate(at.x, at.y);
    cr->scale(scale, scale);
    // At rest (not growing or shrinking) a chip is one of two fixed images.
    if (scale == 1 || scale == 1.1) {
      // The key holds all that changes the image, so a new label in another language gets its own
      // entry: the grown active first chip is "platform0alYouTube", a resting second one
      // "platform1Instagram".
      const std::string key = "platform" + std::to_string(i) + (active ? "a" : "") +
                              (scale == 1 ? "" : "l") + chips_[i].label;
      // A margin of 2 on each side leaves room around the outline; the image is 108 by 36 with the
      // chip centred at (54, 18), which lands on the translated origin.
      paintCached(cr, key, -kPlatformChipWidth / 2 - 2, -kPlatformChipHeight / 2 - 2,
                  kPlatformChipWidth + 4, kPlatformChipHeight + 4, 1, [&](const auto& target) {
                    drawPlatformChip(target, *this, kPlatformChipWidth / 2 + 2,
                                     kPlatformChipHeight / 2 + 2, chips_[i], active);
                  });
    } else {
      drawPlatformChip(cr, *this, 0, 0, chips_[i], active);
    }
    cr->restore();
  }

  if (beam.dot) {
    drawDiscGlow(cr, beam.dot->x, beam.dot->y, 5, 10, activeChip.color.withOpacity(0.6));
    cr->arc(beam.dot->x, beam.dot->y, 5, 0, 2 * G_PI);
    setSource(cr, activeChip.color);
    cr->fill();
  }

  const double discScale = orbitLogoScale(v);
  cr->save();
  cr->translate(kCenterX, kCenterY);
  cr->scale(discScale, discScale);
  // The glow's centre of 78 is half the 156 box, so it sits on the origin and pulses with the
  // disc's scale.
  paintCached(
      cr, "logo-glow", -78, -78, 156, 156, orbitGlowOpacity(v),
      [](const auto& target) { drawDiscGlow(target, 78, 78, 48, 30, kBrandAccent); }, true);
  cr->arc(0, 0, 48, 0, 2 * G_PI);
  setSource(cr, kChipFill);
  cr->fill();
  if (logo_) {
    const double width = cairo_image_surface_get_width(logo_->cobj());
    // The offsets centre the mark on the disc, with -30 being half of the 60 asked for when it was
    // loaded.
    cr->set_source(logo_, -width / 2, -30);
    cr->paint();
  }
  cr->restore();
}

}  // namespace tandrel
