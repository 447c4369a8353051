/*
 * Holds the adjust tab's widgets as plain pointers, with accessors that hand them out by
 * reference. The constructor makes them and refresh() only updates them, so a reference stays good
 * when the target changes. Target and owner are kept apart: the first follows the panel, the
 * second remembers which clip the sliders were last given.
 */
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace tandrel {

class InspectorActionRow;
class InspectorHeader;
class InspectorHint;
class InspectorSection;
class LabeledSlider;
class LibraryPanel;
class LinearProgress;
struct SegmentSettings;
template <class T>
class SegmentedChoice;

// The library's quick adjustments of one clip (the panel's adjust target):
// colour, enhance and stabilise, reset-all and apply-to-all. Its rows are
// built once and follow each commit in place; with no clip only a notice
// shows.
class LibraryAdjustTab : public Gtk::ScrolledWindow {
 public:
  explicit LibraryAdjustTab(LibraryPanel& panel);
  ~LibraryAdjustTab() override;

  // Has to be called after the panel's target, the clip's settings or the stabilising state
  // changes, since the tab itself listens for none of them.
  void refresh();

  const std::optional<std::string>& target() const { return target_; }
  Gtk::Widget& notice();
  Gtk::Box& content() { return *content_; }
  InspectorHeader& header() { return *header_; }
  // `index` must be below 6 and follows the order of adjustColorControls().
  LabeledSlider& colorSlider(std::size_t index) { return *color_[index]; }
  LabeledSlider& denoiseSlider() { return *denoise_; }
  LabeledSlider& sharpenSlider() { return *sharpen_; }
  InspectorActionRow& levelsRow() { return *levels_; }
  SegmentedChoice<double>& strength() { return *strength_; }
  LinearProgress& stabilizing() { return *progress_; }
  InspectorSection& stabilizeSection() { return *stabilize_; }
  Gtk::Button& resetAllButton() { return *resetAll_; }
  Gtk::Button& applyAllButton() { return *applyAll_; }

 private:
  void build();
  void change(const std::string& suffix, const std::function<void(SegmentSettings&)>& edit);

  LibraryPanel& panel_;
  // These are managed widgets, owned by the containers they are packed in.
  Gtk::Box* column_;
  InspectorHint* notice_;
  Gtk::Box* content_;
  InspectorHeader* header_;
  std::array<LabeledSlider*, 6> color_{};
  LabeledSlider* denoise_;
  InspectorHint* denoiseHint_;
  LabeledSlider* sharpen_;
  InspectorActionRow* levels_;
  InspectorSection* stabilize_;
  LinearProgress* progress_;
  SegmentedChoice<double>* strength_;
  Gtk::Button* resetAll_;
  Gtk::Button* applyAll_;
  // Empty while the panel has no clip to adjust; the callbacks then do nothing.
  std::optional<std::string> target_;
  std::string owner_;
};

}  // namespace tandrel
