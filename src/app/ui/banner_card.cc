/*
 * Lays a banner out as a stack: a painted background, a text column with an optional open button,
 * and an optional close button in the corner. The background shows a gradient until the loader
 * delivers a picture, then redraws itself with it. The open action is kept in the card because the
 * button and a click on the card share it, while the dismiss action moves into the close button's
 * handler.
 */
#include "app/ui/banner_card.h"

#include <gdkmm/general.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <cmath>

#include "account/ui/network_picture.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// The dark colour towards which the info and warning gradients run.
constexpr Rgba kVeilBase = rgbHex(0x0F0F12);

// The card's back: the picture covering it, or the tone's gradient, and the
// veil that keeps the text readable; clipped to the card's rounded shape.
class BannerBackground : public Gtk::DrawingArea {
 public:
  BannerBackground(BannerTone tone, std::string imageUrl,
                   std::shared_ptr<NetworkPictureLoader> pictures)
      : tone_(tone), imageUrl_(std::move(imageUrl)), pictures_(std::move(pictures)) {
    // Drawn in the card's window: pointer crossings belong to the card.
    set_has_window(false);
  }

  bool hasPicture() const { return bool(picture_); }

 protected:
  // Loading starts with the first map, so a card that is never mapped fetches nothing. started_ is
  // set before the request, so later maps do not repeat it, not even after a failure.
  void on_map() override {
    Gtk::DrawingArea::on_map();
    if (started_ || imageUrl_.empty() || !pictures_) return;
    started_ = true;
    // Runs from the idle loop, when the widget can have its real size. The callback is not tied to
    // the widget's life, so it checks the weak token before touching this.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<char>(alive_)] {
      if (!alive.lock()) return;
      // The picture is asked for in device pixels: 800 by 160 at scale 2 gives 1600 by 320. The
      // lower bound of 1 keeps the size positive without an allocation.
      const int scale = std::max(1, get_scale_factor());
      pictures_->load(imageUrl_,
                      {std::max(1, get_allocated_width()) * scale,
                       std::max(1, get_allocated_height()) * scale, true},
                      alive_, [this](Glib::RefPtr<Gdk::Pixbuf> picture) {
                        // A null picture leaves the gradient in place, because on_draw() tests for
                        // it.
                        picture_ = std::move(picture);
                        queue_draw();
                      });
    });
  }

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // What is painted after this clip stays inside the rounded corners, the oversized picture
    // included.
    roundedRectPath(cr, 0, 0, w, h, 16);
    cr->clip();
    // Lies under the picture, so its transparent parts show the tile colour.
    cr->set_source_rgb(kTileBase.r, kTileBase.g, kTileBase.b);
    cr->paint();
    if (picture_) {
      // The larger ratio makes the picture cover the card. A 400 by 400 picture on an 800 by 160
      // card has ratios 2 and 0.4; at 2 it becomes 800 by 800 and starts at y = -320, so its
      // middle shows.
      const double scale = std::max(w / picture_->get_width(), h / picture_->get_height());
      cr->save();
      cr->translate((w - picture_->get_width() * scale) / 2,
                    (h - picture_->get_height() * scale) / 2);
      cr->scale(scale, scale);
      Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
      cr->paint();
      // Undoes the shift and scale, since the veil below is drawn in card coordinates.
      cr->restore();
    } else {
      auto gradient = Cairo::LinearGradient::create(0, 0, w, h);
      if (tone_ == BannerTone::promo) {
        for (std::size_t i = 0; i < kBrandGradient.size(); ++i) {
          const auto& c = kBrandGradient[i];
          // Spreads the colours evenly from 0 to 1; three would sit at 0, 0.5 and 1. The division
          // needs at least two colours.
          gradient->add_color_stop_rgb(double(i) / (kBrandGradient.size() - 1), c.r, c.g, c.b);
        }
      } else {
        const Rgba from = bannerToneColor(tone_);
        // Each channel goes 55 % of the way to the veil base: the warning tone's red of 255
        // becomes 255 - 240 * 0.55 = 123.
        const Rgba to{from.r + (kVeilBase.r - from.r) * 0.55,
                      from.g + (kVeilBase.g - from.g) * 0.55,
                      from.b + (kVeilBase.b - from.b) * 0.55, 1};
        gradient->add_color_stop_rgb(0, from.r, from.g, from.b);
        gradient->add_color_stop_rgb(1, to.r, to.g, to.b);
      }
      cr->set_source(gradient);
      cr->paint();
    }
    // Full strength up to 15 % of the width, then fading to nothing at 75 %. On an 800 wide card
    // that is 120 and 600 pixels, with half the strength, 0.4, at 360.
    auto veil = Cairo::LinearGradient::create(0, 0, w, 0);
    veil->add_color_stop_rgba(0, 0, 0, 0, 0.8);
    veil->add_color_stop_rgba(0.15, 0, 0, 0, 0.8);
    veil->add_color_stop_rgba(0.75, 0, 0, 0, 0);
    veil->add_color_stop_rgba(1, 0, 0, 0, 0);
    cr->set_source(veil);
    cr->paint();
    return true;
  }

 private:
  BannerTone tone_;
  std::string imageUrl_;
  std::shared_ptr<NetworkPictureLoader> pictures_;
  Glib::RefPtr<Gdk::Pixbuf> picture_;
  bool started_ = false;
  // Dies with the widget, which makes the weak copies held by waiting callbacks expire.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

