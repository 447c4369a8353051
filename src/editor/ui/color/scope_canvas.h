#pragma once

#include <gtkmm/drawingarea.h>

#include <memory>
#include <optional>
#include <string>

#include "color/ui/scope_painter.h"

namespace tandrel {

// The black box of a scope: as wide as it is given, its height the width
// divided by the aspect. With data it paints the scope of the kind; without,
// it shows the message, else the localized placeholder, centred in white at
// 54 % opacity. Once data exists a later message is not shown.
class ScopeCanvas : public Gtk::DrawingArea {
 public:
  explicit ScopeCanvas(double aspect);

  void setAspect(double aspect);
  void setKind(int kind);
  void setData(std::shared_ptr<const ScopeData> data);
  void setMessage(std::optional<std::string> message);

  const ScopePainter& painter() const { return painter_; }
  const std::optional<std::string>& message() const { return message_; }
  double aspect() const { return aspect_; }
  // What the box shows while there is no data: the message or the
  // placeholder; none once data exists.
  std::optional<std::string> shownText() const;

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double aspect_;
  ScopePainter painter_;
  std::optional<std::string> message_;
};

}  // namespace tandrel
