/*
 * Draws a rounded banner with a logo, two texts and, when wide enough, a group of turned cards.
 * The work is kept in layers that go stale for different reasons: the text layouts depend on the
 * wrap width, the card picture on the scale, and the finished frame on size and scale. A draw
 * copies the frame if it still fits; otherwise the frame is repainted from whichever layers are
 * still good. A style change discards the layouts and both pictures, since all of them depend on
 * fonts.
 */
#include "app/ui/brand_banner.h"

#include <cairomm/context.h>
#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>

#include "app/ui/logo_mark_image.h"
#include "controls/brand_colors.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

constexpr int kInset = 32;
constexpr int kLogoSize = 44;
constexpr int kLogoGap = 18;
constexpr int kLineGap = 14;
constexpr int kTextMaxWidth = 420;
// The card group: its size, its distance from the right edge, and the cards.
constexpr double kGroupWidth = 230;
constexpr double kGroupHeight = 200;
constexpr double kGroupRight = 36;
constexpr double kCardWidth = 164;
constexpr double kCardHeight = 92;
constexpr double kCardRadius = 14;
// Room around the group in the kept picture for the turned corners and the
// shadow.
constexpr double kPictureMargin = 40;

// The word is a pointer to a member function, so the text is fetched when the card is painted and
// not when this table is built. The shift moves the card's centre sideways from the group's
// centre, and the angle is in radians, with positive values turning clockwise on screen.
struct Card {
  const std::string& (AppLocalizations::*word)() const;
  double shift;
  double angle;
  Rgba from;
  Rgba to;
};

// Painted in this order, so the front card lies on top.
const Card kCards[] = {
    {&AppLocalizations::brandCardHook, -64, -0.16, rgbHex(0x3DA5F4), rgbHex(0x1F3A5F)},
    {&AppLocalizations::brandCardViral, 64, 0.16, rgbHex(0xFFB020), rgbHex(0x5F3A10)},
    {&AppLocalizations::brandCardClip, 0, 0, rgbHex(0xFF4D6D), rgbHex(0x5A1A2A)},
};

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& c) {
  cr->set_source_rgba(c.r, c.g, c.b, c.a);
}

void addStop(const Cairo::RefPtr<Cairo::LinearGradient>& g, double at, const Rgba& c) {
  g->add_color_stop_rgba(at, c.r, c.g, c.b, c.a);
}

}  // namespace

BrandBanner::BrandBanner() {
  set_name("brand-banner");
  set_hexpand(true);
  logo_ = logoMarkPixbuf(kLogoSize);
}

BrandBanner::~BrandBanner() = default;

// Must agree with the placement in drawBanner. At width 1000 this gives 1000 - 36 - 115 = 849;
// there the picture starts at 694 and its centre lies 155 further on, again 849.
double BrandBanner::frontCardCentreX() const {
  return get_allocated_width() - kGroupRight - kGroupWidth / 2;
}

void BrandBanner::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = kHeight;
}

void BrandBanner::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  // Fonts may have changed: lay the texts out and draw again.
  layoutWidth_ = -1;
  // The card picture has words drawn into it and the frame contains the card picture and the
  // texts, so resetting the layouts alone would leave the old lettering on screen.
  cards_.clear();
  frame_.clear();
}

bool BrandBanner::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  const int scale = get_scale_factor();
  if (!frame_ || frameWidth_ != width || frameHeight_ != height || frameScale_ != scale) {
    // A surface like the window's, so copying it needs no conversion.
    frame_ = get_window()
                 ? get_window()->create_similar_surface(Cairo::CONTENT_COLOR_ALPHA, width, height)
                 : Cairo::RefPtr<Cairo::Surface>(
                       Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height));
    // These three values describe what the frame was painted for. The check above compares them
    // with the current ones, so anything new that affects the painting needs a place in that check
    // or must clear the frame.
    frameWidth_ = width;
    frameHeight_ = height;
    frameScale_ = scale;
    drawBanner(Cairo::Context::create(frame_), width, height);
  }
  cr->set_source(frame_, 0, 0);
  cr->paint();
  return true;
}

void BrandBanner::drawBanner(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
  cr->save();
  // Everything up to the restore is cut to this rounded shape; the corners outside it stay
  // transparent because the surface has an alpha channel.
  roundedRectPath(cr, 0, 0, width, height, kRadius);
  cr->clip();
  auto background = Cairo::LinearGradient::create(0, 0, width, height);
  addStop(background, 0, rgbHex(0x2A1220));
  addStop(background, 0.55, rgbHex(0x16161B));
  addStop(background, 1, rgbHex(0x101A2A));
  cr->set_source(background);
  cr->paint();
  if (showsCards()) {
    const int scale = get_scale_factor();
    auto picture = cardsPicture(scale);
    // The picture is larger than the visible group by the margin on all sides, so both offsets
    // step back by it. At 1000 × 240 it lands at 694, -20, and the part above the banner is
    // clipped away.
    const double left = width - kGroupRight - kGroupWidth - kPictureMargin;
    const double top = (height - kGroupHeight) / 2 - kPictureMargin;
    cr->set_source(picture, left, top);
    cr->paint();
  }
  // Drawn after the cards, so the text stays on top wherever the two meet.
  drawText(cr, width);
  cr->restore();
}