// The limit of two lines works only with wrapping and ellipsizing both on. The width cap follows
// the size: 40 characters for the title at 22, 64 for the body at 14.
Gtk::Label* bannerLabel(const std::string& text, double size, int weight, double opacity) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_lines(2);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_max_width_chars(size > 16 ? 40 : 64);
  styleLabel(*label, {size, weight, kWhite.withOpacity(opacity)});
  return label;
}

}  // namespace

Rgba bannerToneColor(BannerTone tone) {
  switch (tone) {
    case BannerTone::promo:
      return rgbHex(0xFF4D6D);
    case BannerTone::warning:
      return rgbHex(0xFF9F0A);
    case BannerTone::info:
      // Leaves the switch for the return below, which also serves a value outside the enum.
      break;
  }
  return rgbHex(0x3DA5F4);
}

BannerCard::BannerCard(const Banner& banner, Action open, Action dismiss,
                       std::shared_ptr<NetworkPictureLoader> pictures)
    : open_(std::move(open)) {
  set_name("banner-card");
  get_style_context()->add_class("banner-card");
  const auto& texts = currentTexts();
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->add(
      *Gtk::make_managed<BannerBackground>(banner.tone, banner.imageUrl, std::move(pictures)));
  auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  text->set_halign(Gtk::ALIGN_START);
  text->set_valign(Gtk::ALIGN_CENTER);
  text->set_margin_start(24);
  text->set_margin_top(16);
  text->set_margin_bottom(16);
  // Wider than the start margin, to keep long text out from under the close button.
  text->set_margin_end(56);
  auto* title = bannerLabel(banner.title, 22, 800, 1);
  title->set_name("banner-title");
  text->pack_start(*title, Gtk::PACK_SHRINK);
  if (!banner.body.empty()) {
    auto* body = bannerLabel(banner.body, 14, 400, 0.85);
    body->set_name("banner-body");
    body->set_margin_top(4);
    text->pack_start(*body, Gtk::PACK_SHRINK);
  }
  if (open_) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name("banner-open");
    button->get_style_context()->add_class("banner-open");
    button->set_halign(Gtk::ALIGN_START);
    button->set_margin_top(12);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    // A banner without a link label of its own gets the general word for opening.
    auto* label =
        Gtk::make_managed<Gtk::Label>(banner.linkLabel.empty() ? texts.open() : banner.linkLabel);
    content->pack_start(*label, Gtk::PACK_SHRINK);
    content->pack_start(*Gtk::make_managed<MaterialIcon>("open_in_new", 16), Gtk::PACK_SHRINK);
    button->add(*content);
    button->signal_clicked().connect([this] {
      if (open_) open_();
    });
    text->pack_start(*button, Gtk::PACK_SHRINK);
  }
  // Overlays stack in the order they are added, so the close button, added after the text, lies
  // above it.
  overlay->add_overlay(*text);
  if (dismiss) {
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_name("banner-close");
    close->get_style_context()->add_class("banner-close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_halign(Gtk::ALIGN_END);
    close->set_valign(Gtk::ALIGN_START);
    close->set_margin_top(6);
    close->set_margin_end(6);
    close->add(*Gtk::make_managed<MaterialIcon>("close", 18, kWhite));
    nameIconButton(*close, texts.close());
    // The action is moved away here, so dismiss must not be used after this line.
    close->signal_clicked().connect(std::move(dismiss));
    overlay->add_overlay(*close);
  }
  add(*overlay);
  show_all();
}

// Runs the same action as the open button and reports whether there was one to run.
bool BannerCard::onCardClicked() {
  if (!open_) return false;
  open_();
  return true;
}

}  // namespace tandrel
