#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>

namespace Gtk {
class Button;
class Spinner;
}  // namespace Gtk

namespace tandrel {

class Container;
class MaterialIcon;
class TimelineController;
template <class T>
class SegmentedChoice;

// The reel inspector's scene-cut section: a hint, the sensitivity (few,
// medium or many cuts; kept while the section lives) and the button that
// cuts the main sequence of the controller's reel wherever the picture
// changes scene, as one undo step. While it works the button shows a
// spinner and cannot be pressed. Main thread only.
class SceneCutSection : public Gtk::Box {
 public:
  SceneCutSection(tandrel::Container& container, TimelineController& controller);
  ~SceneCutSection() override;

  double threshold() const { return threshold_; }
  bool busy() const { return busy_; }
  SegmentedChoice<double>& sensitivity() { return *sensitivity_; }
  Gtk::Button& button() { return *button_; }
  Gtk::Spinner& spinner() { return *spinner_; }

  // What the button does.
  void cutAtSceneChanges();

 private:
  void setBusy(bool busy);

  tandrel::Container& container_;
  TimelineController& controller_;
  double threshold_;
  bool busy_ = false;
  std::shared_ptr<const void> life_ = std::make_shared<int>(0);
  SegmentedChoice<double>* sensitivity_ = nullptr;
  Gtk::Button* button_ = nullptr;
  MaterialIcon* icon_ = nullptr;
  Gtk::Spinner* spinner_ = nullptr;
};

}  // namespace tandrel
