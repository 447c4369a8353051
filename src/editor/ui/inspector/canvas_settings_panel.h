#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <optional>
#include <string>

#include "preview/canvas_background_panel.h"
#include "timeline/canvas_background.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class ColorSwatchField;
class InspectorActionRow;
class LabeledFieldRow;
class LabeledSlider;
class Messenger;
class TimelineController;
template <class T>
class LabeledDropdown;

// The canvas background rows of an inspector: with a segment id they edit
// that segment's own background, without one the reel default and the
// reel's background colour. The rows are built once and updated in place
// from the open composition whenever the controller loads a new one.
// The controller and the messenger (the file chooser's channel) outlive the
// panel. Main thread only.
class CanvasSettingsPanel : public Gtk::Box {
 public:
  CanvasSettingsPanel(TimelineController& controller, std::optional<std::string> segmentId,
                      Messenger& messenger);
  ~CanvasSettingsPanel() override;

  // A segment's panel starts showing another segment.
  void setSegmentId(const std::string& segmentId);

 private:
  void refresh();
  void fillChosen(std::optional<CanvasFill> fill);
  void chooseImage();

  TimelineController& controller_;
  Messenger& messenger_;
  CanvasBackgroundEdits edits_;
  std::uint64_t listener_ = 0;
  LabeledDropdown<std::optional<CanvasFill>>* fill_ = nullptr;
  ColorSwatchField* color_ = nullptr;  // reel level only
  LabeledFieldRow* imageRow_ = nullptr;
  Gtk::Label* imageName_ = nullptr;
  LabeledSlider* blur_ = nullptr;
  InspectorActionRow* applyToAll_ = nullptr;
};

}  // namespace tandrel
