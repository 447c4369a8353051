#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "core/job.h"
#include "core/subscription.h"
#include "fx/beauty_status.h"
#include "fx/face_track.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class Container;
class InspectorHint;
class LabeledSlider;
class LinearProgress;
class TimelineController;
struct BeautySettings;

// The beauty levels of one main-sequence segment: three sliders (smooth
// skin, brighten face, reduce shine, 0..100 in whole steps), one status row
// (the reel's face analysis under way, not analysed yet with its action, or
// no faces found) and the note that only tracked faces change. Follows the
// controller, the job queue and the reel's face ellipses in place. Moving a
// slider commits under "<segment>-bty-<slider label>", so one drag is one
// undo step; switching beautify on for a segment without ellipses queues
// the reel's analysis. Main thread only; the controller outlives it.
class BeautySection : public Gtk::Box {
 public:
  BeautySection(tandrel::Container& container, TimelineController& controller,
                std::string segmentId);
  ~BeautySection() override;
  BeautySection(const BeautySection&) = delete;
  BeautySection& operator=(const BeautySection&) = delete;

  // Shows the segment with the id from now on (text typed in a value box
  // for the previous one is committed to it first).
  void setSegment(const std::string& segmentId);
  const std::string& segmentId() const { return segmentId_; }

  // Commits the level ("s", "b" or "h") at the value rounded to a whole
  // number, and starts the analysis when that switched beautify on for a
  // segment the cache has no faces for.
  void setBeautyLevels(char level, double value);

  BeautyStatus status() const { return status_; }
  LabeledSlider& smoothSlider() { return *smooth_; }
  LabeledSlider& brightenSlider() { return *brighten_; }
  LabeledSlider& shineSlider() { return *shine_; }
  Gtk::Box& statusRow() { return *statusRow_; }
  LinearProgress& progressBar() { return *bar_; }
  Gtk::Label& statusText() { return *statusText_; }
  Gtk::Button& analyseButton() { return *analyse_; }
  InspectorHint& hint() { return *hint_; }

 private:
  BeautySettings levels() const;
  // The reel's face analysis shown in the status row, if any.
  std::optional<Job> shownJob() const;
  void watchTracks();
  void refresh();
  void showStatus();
  void enqueueAnalysis();

  tandrel::Container& container_;
  TimelineController& controller_;
  std::string segmentId_;
  uint64_t listenerId_ = 0;
  LabeledSlider* smooth_ = nullptr;
  LabeledSlider* brighten_ = nullptr;
  LabeledSlider* shine_ = nullptr;
  Gtk::Box* statusRow_ = nullptr;
  LinearProgress* bar_ = nullptr;
  Gtk::Label* statusText_ = nullptr;
  Gtk::Button* analyse_ = nullptr;
  InspectorHint* hint_ = nullptr;
  BeautyStatus status_ = BeautyStatus::none;
  // The reel's ellipses for the key in tracksKey_; none while loading.
  std::string tracksKey_;
  std::optional<FaceTracks> tracks_;
  Subscription tracksSubscription_;
  Subscription jobsSubscription_;
  // Set while a cache read started by switching beautify on runs.
  bool reading_ = false;
  std::shared_ptr<BeautySection*> self_;
};

}  // namespace tandrel
