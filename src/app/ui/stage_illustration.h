#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "controls/brand_colors.h"
#include "controls/ui/pill_view.h"

namespace tandrel {

// One step illustration: a single drawing area showing the 440 × 300 stage,
// scaled down uniformly and centred when allocated less. The animation value
// comes through setValue; a new value queues one redraw of the stage only
// when the drawing would change. Chips, icons and texts are painted, not
// child widgets, so a tick costs one repaint.
class StageIllustration : public Gtk::DrawingArea {
 public:
  StageIllustration();

  double value() const { return value_; }
  void setValue(double v);
  // Paints the stage for the current value into a width × height canvas.
  void paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height);
  // How many redraws setValue has queued.
  int queuedRedraws() const { return queuedRedraws_; }

 protected:
  // Whether the stage looks different at next than at previous.
  virtual bool changesBetween(double previous, double next) const { return previous != next; }
  // Called after the value changed, before the redraw is queued.
  virtual void onValue(double /*previous*/) {}
  // Draws the stage in stage coordinates.
  virtual void paintStage(const Cairo::RefPtr<Cairo::Context>& cr) = 0;

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

  // Painting helpers in stage coordinates.
  PillSize tagChipSize(const std::string& text, bool hasIcon);
  void drawTagChip(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y,
                   const std::string& text, const Rgba& color,
                   const std::optional<std::string>& icon);
  // A Material icon of the given size centred on (cx, cy).
  void drawIcon(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& name, double size,
                double cx, double cy, const Rgba& color);
  Glib::RefPtr<Pango::Layout> textLayout(const std::string& text, double size, int weight);

  using DrawFunction = std::function<void(const Cairo::RefPtr<Cairo::Context>&)>;
  // Paints what draw paints inside (0, 0, width, height), kept as an image
  // rendered at the context's device scale under the key, with its top left
  // at (x, y) and at the given opacity. Static parts (chips, cards, glows)
  // are rendered once instead of on every frame; the image is placed on
  // whole device pixels unless the context is turned, so text stays sharp.
  // A smooth image (a glow, no text) is reused at any scale, resampled.
  void paintCached(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& key, double x,
                   double y, double width, double height, double opacity, const DrawFunction& draw,
                   bool smooth = false);

  void on_style_updated() override;
  void on_direction_changed(Gtk::TextDirection previous) override;

 private:
  struct CachedImage {
    Cairo::RefPtr<Cairo::ImageSurface> surface;
    double scale = 0;
  };
  std::unordered_map<std::string, CachedImage> cache_;
  std::unordered_map<std::string, PillSize> chipSizes_;
  double value_ = 0;
  int queuedRedraws_ = 0;
};

// Runs draw with everything it paints at the given opacity. draw must paint
// only inside the rectangle (x, y, width, height): the intermediate image of
// a partial opacity covers only that rectangle.
void paintFaded(const Cairo::RefPtr<Cairo::Context>& cr, double opacity, double x, double y,
                double width, double height, const std::function<void()>& draw);

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& color);

// A soft glow around a disc of the given radius: the colour fading out over
// about `blur` pixels beyond the disc's edge, as a blurred shadow would.
void drawDiscGlow(const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double radius,
                  double blur, const Rgba& color);

}  // namespace tandrel
