#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/flowbox.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/ui/inspector/keyframe_painters.h"
#include "timeline/keyframe.h"

namespace tandrel {

template <class T>
class ChoiceChips;

// The 96 × 96 curve editor of one easing: dragging moves the handle nearer
// to the press (handle 1 on a tie) and reports the custom curve. Updated in
// place with setInputs(); a drag in progress survives the update.
class BezierEaseEditor : public Gtk::DrawingArea {
 public:
  static constexpr int kSize = 96;

  BezierEaseEditor();
  void setInputs(const Easing& easing, std::function<void(const Easing&)> onChanged);

  const BezierEasePainter& painter() const { return painter_; }
  std::optional<int> activeHandle() const { return activeHandle_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  BezierEasePainter painter_;
  std::function<void(const Easing&)> onChanged_;
  std::optional<int> activeHandle_;
};

// How the values of an item's keys change over time: a graph of the
// differing lanes in which a click picks a span (and seeks) and a drag moves
// a key in time, a legend, the span's curve as five preset chips with an
// apply-to-all chip and a curve editor, and a hint. Shows nothing (zero
// size) below two keys. It edits only times and easings; every edit hands
// the whole new list to onChanged, a time drag with "kf-graph-time", a curve
// drag with "kf-graph-bezier", a chip with no key. Updated in place with
// setInputs(); it keeps no copy of the keys, and a drag in progress survives
// the update its own edit causes.
class KeyframeGraph : public Gtk::Box {
 public:
  using OnChanged = std::function<void(const KeyframeList&, const std::optional<std::string>& key)>;
  struct Inputs {
    KeyframeList keyframes;  // sorted, times relative to the item's start
    int64_t itemStartMs = 0;
    int64_t durationMs = 0;
    int64_t playheadMs = 0;  // timeline time
    OnChanged onChanged;
    std::function<void(int64_t)> onSeek;
  };

  explicit KeyframeGraph(Inputs inputs);
  void setInputs(Inputs inputs);

  int currentSpan() const;
  std::optional<int> dragIndex() const { return dragIndex_; }
  Gtk::DrawingArea& graphArea() { return area_; }
  BezierEaseEditor& easeEditor() { return bezier_; }
  const KeyframeGraphPainter& painter() const { return painter_; }
  // Labels of the legend entries, in order.
  std::vector<std::string> legendLabels() const;
  ChoiceChips<EasePreset>& presetChips() { return *chips_; }

 private:
  bool onPress(GdkEventButton* event);
  bool onMotion(GdkEventMotion* event);
  bool onRelease(GdkEventButton* event);
  void refresh();
  void rebuildLegend(const std::vector<int>& lanes);
  void edit(const KeyframeList& keys, const std::optional<std::string>& key);
  Easing currentEasing() const;
  double areaWidth() const;

  Inputs inputs_;
  std::optional<int> chosenSpan_;
  std::optional<int> dragIndex_;
  std::optional<double> pressX_;
  bool dragging_ = false;
  KeyframeGraphPainter painter_;
  // The graph without its playhead, kept while only the playhead moves.
  struct BodyCache {
    Cairo::RefPtr<Cairo::Surface> surface;
    KeyframeGraphPainter painter;
    int width = 0;
    int height = 0;
  };
  std::optional<BodyCache> bodyCache_;
  bool drawGraph(const Cairo::RefPtr<Cairo::Context>& cr);
  std::vector<int> legendLanes_;
  Gtk::Box content_;
  Gtk::DrawingArea area_;
  Gtk::FlowBox legend_;
  ChoiceChips<EasePreset>* chips_;
  BezierEaseEditor bezier_;
};

}  // namespace tandrel
