#pragma once

#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <pangomm/layout.h>

#include <string>

namespace tandrel {

// The About page's banner: 240 px high, corners of radius 20, contents
// clipped. At the left, always, the logo mark, the product's promise and
// the platforms line; above 560 px of width also three turned cards at the
// right ("HOOK" back left, "VIRAL" back right, "CLIP" in front). The cards'
// picture is drawn once and kept, and so is the whole banner per size: a
// frame copies one image.
class BrandBanner : public Gtk::DrawingArea {
 public:
  static constexpr int kHeight = 240;
  static constexpr double kRadius = 20;
  // The cards show only above this width.
  static constexpr int kCardsMinWidth = 560;

  BrandBanner();
  ~BrandBanner() override;

  bool showsCards() const { return get_allocated_width() > kCardsMinWidth; }
  // Where the front card's centre is for the banner's current width.
  double frontCardCentreX() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_style_updated() override;

 private:
  void drawBanner(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
  void drawText(const Cairo::RefPtr<Cairo::Context>& cr, int width);
  Cairo::RefPtr<Cairo::ImageSurface> cardsPicture(int scale);

  Glib::RefPtr<Gdk::Pixbuf> logo_;
  Cairo::RefPtr<Cairo::ImageSurface> cards_;
  Cairo::RefPtr<Cairo::Surface> frame_;
  int frameWidth_ = -1;
  int frameHeight_ = -1;
  int frameScale_ = 0;
  int cardsScale_ = 0;
  Glib::RefPtr<Pango::Layout> tagline_;
  Glib::RefPtr<Pango::Layout> platforms_;
  int layoutWidth_ = -1;
};

}  // namespace tandrel
