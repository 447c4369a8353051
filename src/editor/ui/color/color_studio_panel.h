#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "color/grade_looks.h"
#include "core/listener_list.h"
#include "core/timer_clock.h"
#include "editor/ui/color/color_frame_services.h"
#include "timeline/color_studio_controller.h"

namespace Gtk {
class Box;
class Button;
class FlowBox;
}  // namespace Gtk

namespace tandrel {

class Container;
class LabeledSlider;
class ScopeCanvas;
class SettingsNotifier;
class StillThumbnail;
template <class T>
class SegmentedChoice;

// The scopes the studio offers, in chooser order.
enum class StudioScope { waveform, parade, vectorscope, histogram };

// The colour studio's side panel: a scope of the graded frame under the
// playhead, the looks (built-in and saved), copy / paste / apply-to-all of
// the shown grade, and graded stills to compare against. The scope is
// analysed 350 ms after the last change of the timeline or the playhead
// while the panel is shown (frames grabbed and graded on workers; only the
// newest refresh's result is applied). The studio's changes update the
// panel in place without a new analysis. Main thread only.
class ColorStudioPanel : public Gtk::ScrolledWindow {
 public:
  ColorStudioPanel(tandrel::Container& container, ColorStudioController& studio, int64_t playheadMs,
                   ColorFrameServices frames,
                   std::shared_ptr<TimerClock> clock = mainLoopTimerClock());
  ~ColorStudioPanel() override;

  void setPlayhead(int64_t playheadMs);

  // ---- scope
  void scheduleRefresh();
  void refreshScopes();
  StudioScope scope() const { return scope_; }
  void setScope(StudioScope scope);
  bool refreshPending() const { return timer_ != 0; }
  // Analyses started on a worker so far.
  int analysesStarted() const { return analysesStarted_; }
  ScopeCanvas& canvas() { return *canvas_; }
  SegmentedChoice<StudioScope>& scopeChooser() { return *chooser_; }

  // ---- looks
  std::vector<SavedLook> loadSavedLooks() const;
  void applyGraph(const GradeGraph& graph);
  // Asks for a name and stores the graph under it.
  void saveLook(const GradeGraph& graph);
  // Stores the graph under the name (trimmed; blank stores nothing).
  void storeLook(const std::string& name, const GradeGraph& graph);
  void deleteLook(const std::string& name);
  Gtk::Button& builtInChip(BuiltInLook look) { return *builtIn_[static_cast<int>(look)]; }
  // The saved looks' chips and their delete marks, in stored order.
  const std::vector<std::pair<Gtk::Button*, Gtk::Button*>>& savedChips() const {
    return savedChips_;
  }
  Gtk::Button& saveLookButton() { return *saveLook_; }

  // ---- grade and compare
  Gtk::Button& copyButton() { return *copy_; }
  Gtk::Button& pasteButton() { return *paste_; }
  Gtk::Button& applyAllButton() { return *applyAll_; }
  void grabStill();
  bool grabbing() const { return grabbing_; }
  Gtk::Button& grabButton() { return *grab_; }
  std::vector<StillThumbnail*> thumbnails() const;
  LabeledSlider& splitSlider() { return *split_; }

 protected:
  void on_map() override;

 private:
  GradeGraph shownGraph() const;
  SettingsNotifier& settings() const;
  void writeLooks(const std::vector<SavedLook>& looks);
  void rebuild();
  void showSavedLooks();
  void showStills();
  void analyse(uint64_t generation, const PlayheadFrame& frame);
  void setGrabbing(bool grabbing);

  tandrel::Container& container_;
  ColorStudioController& studio_;
  int64_t playheadMs_;
  ColorFrameServices frames_;
  std::shared_ptr<TimerClock> clock_;
  std::shared_ptr<FrameCache> cache_ = std::make_shared<FrameCache>();
  StudioScope scope_ = StudioScope::waveform;
  TimerClock::TimerId timer_ = 0;
  uint64_t generation_ = 0;
  int analysesStarted_ = 0;
  bool grabbing_ = false;
  bool shownOnce_ = false;
  Subscription studioListener_;
  uint64_t timelineListener_ = 0;
  std::shared_ptr<char> alive_ = std::make_shared<char>();

  SegmentedChoice<StudioScope>* chooser_;
  ScopeCanvas* canvas_;
  std::vector<Gtk::Button*> builtIn_;
  Gtk::FlowBox* lookChips_;
  std::vector<SavedLook> shownLooks_;
  // The looks of the latest write not yet stored, and the writes started.
  std::optional<std::vector<SavedLook>> pendingLooks_;
  uint64_t lookWrites_ = 0;
  std::vector<std::pair<Gtk::Button*, Gtk::Button*>> savedChips_;
  std::vector<Gtk::Widget*> savedChipChildren_;
  Gtk::Button* saveLook_;
  Gtk::Button* copy_;
  Gtk::Button* paste_;
  Gtk::Button* applyAll_;
  Gtk::Button* grab_;
  Gtk::FlowBox* stills_;
  Gtk::Widget* stillsHint_;
  LabeledSlider* split_;
  std::vector<StillThumbnail*> thumbnails_;
};

// A compare still as a 64 × 64 thumbnail, its picture cropped to cover,
// with a 2 px primary border inside its edge while selected. A click
// selects it or, when selected, deselects it; a secondary click removes it.
class StillThumbnail : public Gtk::EventBox {
 public:
  StillThumbnail(ColorStudioController& studio, CompareStillPtr still);

  const CompareStillPtr& still() const { return still_; }
  void setSelected(bool selected);
  bool selected() const { return selected_; }

 protected:
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  ColorStudioController& studio_;
  CompareStillPtr still_;
  bool selected_ = false;
};

}  // namespace tandrel
