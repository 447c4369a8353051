#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/stack.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clipper/clipper_reframe.h"
#include "core/subscription.h"
#include "fx/reframe_overlay.h"
#include "l10n/app_localizations.h"

namespace tandrel {

class ClipperScreenModel;

// Follows a zoomable preview above the widget: points of pointer events
// mapped back through its transform to where the widget draws, and its
// scale (1 without one).
class ZoomFollower {
 public:
  explicit ZoomFollower(Gtk::Widget& widget) : widget_(widget) {}
  double scale() const;
  void unzoom(double& x, double& y) const;

 private:
  Gtk::Widget& widget_;
};

// The frame of a single crop over the fitted source video: the video outside
// the frame darkened, the frame bordered in white with a badge in its
// corner, and draggable (with the move cursor) in the manual and face modes
// when a move callback is given. The fit modes show only a badge. Drawn in
// the widget's own coordinates; a zoomable preview above draws it through
// its transform, and drags are mapped back through it.
class ReframePreview : public Gtk::DrawingArea {
 public:
  struct Props {
    double sourceWidth = 0;
    double sourceHeight = 0;
    ReelAspect aspect = ReelAspect::portrait9x16;
    ReframeMode mode = ReframeMode::center;
    double x = 0.5;
    double y = 0.5;
    std::function<void(double x, double y)> onMove;
    std::optional<std::string> label;
  };

  explicit ReframePreview(const AppLocalizations& texts);
  // Redraws only when something drawn changed.
  void setProps(Props props);
  const Props& props() const { return props_; }
  // The frame in widget pixels for an area of the size; none in the fit
  // modes and without a source size.
  std::optional<CropOverlayGeometry> geometryFor(double width, double height) const;
  bool draggable() const;
  // The badge's text as drawn.
  std::string badgeText() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  bool insideFrame(double x, double y) const;
  void showCursor(bool move);

  AppLocalizations texts_;
  Props props_;
  ZoomFollower zoom_{*this};
  std::optional<std::pair<double, double>> dragLast_;
  bool moveCursor_ = false;
};

// The two panels of a split over the fitted source video: everything outside
// their union darkened, each bordered with its badge.
class SplitReframePreview : public Gtk::DrawingArea {
 public:
  struct Props {
    double sourceWidth = 0;
    double sourceHeight = 0;
    std::vector<SourceRect> panels;  // top, bottom
    bool operator==(const Props&) const = default;
  };

  explicit SplitReframePreview(const AppLocalizations& texts);
  void setProps(Props props);
  const Props& props() const { return props_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  AppLocalizations texts_;
  Props props_;
};

// Paints the whole overlay of either kind into a context of the size (what
// the widgets draw; the bench draws it too).
void paintReframeFrame(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                       const ReframePreview::Props& props, const std::string& badge);
void paintSplitFrames(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                      const SplitReframePreview::Props& props, const std::string& topBadge,
                      const std::string& bottomBadge);

// The clipping screen's crop overlay in the player's overlay slot: the
// model's overlay at the player's position, shown as a single frame or a
// split, updated at every position change (sampling the plan once) and on
// the model's changes of the reel, selection, source and plans.
class ClipperCropOverlay : public Gtk::Stack {
 public:
  ClipperCropOverlay(ClipperScreenModel& model, const AppLocalizations& texts);

  void update(unsigned parts);
  ReframePreview& single() { return single_; }
  SplitReframePreview& split() { return split_; }
  const std::optional<CropOverlay>& shown() const { return shown_; }

 private:
  void show();

  ClipperScreenModel& model_;
  AppLocalizations texts_;
  ReframePreview single_;
  SplitReframePreview split_;
  std::optional<CropOverlay> shown_;
  Subscription position_;
};

}  // namespace tandrel
