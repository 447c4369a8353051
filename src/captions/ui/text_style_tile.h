#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/drawingarea.h>

#include <optional>
#include <string>
#include <vector>

#include "captions/caption_style.h"

namespace tandrel {

// The sample rendering of a caption style at 18 px (a quarter of the 72 px
// the style is made for): the words in the style's colour, the second in the
// highlight colour, each over its outline copy (stroke 2 × outline width ×
// 0.25, within 1..6, round joins) when the outline width is above 0, which
// casts the shadow (offset shadow distance × 0.25, no blur) when the shadow
// distance is above 0; the words wrapped and centred with 4.5 between them,
// in a rounded box (radius 3, padding 5.4 by 1.8) when the style has a box.
// Weight 800 when bold, else 500; line height 1.1. The sample shows outline
// and shadow under a box too, as the cards always have.
class TextStyleSample {
 public:
  // context gives the Pango context; an absent sample takes the
  // catalogue's sample sentence.
  TextStyleSample(Gtk::Widget& context, const CaptionStyle& style,
                  const std::optional<std::string>& sample, double size = 18);
  ~TextStyleSample();
  TextStyleSample(TextStyleSample&&) noexcept;
  TextStyleSample& operator=(TextStyleSample&&) noexcept;

  // Flows the words into lines no wider than maxWidth (none: one line).
  void layOut(std::optional<double> maxWidth);
  double width() const { return width_; }
  double height() const { return height_; }
  // The words in the order drawn.
  std::vector<std::string> words() const;
  // Paints the laid-out sample with its top left at (x, y).
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y) const;

 private:
  struct Word;
  CaptionStyle style_;
  double size_;
  std::vector<Word> words_;
  double width_ = 0;
  double height_ = 0;
};

// TextStyleSample as a widget: wrapped at the width it is given and centred
// in it. The picture is kept between frames and made again only when the
// style, the sample or the size changes.
class TextStyleTile : public Gtk::DrawingArea {
 public:
  TextStyleTile(CaptionStyle style, std::optional<std::string> sample, double size = 18);
  ~TextStyleTile() override;

  void setStyle(const CaptionStyle& style);
  const CaptionStyle& style() const { return style_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_style_updated() override;

 private:
  TextStyleSample sampleFor(std::optional<double> maxWidth) const;
  void forget();

  CaptionStyle style_;
  std::optional<std::string> sample_;
  double size_;
  Cairo::RefPtr<Cairo::ImageSurface> picture_;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
};

// An ARGB colour of a caption style as Cairo's source.
void setArgbSource(const Cairo::RefPtr<Cairo::Context>& cr, int64_t argb);

}  // namespace tandrel
