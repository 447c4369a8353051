#include "controls/ui/font_warm_up.h"

#include <gtkmm.h>

#include <memory>
#include <vector>

namespace tandrel {

namespace {

struct FontToWarm {
  const char* family;  // nullptr: the widgets' own family
  Pango::Weight weight;
  int pixels;
  bool icon;
};

// The weights and pixel sizes of the style sheet's text and the painters'
// labels, and the icon sizes of the icon widgets and painters.
std::vector<FontToWarm> fontsToWarm() {
  static constexpr Pango::Weight kWeights[] = {Pango::WEIGHT_NORMAL, Pango::WEIGHT_MEDIUM,
                                               Pango::WEIGHT_SEMIBOLD, Pango::WEIGHT_BOLD,
                                               Pango::WEIGHT_ULTRABOLD};
  static constexpr int kTextPixels[] = {10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 28};
  static constexpr int kMonospacePixels[] = {11, 12, 13};
  static constexpr int kIconPixels[] = {12, 14, 15, 16, 18, 19, 20, 22, 24, 26, 28, 32, 40, 48};
  std::vector<FontToWarm> fonts;
  for (const int pixels : kIconPixels)
    fonts.push_back({"Material Icons", Pango::WEIGHT_NORMAL, pixels, true});
  for (const Pango::Weight weight : kWeights) {
    for (const int pixels : kTextPixels) fonts.push_back({nullptr, weight, pixels, false});
  }
  for (const int pixels : kMonospacePixels) {
    fonts.push_back({"monospace", Pango::WEIGHT_NORMAL, pixels, false});
  }
  return fonts;
}

class FontWarmUp {
 public:
  static FontWarmUp& instance() {
    static auto* warmUp = new FontWarmUp();
    return *warmUp;
  }

  void start(std::function<void()> done) {
    if (done) {
      if (next_ >= fonts_.size()) {
        Glib::signal_idle().connect_once(std::move(done), Glib::PRIORITY_LOW);
      } else {
        done_.push_back(std::move(done));
      }
    }
    if (started_) return;
    started_ = true;
    Glib::signal_idle().connect([this] { return step(); }, Glib::PRIORITY_LOW);
  }

 private:
  FontWarmUp() : fonts_(fontsToWarm()) {}

  bool step() {
    if (next_ < fonts_.size()) load(fonts_[next_++]);
    if (next_ < fonts_.size()) return true;
    auto done = std::move(done_);
    done_.clear();
    for (auto& call : done) call();
    return false;
  }

  void load(const FontToWarm& font) {
    // A widget's text context: the screen's font options and resolution,
    // the style's family.
    auto layout = label_.create_pango_layout(font.icon ? "play_arrow pause add close more_vert"
                                                       : "Aa Bb 0123456789:., gjpqy WMK");
    Pango::FontDescription description = label_.get_pango_context()->get_font_description();
    if (font.family) description.set_family(font.family);
    description.set_weight(font.weight);
    description.set_absolute_size(font.pixels * PANGO_SCALE);
    layout->set_font_description(description);
    // Drawn too, so that the glyphs' images are made.
    if (!surface_) surface_ = Cairo::ImageSurface::create(Cairo::FORMAT_A8, 512, 64);
    const auto cr = Cairo::Context::create(surface_);
    layout->show_in_cairo_context(cr);
  }

  const std::vector<FontToWarm> fonts_;
  std::size_t next_ = 0;
  bool started_ = false;
  std::vector<std::function<void()>> done_;
  Gtk::Label label_;
  Cairo::RefPtr<Cairo::ImageSurface> surface_;
};

}  // namespace

void warmUpFonts(std::function<void()> done) { FontWarmUp::instance().start(std::move(done)); }

void warmUpFontsAfterNextFrame(Gtk::Widget& widget) {
  auto frame = std::make_shared<sigc::connection>();
  *frame = widget.signal_draw().connect(
      [frame](const Cairo::RefPtr<Cairo::Context>&) {
        frame->disconnect();
        warmUpFonts();
        return false;
      },
      true);
}

}  // namespace tandrel
