#pragma once

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class Container;
class LinearProgress;
class SegmentationService;
class TimelineController;
class ToggleRow;

// The background removal of one overlay video: a switch that makes the
// clip's matte (a queued job of the project, through the segmentation
// service) and sets it on the clip, or removes it; a bar while a matte is
// being made; the reason when no matte can be made; and, when the clip no
// longer lies inside its matte, a note with a button to make it again.
// Follows the controller in place; shows nothing while the composition has
// no overlay video with the id. A matte that arrives after the section is
// gone stays in the cache only. The controller outlives the section. Main
// thread only.
class BackgroundRemovalSection : public Gtk::Box {
 public:
  BackgroundRemovalSection(tandrel::Container& container, TimelineController& controller,
                           std::string clipId);
  ~BackgroundRemovalSection() override;
  BackgroundRemovalSection(const BackgroundRemovalSection&) = delete;
  BackgroundRemovalSection& operator=(const BackgroundRemovalSection&) = delete;

  // Makes the clip's matte (or finds it in the cache) and sets it on the
  // clip as one undo step; errors show in the message bar. Nothing while one
  // runs, or without the clip.
  void generate();
  void refresh();

  // The progress of the running generation, 0..1.
  std::optional<double> progress() const { return progress_; }
  ToggleRow& row() { return *row_; }
  LinearProgress& bar() { return *bar_; }
  Gtk::Label& reason() { return *reason_; }
  Gtk::Label& outdated() { return *outdated_; }
  Gtk::Button& processAgain() { return *again_; }

 private:
  void onToggle(bool on);
  void setProgress(std::optional<double> progress);

  tandrel::Container& container_;
  TimelineController& controller_;
  std::string clipId_;
  std::optional<double> progress_;
  // The service the reason was last asked of, and its answer.
  std::shared_ptr<const SegmentationService> reasonOf_;
  std::optional<std::string> reasonText_;
  std::uint64_t listener_ = 0;
  ToggleRow* row_ = nullptr;
  LinearProgress* bar_ = nullptr;
  Gtk::Label* reason_ = nullptr;
  Gtk::Label* outdated_ = nullptr;
  Gtk::Button* again_ = nullptr;
  std::shared_ptr<BackgroundRemovalSection*> self_;
};

}  // namespace tandrel
