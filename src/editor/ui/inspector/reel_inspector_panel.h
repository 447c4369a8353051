#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

namespace tandrel {

class Container;
class InspectorSection;
class TimelineController;

// The inspector of the reel as a whole, shown while nothing is selected: a
// header, the scene-cut section, the auto-zoom section and the look section
// (the reel's canvas fill and its LUT row). Every LUT change is one undoable
// commit. The rows are built once; refresh() shows the current LUT in place
// (the owner calls it on every change of the controller). Main thread only.
class ReelInspectorPanel : public Gtk::Box {
 public:
  ReelInspectorPanel(tandrel::Container& container, TimelineController& controller);
  ~ReelInspectorPanel() override;

  void refresh();
  // The LUT row's choice: a path (from the file chooser) or none (remove).
  void setLut(const std::optional<std::string>& path);

  Gtk::Button& autoZoomButton() { return *autoZoom_; }
  InspectorSection& autoZoomSection() { return *autoZoomSection_; }
  const Gtk::Label& lutName() const { return *lutName_; }
  Gtk::Button& removeLutButton() { return *removeLut_; }
  Gtk::Button& chooseLutButton() { return *chooseLut_; }

 private:
  void chooseLut();

  tandrel::Container& container_;
  TimelineController& controller_;
  InspectorSection* autoZoomSection_ = nullptr;
  Gtk::Button* autoZoom_ = nullptr;
  Gtk::Label* lutName_ = nullptr;
  Gtk::Button* removeLut_ = nullptr;
  Gtk::Button* chooseLut_ = nullptr;
};

}  // namespace tandrel