void BrandBanner::drawText(const Cairo::RefPtr<Cairo::Context>& cr, int width) {
  // A width of 300 leaves 236 for the text, and from 484 upwards it stays at 420. The lower bound
  // of 1 matters for very narrow banners, because Pango takes a negative width as no wrapping at
  // all.
  const int textWidth = std::max(1, std::min(kTextMaxWidth, width - 2 * kInset));
  // Resizing between widths that give the same text width reuses the layouts, even though the
  // frame is repainted.
  if (textWidth != layoutWidth_ || !tagline_) {
    const auto& texts = currentTexts();
    tagline_ = styledLayout(*this, texts.aboutTagline(), 20, 700);
    // Pango measures in 1/1024 pixel, so 420 becomes 430080.
    tagline_->set_width(textWidth * PANGO_SCALE);
    tagline_->set_wrap(Pango::WRAP_WORD_CHAR);
    // Lines 1.3 × the font size apart.
    Pango::AttrList lines;
    Pango::Attribute lineHeight(
        pango_attr_line_height_new_absolute(static_cast<int>(20 * 1.3 * PANGO_SCALE)), false);
    lines.insert(lineHeight);
    tagline_->set_attributes(lines);
    platforms_ = styledLayout(*this, texts.aboutPlatforms(), 13, 400);
    Pango::AttrList attributes;
    auto spacing = Pango::Attribute::create_attr_letter_spacing(
        static_cast<int>(std::lround(0.3 * PANGO_SCALE)));
    attributes.insert(spacing);
    platforms_->set_attributes(attributes);
    layoutWidth_ = textWidth;
  }
  int taglineWidth = 0;
  int taglineHeight = 0;
  tagline_->get_pixel_size(taglineWidth, taglineHeight);
  int platformsWidth = 0;
  int platformsHeight = 0;
  platforms_->get_pixel_size(platformsWidth, platformsHeight);
  // The height of the whole column, used to centre it vertically. With a tagline of 52 and a
  // platforms line of 18 it is 44 + 18 + 52 + 14 + 18 = 146, so in a height of 240 the logo starts
  // at 47.
  const int column = kLogoSize + kLogoGap + taglineHeight + kLineGap + platformsHeight;
  double y = (get_allocated_height() - column) / 2.0;
  // Without a logo its space stays empty and the texts keep their places.
  if (logo_) {
    Gdk::Cairo::set_source_pixbuf(cr, logo_, kInset, y);
    cr->paint();
  }
  y += kLogoSize + kLogoGap;
  cr->move_to(kInset, y);
  setColor(cr, kWhite);
  tagline_->show_in_cairo_context(cr);
  y += taglineHeight + kLineGap;
  cr->move_to(kInset, y);
  setColor(cr, kWhite.withOpacity(0.6));
  platforms_->show_in_cairo_context(cr);
}

Cairo::RefPtr<Cairo::ImageSurface> BrandBanner::cardsPicture(int scale) {
  // The group has a fixed size, so a change of the banner's width doesn't touch this picture; a
  // new scale does, because the pixels would no longer match.
  if (cards_ && cardsScale_ == scale) return cards_;
  const double pictureWidth = kGroupWidth + 2 * kPictureMargin;
  const double pictureHeight = kGroupHeight + 2 * kPictureMargin;
  cards_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32,
                                       static_cast<int>(std::ceil(pictureWidth * scale)),
                                       static_cast<int>(std::ceil(pictureHeight * scale)));
  cairo_surface_set_device_scale(cards_->cobj(), scale, scale);
  cardsScale_ = scale;
  auto cr = Cairo::Context::create(cards_);
  const double centreX = pictureWidth / 2;
  const double centreY = pictureHeight / 2;
  const auto& texts = currentTexts();
  for (const Card& card : kCards) {
    cr->save();
    // Moving the origin to the card's centre first makes the rotation turn the card about itself,
    // and lets the rest of the loop use coordinates around zero.
    cr->translate(centreX + card.shift, centreY);
    cr->rotate(card.angle);
    const double x = -kCardWidth / 2;
    const double y = -kCardHeight / 2;
    // A soft shadow: a few widening, faint outlines under the card.
    for (int step = 6; step >= 1; --step) {
      // The shapes are filled from the widest to the narrowest and shifted down by 6. Their 0.05
      // opacities build up where they overlap, to about 0.26 where all six do, which gives the
      // soft edge.
      roundedRectPath(cr, x - step, y - step + 6, kCardWidth + 2 * step, kCardHeight + 2 * step,
                      kCardRadius + step);
      cr->set_source_rgba(0, 0, 0, 0.05);
      cr->fill();
    }
    roundedRectPath(cr, x, y, kCardWidth, kCardHeight, kCardRadius);
    auto gradient = Cairo::LinearGradient::create(x, y, x + kCardWidth, y + kCardHeight);
    addStop(gradient, 0, card.from);
    addStop(gradient, 1, card.to);
    cr->set_source(gradient);
    // Keeps the path, so the outline below follows the same shape.
    cr->fill_preserve();
    setColor(cr, kWhite.withOpacity(0.24));
    cr->set_line_width(1);
    cr->stroke();
    // The word on a small dark chip at the bottom centre.
    auto word = styledLayout(*this, (texts.*card.word)(), 10, 800);
    int wordWidth = 0;
    int wordHeight = 0;
    word->get_pixel_size(wordWidth, wordHeight);
    // Leaves 8 pixels beside the word and 3 above and below it. A word of 40 × 12 gets a chip of
    // 56 × 18 from y = 18 to 36, which is 10 above the card's lower edge at 46.
    const double chipWidth = wordWidth + 16;
    const double chipHeight = wordHeight + 6;
    const double chipX = -chipWidth / 2;
    const double chipY = y + kCardHeight - chipHeight - 10;
    roundedRectPath(cr, chipX, chipY, chipWidth, chipHeight, chipHeight / 2);
    cr->set_source_rgba(0, 0, 0, 0.55);
    cr->fill();
    cr->move_to(chipX + 8, chipY + 3);
    setColor(cr, kWhite);
    word->show_in_cairo_context(cr);
    // Undoes the move and the turn; otherwise they would add up from card to card.
    cr->restore();
  }
  return cards_;
}

}  // namespace tandrel
