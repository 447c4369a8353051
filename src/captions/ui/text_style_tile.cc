/*
 * Draws a short text in a caption style and offers the drawing as a widget. TextStyleSample splits
 * the text into words with one Pango layout apiece, layOut() gives them positions and the sample
 * its size, and paint() draws from those positions. TextStyleTile builds a fresh sample for each
 * size request and each new picture, so measuring and drawing share the same layout code. Between
 * draws it keeps the finished picture, which setStyle() and a widget style update clear.
 */
#include "captions/ui/text_style_tile.h"

#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>

#include "controls/ui/rounded_rect.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// The scale of the sample against the style's own sizes (18 of 72).
constexpr double kScale = 0.25;
// The gap and the paddings are already in sample pixels; only the outline and shadow sizes are
// multiplied by kScale.
constexpr double kWordGap = 4.5;
constexpr double kLineHeight = 1.1;
constexpr double kBoxPadX = 5.4;
constexpr double kBoxPadY = 1.8;

}  // namespace

void setArgbSource(const Cairo::RefPtr<Cairo::Context>& cr, int64_t argb) {
  // The cast keeps the low 32 bits, so a negative, sign-extended value gives the same colour.
  // 0x80FF0000 becomes red 1.0, green and blue 0, alpha 128/255.
  const auto v = static_cast<uint32_t>(argb);
  cr->set_source_rgba(((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0,
                      ((v >> 24) & 0xFF) / 255.0);
}

struct TextStyleSample::Word {
  Glib::RefPtr<Pango::Layout> layout;
  std::string text;
  double width = 0;
  // The layout's top within the line box (the line box is 1.1 × size high;
  // ascent and descent share the difference in proportion, as in Flutter).
  double top = 0;
  double x = 0;
  double y = 0;
  bool highlighted = false;
};

TextStyleSample::TextStyleSample(Gtk::Widget& context, const CaptionStyle& style,
                                 const std::optional<std::string>& sample, double size)
    : style_(style), size_(size) {
  Glib::ustring text(sample ? *sample : currentTexts().stylePreviewText());
  // Done before the split, so each word is measured in the form that is drawn.
  if (style.upperCase) text = text.uppercase();
  Pango::FontDescription font;
  font.set_family(style.font);
  // An absolute size counts in device units, so the sample does not follow the font resolution as
  // a point size would.
  font.set_absolute_size(size * PANGO_SCALE);
  font.set_weight(static_cast<Pango::Weight>(style.bold ? 800 : 500));
  font.set_style(style.italic ? Pango::STYLE_ITALIC : Pango::STYLE_NORMAL);
  const double lineBox = size * kLineHeight;
  std::size_t index = 0;
  std::size_t from = 0;
  const std::string all = text.raw();
  // A run of spaces yields no empty word and does not shift the highlight. Searching bytes works
  // in UTF-8, where a space byte never occurs inside a longer character. The step past the end
  // stops the loop, for an empty text too, which leaves no words.
  while (from <= all.size()) {
    auto to = all.find(' ', from);
    if (to == std::string::npos) to = all.size();
    if (to > from) {
      Word word;
      word.text = all.substr(from, to - from);
      word.layout = context.create_pango_layout(word.text);
      word.layout->set_font_description(font);
      int w = 0;
      int h = 0;
      word.layout->get_pixel_size(w, h);
      word.width = w;
      const double ascent = word.layout->get_baseline() / static_cast<double>(PANGO_SCALE);
      // With an ascent of 15 in a layout 20 high and a line box of 19.8, the baseline lies at
      // 14.85 and the top at -0.15.
      const double baseline = h > 0 ? ascent / h * lineBox : 0;
      word.top = baseline - ascent;
      word.highlighted = index == 1;
      words_.push_back(std::move(word));
      ++index;
    }
    from = to + 1;
  }
  layOut(std::nullopt);
}

// Defaulted here, where Word is complete, because the vector needs the full type to destroy or
// move its words.
TextStyleSample::~TextStyleSample() = default;
TextStyleSample::TextStyleSample(TextStyleSample&&) noexcept = default;
TextStyleSample& TextStyleSample::operator=(TextStyleSample&&) noexcept = default;

std::vector<std::string> TextStyleSample::words() const {
  std::vector<std::string> texts;
  for (const auto& word : words_) texts.push_back(word.text);
  return texts;
}

// First groups the words greedily into runs, then centres each run on the widest one. It can be
// called again with another width, as it overwrites only positions and the overall size. Words 30,
// 20 and 40 wide in a width of 60 without a box give runs of 54.5 and 40, and the second starts at
// x 7.25.
void TextStyleSample::layOut(std::optional<double> maxWidth) {
  const bool boxed = style_.boxColor.has_value();
  const double padX = boxed ? kBoxPadX : 0;
  const double padY = boxed ? kBoxPadY : 0;
  const double lineBox = size_ * kLineHeight;
  std::optional<double> room;
  if (maxWidth) room = std::max(0.0, *maxWidth - 2 * padX);
  // Runs of words, each as wide as its words and the gaps between them.
  std::vector<std::pair<std::size_t, double>> runs;  // first word, width
  double runWidth = 0;
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < words_.size(); ++i) {
    const bool first = i == runStart;
    const double grown = first ? words_[i].width : runWidth + kWordGap + words_[i].width;
    // The first word of a run is taken whatever its width, so a word wider than the room gets its
    // own line and width_ may exceed maxWidth.
    if (!first && room && grown > *room) {
      runs.emplace_back(runStart, runWidth);
      runStart = i;
      runWidth = words_[i].width;
    } else {
      runWidth = grown;
    }
  }
  // Closes the last run, which no following word has ended.
  if (!words_.empty()) runs.emplace_back(runStart, runWidth);
  double contentWidth = 0;
  for (const auto& run : runs) contentWidth = std::max(contentWidth, run.second);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::size_t end = r + 1 < runs.size() ? runs[r + 1].first : words_.size();
    double x = padX + (contentWidth - runs[r].second) / 2;
    for (std::size_t i = runs[r].first; i < end; ++i) {
      words_[i].x = x;
      words_[i].y = padY + static_cast<double>(r) * lineBox + words_[i].top;
      x += words_[i].width + kWordGap;
    }
  }
  width_ = contentWidth + 2 * padX;
  height_ = static_cast<double>(runs.size()) * lineBox + 2 * padY;
}

