#pragma once

#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <functional>
#include <optional>

#include "color/color_values.h"
#include "color/ui/curve_graph_painter.h"
#include "controls/number_field_model.h"

namespace tandrel {

// Edits one tone curve in a centred square of side min(width, 240): a press
// in empty space adds a point, a press on a knot picks it for dragging, a
// double click removes an inner knot. Every reported list holds its end knots.
class CurveEditor : public Gtk::DrawingArea {
 public:
  static constexpr int kMaxSide = 240;

  CurveEditor(CurvePoints points, std::uint32_t argb,
              std::function<void(const CurvePoints&)> onChanged);

  void setPoints(const CurvePoints& points);
  void setColor(std::uint32_t argb);
  void setOnChanged(std::function<void(const CurvePoints&)> onChanged);
  const CurvePoints& knots() const { return painter_.knots; }
  // The square's side and its top-left corner in the widget.
  double side() const;
  double squareLeft() const;
  double squareTop() const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  std::optional<std::size_t> hitTest(double px, double py) const;
  void press(double px, double py);
  void drag(double px, double py);
  bool removeAt(double px, double py);
  void report(CurvePoints knots);

  CurveGraphPainter painter_;
  std::function<void(const CurvePoints&)> onChanged_;
  std::optional<std::size_t> dragged_;
  DoubleClickDetector clicks_;
};

}  // namespace tandrel
