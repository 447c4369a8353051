#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/waveform_data.h"
#include "core/listener_list.h"
#include "core/notifier.h"
#include "editor/source_range_strip.h"

namespace tandrel {

// What the strip area shows: the view of the source and everything drawn
// over it. Positions follow SourceRangeStrip::xOfTime.
struct SourceStripScene {
  const SourceRangeStrip* strip = nullptr;
  std::optional<int64_t> markInMs;
  std::optional<int64_t> markOutMs;
  std::shared_ptr<const WaveformData> waveform;
  Glib::RefPtr<Gdk::Pixbuf> filmstrip;
  int64_t positionMs = 0;
};

// Draws the strip area (width x height) from the scene; the clipping screen
// gives its filmstrip, waveform and segment painter.
using SourceStripPaint = std::function<void(const Cairo::RefPtr<Cairo::Context>&,
                                            const SourceStripScene&, double width, double height)>;

// One source video as a zoomable strip: the tool row (zoom out, the zoom
// slider, zoom in, fit, the shown range), the strip area where segments are
// picked, scrubbed and trimmed, and while zoomed a scroll slider. A
// position change repaints the strip area alone.
class SourceRangeStripView : public Gtk::Box {
 public:
  static constexpr int kStripHeight = 118;
  static constexpr int kZoomSliderWidth = 160;
  // The zoom slider's track reaches log10(400) while the zoom stops at 200.
  static constexpr double kZoomSliderMax = 2.6020599913279625;

  SourceRangeStripView(SourceRangeStrip::Actions actions, SourceStripPaint paint);
  ~SourceRangeStripView() override;

  void setSourceLength(int64_t lengthMs);
  void setSegments(std::vector<ReelSegment> segments);
  void setSelectedId(std::optional<std::string> id);
  void setMarks(std::optional<int64_t> markInMs, std::optional<int64_t> markOutMs);
  void setWaveform(std::shared_ptr<const WaveformData> waveform);
  void setFilmstrip(Glib::RefPtr<Gdk::Pixbuf> filmstrip);
  // The player's position; a new notifier takes the listener over. The
  // notifier outlives the view or is replaced first.
  void setPosition(ValueNotifier<int64_t>* position);
  void setSnapper(SourceRangeStrip::Snapper snapper);
  void zoomTo(double zoom, std::optional<double> anchorX = std::nullopt);

  const SourceRangeStrip& strip() const { return strip_; }
  Gtk::DrawingArea& area() { return area_; }
  Gtk::Scale& zoomSlider() { return zoomSlider_; }
  Gtk::Scale& scrollSlider() { return scrollSlider_; }
  Gtk::Label& rangeLabel() { return rangeLabel_; }
  Gtk::Button& zoomOutButton() { return zoomOut_; }
  Gtk::Button& zoomInButton() { return zoomIn_; }
  Gtk::Button& fitButton() { return fit_; }

 private:
  void buildToolRow();
  void buildArea();
  // Brings the tool row and the scroll slider to the zoom and offset;
  // widgets whose value did not change are left alone.
  void showView();
  void positionChanged();
  void setCursor(StripCursor cursor);
  bool onPress(GdkEventButton* event);
  bool onRelease(GdkEventButton* event);
  bool onMotion(GdkEventMotion* event);
  bool onScroll(GdkEventScroll* event);

  SourceRangeStrip strip_;
  SourceStripPaint paint_;
  SourceStripScene scene_;
  ValueNotifier<int64_t>* position_ = nullptr;
  Subscription positionListener_;

  Gtk::Box toolRow_;
  Gtk::Button zoomOut_;
  Gtk::Scale zoomSlider_;
  Gtk::Button zoomIn_;
  Gtk::Button fit_;
  Gtk::Label rangeLabel_;
  Gtk::DrawingArea area_;
  Gtk::Scale scrollSlider_;
  bool showing_ = false;  // the sliders are being set, not moved by the user

  // A press becomes a drag once the pointer moves a few pixels from it.
  std::optional<double> pressX_;
  bool dragging_ = false;
};

}  // namespace tandrel