void TextStyleSample::paint(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y) const {
  cr->save();
  cr->translate(x, y);
  if (style_.boxColor) {
    setArgbSource(cr, *style_.boxColor);
    roundedRectPath(cr, 0, 0, width_, height_, 3);
    cr->fill();
  }
  const bool outlined = style_.outlineWidth > 0;
  // An outline width of 4 gives a stroke of 2; a width of 1 gives 0.5, which is raised to 1.
  const double stroke = std::clamp(2 * style_.outlineWidth * kScale, 1.0, 6.0);
  const double shadow = style_.shadowDistance * kScale;
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->set_line_width(stroke);
  for (const auto& word : words_) {
    if (outlined) {
      if (style_.shadowDistance > 0) {
        // The outline copy's shadow: its whole shape, moved.
        cr->move_to(word.x + shadow, word.y + shadow);
        word.layout->add_to_cairo_context(cr);
        setArgbSource(cr, style_.shadowColor);
        // Keeps the path, so the stroke below can widen the same shape.
        cr->fill_preserve();
        cr->stroke();
      }
      cr->move_to(word.x, word.y);
      word.layout->add_to_cairo_context(cr);
      setArgbSource(cr, style_.outlineColor);
      cr->stroke();
    }
    // The text goes on last and covers the part of the stroke that lies inside the letters.
    setArgbSource(cr, word.highlighted ? style_.highlightColor : style_.color);
    cr->move_to(word.x, word.y);
    word.layout->show_in_cairo_context(cr);
  }
  cr->restore();
}

TextStyleTile::TextStyleTile(CaptionStyle style, std::optional<std::string> sample, double size)
    : style_(std::move(style)), sample_(std::move(sample)), size_(size) {
  get_style_context()->add_class("text-style-tile");
}

TextStyleTile::~TextStyleTile() = default;

void TextStyleTile::setStyle(const CaptionStyle& style) {
  if (style == style_) return;
  style_ = style;
  forget();
  queue_resize();
}

void TextStyleTile::forget() { picture_.clear(); }

TextStyleSample TextStyleTile::sampleFor(std::optional<double> maxWidth) const {
  TextStyleSample sample(const_cast<TextStyleTile&>(*this), style_, sample_, size_);
  if (maxWidth) sample.layOut(maxWidth);
  return sample;
}

Gtk::SizeRequestMode TextStyleTile::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void TextStyleTile::get_preferred_width_vfunc(int& minimum, int& natural) const {
  natural = static_cast<int>(std::ceil(sampleFor(std::nullopt).width()));
  // A small minimum lets a container make the tile narrower than its single line; the words then
  // wrap and the height request for that width grows.
  minimum = std::min(natural, 16);
}

void TextStyleTile::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                         int& natural) const {
  minimum = natural = static_cast<int>(std::ceil(sampleFor(double(width)).height()));
}

void TextStyleTile::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = static_cast<int>(std::ceil(sampleFor(std::nullopt).height()));
}

void TextStyleTile::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  forget();
}

bool TextStyleTile::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int w = get_allocated_width();
  const int h = get_allocated_height();
  if (!picture_ || pictureWidth_ != w || pictureHeight_ != h) {
    const int scale = std::max(1, get_scale_factor());
    // Allocated in device pixels but drawn in widget units: 100 by 40 at scale 2 makes 200 by 80
    // pixels. The lower bound of 1 keeps a surface for an empty allocation.
    picture_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, w * scale),
                                           std::max(1, h * scale));
    cairo_surface_set_device_scale(picture_->cobj(), scale, scale);
    auto pc = Cairo::Context::create(picture_);
    const auto sample = sampleFor(double(w));
    sample.paint(pc, (w - sample.width()) / 2, (h - sample.height()) / 2);
    picture_->flush();
    pictureWidth_ = w;
    pictureHeight_ = h;
  }
  cr->set_source(picture_, 0, 0);
  cr->paint();
  return true;
}

}  // namespace tandrel
