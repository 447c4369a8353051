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

// The toolkit's own symbolic icons its widgets draw (spinners, menu and
// combo arrows, spin buttons, checks, clear and close buttons); the first
// one drawn also loads the SVG loader.
constexpr const char* kThemeIcons[] = {
    "process-working-symbolic", "pan-down-symbolic",      "pan-end-symbolic",
    "pan-start-symbolic",       "pan-up-symbolic",        "list-add-symbolic",
    "list-remove-symbolic",     "object-select-symbolic", "window-close-symbolic",
    "edit-clear-symbolic",
};

class FontWarmUp {
 public:
  static FontWarmUp& instance() {
    static auto* warmUp = new FontWarmUp();
    return *warmUp;
  }

  void start(std::function<void()> done) {
    if (done) {
      if (next_ >= steps()) {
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

  // The fonts, the icon theme's index, then the icons.
  std::size_t steps() const { return fonts_.size() + 1 + std::size(kThemeIcons); }

  bool step() {
    if (next_ < fonts_.size()) {
      load(fonts_[next_]);
    } else if (next_ == fonts_.size()) {
      if (const auto theme = Gtk::IconTheme::get_default()) theme->has_icon(kThemeIcons[0]);
    } else if (next_ < steps()) {
      loadIcon(kThemeIcons[next_ - fonts_.size() - 1]);
    }
    ++next_;
    if (next_ < steps()) return true;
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

  static void loadIcon(const char* name) {
    const auto theme = Gtk::IconTheme::get_default();
    if (!theme) return;
    try {
      if (auto info = theme->lookup_icon(name, 16, Gtk::ICON_LOOKUP_FORCE_SIZE)) info.load_icon();
    } catch (const Glib::Error&) {
      // A theme without the icon: the widgets fall back as they would.
    }
  }

  const std::vector<FontToWarm> fonts_;
  std::size_t next_ = 0;
  bool started_ = false;
  std::vector<std::function<void()>> done_;
  Gtk::Label label_;
  Cairo::RefPtr<Cairo::ImageSurface> surface_;
};

}  // namespace

void warmUpFontsAndIcons(std::function<void()> done) {
  FontWarmUp::instance().start(std::move(done));
}

void warmUpFontsAndIconsAfterNextFrame(Gtk::Widget& widget) {
  auto frame = std::make_shared<sigc::connection>();
  *frame = widget.signal_draw().connect(
      [frame](const Cairo::RefPtr<Cairo::Context>&) {
        frame->disconnect();
        warmUpFontsAndIcons();
        return false;
      },
      true);
}

}  // namespace tandrel
