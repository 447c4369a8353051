#pragma once

#include <gtkmm/scrolledwindow.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "color/color_adjustments.h"
#include "color/color_enums.h"
#include "editor/ui/color/photo_match_panel.h"

namespace Gtk {
class Box;
class Button;
}  // namespace Gtk

namespace tandrel {

class ColorWheelControl;
class CurveEditor;
class LabeledSlider;
class ScopeView;
class TimelineController;
template <class T>
class ChoiceChips;
template <class T>
class SegmentedChoice;

// The curve editor's colour of a channel (ARGB).
std::uint32_t curveChannelColor(CurveChannel channel);

// Stores the reel's legacy colour settings in one commit under "grade-" +
// key (consecutive commits with one key are one undo step).
void commitLegacyAdjustments(TimelineController& controller, ColorAdjustments adjustments,
                             const std::string& key);

// The editor's grading tab for the reel's legacy colour settings: photo
// match, reset, scopes, a tone curve per channel, lift / gamma / gain wheels
// and HSL per hue range. Once the reel has a timeline grade graph only the
// header (with the button opening the colour page) shows. Rows are updated
// in place on each commit and rebuilt only when the graph appears or goes.
class GradeWheelsPanel : public Gtk::ScrolledWindow {
 public:
  GradeWheelsPanel(std::shared_ptr<TimelineController> controller, int64_t playheadMs,
                   std::function<void()> openColour, PhotoMatchServices services);
  ~GradeWheelsPanel() override;

  void setPlayhead(int64_t playheadMs);
  int64_t playheadMs() const { return playheadMs_; }

  CurveChannel channel() const { return channel_; }
  HueRange hueRange() const { return range_; }
  // None while only the header shows.
  Gtk::Button* resetButton() const { return reset_; }
  Gtk::Button& openColourButton() const { return *open_; }
  CurveEditor* curveEditor() const { return curve_; }
  SegmentedChoice<CurveChannel>* channelChoice() const { return channels_; }
  ChoiceChips<HueRange>* hueChips() const { return chips_; }
  ColorWheelControl* wheel(int i) const { return wheels_[i]; }
  // Hue, saturation, lightness.
  LabeledSlider* hslSlider(int i) const { return hsl_[i]; }
  ScopeView* scopeView() const { return scope_; }

 private:
  void build();
  void refresh();
  void store(ColorAdjustments adjustments, const std::string& key);
  ColorAdjustments current() const;
  HslShift shiftOf(const ColorAdjustments& adjustments) const;
  void setHsl(int component, double value);

  std::weak_ptr<TimelineController> controller_;
  int64_t playheadMs_;
  std::function<void()> openColour_;
  PhotoMatchServices services_;
  uint64_t listener_ = 0;
  CurveChannel channel_ = CurveChannel::master;
  HueRange range_ = HueRange::red;
  bool builtWithGraph_ = false;

  Gtk::Box* column_ = nullptr;
  Gtk::Button* open_ = nullptr;
  Gtk::Button* reset_ = nullptr;
  ScopeView* scope_ = nullptr;
  SegmentedChoice<CurveChannel>* channels_ = nullptr;
  CurveEditor* curve_ = nullptr;
  std::array<ColorWheelControl*, 3> wheels_{};
  ChoiceChips<HueRange>* chips_ = nullptr;
  std::array<LabeledSlider*, 3> hsl_{};
};

}  // namespace tandrel
