/*
 * Paints one frame of the stage from the animation value, back to front: three cards, four
 * sparkles, the chip at the top and the row of tags at the bottom. Position, turn and opacity are
 * computed anew from value() on each call. Cards and sparkles are drawn through paintCached()
 * under a key of their own, with the moving parts kept outside the drawing callback.
 */
#include "app/ui/ai_illustration.h"

#include <gtkmm.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/illustration_geometry.h"
#include "controls/ui/rounded_rect.h"
#include "l10n/app_localizations.h"

namespace tandrel {

using namespace illustration;

namespace {

constexpr double kCardWidth = 150;
constexpr double kCardHeight = 86;

// A soft glow around a rounded rectangle: layers widening by blur / 6 each,
// so the colour fades out linearly over `blur` pixels from half its opacity
// at the edge, as a blurred shadow does.
void drawRectGlow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                  double radius, double blur, const Rgba& color) {
  constexpr int kLayers = 6;
  // At the edge all six layers overlap, and 6 × a/12 is about half of a. With blur 18 the layers
  // reach 3, 6, 9, 12, 15 and 18 pixels out, so 10 pixels out three still cover and about a
  // quarter is left.
  setSource(cr, color.withOpacity(color.a / (2 * kLayers)));
  for (int k = 1; k <= kLayers; ++k) {
    const double e = blur * k / kLayers;
    roundedRectPath(cr, x - e, y - e, w + 2 * e, h + 2 * e, radius + e);
    cr->fill();
  }
}

// Offsets are from the stage centre, negative to the left and upwards; size is the side of the
// square the icon fills.
struct Sparkle {
  double dx;
  double dy;
  double size;
};

constexpr std::array<Sparkle, 4> kSparkles{
    {{-150, -95, 26}, {140, -105, 20}, {165, 60, 16}, {-170, 70, 18}}};

}  // namespace

void AiIllustration::paintStage(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double v = value();
  const std::array<Rgba, 3> colors{kBrandAccent, kAmber, kBlue};
  for (int i = 0; i < 3; ++i) {
    const AiCardPose pose = aiCardPose(i, v);
    const Rgba& c = colors[i];
    cr->save();
    // Moving the origin to the card's centre before rotating makes the card turn about its own
    // middle.
    cr->translate(kCenterX + pose.dx, kCenterY + pose.dy);
    cr->rotate(pose.turn);
    constexpr double kGlow = 18;
    // The area includes the glow's margin on each side, or the glow would be cut off: it starts at
    // (-93, -61) and measures 186 by 122. Inside the callback the card itself therefore starts at
    // (18, 18).
    paintCached(
        cr, "card" + std::to_string(i), -kCardWidth / 2 - kGlow, -kCardHeight / 2 - kGlow,
        kCardWidth + 2 * kGlow, kCardHeight + 2 * kGlow, pose.opacity, [&](const auto& target) {
          const double x = kGlow;
          const double y = kGlow;
          // Drawn first, because its layers also fill the inside, which the card then covers.
          drawRectGlow(target, x, y, kCardWidth, kCardHeight, 14, kGlow, c.withOpacity(0.35));
          auto gradient = Cairo::LinearGradient::create(0, y, 0, y + kCardHeight);
          gradient->add_color_stop_rgb(0, c.r, c.g, c.b);
          gradient->add_color_stop_rgb(1, c.r / 2, c.g / 2, c.b / 2);
          roundedRectPath(target, x, y, kCardWidth, kCardHeight, 14);
          target->set_source(gradient);
          target->fill();
          drawIcon(target, "play_arrow", 34, x + kCardWidth / 2, y + kCardHeight / 2, kWhite);
        });
    cr->restore();
  }

  for (int k = 0; k < static_cast<int>(kSparkles.size()); ++k) {
    const Sparkle& s = kSparkles[k];
    cr->save();
    cr->translate(kCenterX + s.dx, kCenterY + s.dy);
    cr->rotate(sparkleTurn(v));
    paintCached(cr, "sparkle" + std::to_string(k), -s.size / 2, -s.size / 2, s.size, s.size,
                sparkleOpacity(k, v), [&](const auto& target) {
                  drawIcon(target, "auto_awesome", s.size, s.size / 2, s.size / 2, kAmber);
                });
    cr->restore();
  }

  const auto texts = AppLocalizations::of(*this);
  const std::string best = texts.onboardingDemoBestMoment() + " \u00B7 92";
  // Measured before placing, as the width depends on the translated text.
  const PillSize bestSize = tagChipSize(best, true);
  const double bestX = (kStageWidth - bestSize.width) / 2;
  paintFaded(cr, bestMomentOpacity(v), bestX, 6, bestSize.width, bestSize.height,
             [&] { drawTagChip(cr, bestX, 6, best, kGreen, "auto_awesome"); });

  struct Tag {
    std::string text;
    Rgba color;
    PillSize size;
  };
  std::vector<Tag> tags{{texts.title(), kBlue, {}},
                        {texts.postCaption(), kAmber, {}},
                        {"#hashtag", kBrandAccent, {}},
                        {texts.voiceOver(), kPurple, {}}};
  // Four tags have three gaps of 6, so the sum starts at 18 and the loop adds the widths; the
  // total centres the row.
  double rowWidth = 6.0 * static_cast<double>(tags.size() - 1);
  double rowHeight = 0;
  for (auto& tag : tags) {
    tag.size = tagChipSize(tag.text, false);
    rowWidth += tag.size.width;
    rowHeight = std::max(rowHeight, tag.size.height);
  }
  const double rowX = (kStageWidth - rowWidth) / 2;
  paintFaded(cr, aiTagRowOpacity(v), rowX, kStageHeight - 2 - rowHeight, rowWidth, rowHeight, [&] {
    double x = rowX;
    for (const auto& tag : tags) {
      // Each chip is placed from its own height, so chips of different heights share a bottom edge
      // 2 above the stage's.
      drawTagChip(cr, x, kStageHeight - 2 - tag.size.height, tag.text, tag.color, std::nullopt);
      x += tag.size.width + 6;
    }
  });
}

}  // namespace tandrel
