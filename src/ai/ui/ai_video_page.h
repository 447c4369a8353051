#pragma once

#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <string>

#include "ai/ai_studio_models.h"
#include "core/db/row_records.h"

namespace Gtk {
class Label;
class Scale;
}  // namespace Gtk

namespace tandrel {

class AccentButton;
class ConfirmDialog;
class Container;
class MultiLineField;
template <class T>
class SegmentedChoice;

// The b-roll video tab: a prompt, the aspect ratio, the length of 4 to 8
// seconds with its estimated cost, and generate, which after the access
// check and a confirmation queues a generation job of the project; the
// project's download jobs show below.
class VideoGenerationPage : public Gtk::ScrolledWindow {
 public:
  // The view of an owner's download jobs (managed).
  using JobsView = std::function<Gtk::Widget*(const std::string& ownerKey)>;
  VideoGenerationPage(tandrel::Container& container, Project project, const JobsView& jobs);
  ~VideoGenerationPage() override;

  const VideoPageState& state() const { return state_; }
  MultiLineField& promptField() { return *prompt_; }
  SegmentedChoice<std::string>& aspectChoice() { return *aspect_; }
  Gtk::Scale& secondsSlider() { return *slider_; }
  Gtk::Label& secondsLabel() { return *secondsLabel_; }
  Gtk::Label& costLabel() { return *cost_; }
  AccentButton& generateButton() { return *generate_; }
  // The confirmation while it is open.
  ConfirmDialog* confirmation() const { return confirmation_; }

  void generate();

 private:
  void update();

  tandrel::Container& container_;
  Project project_;
  VideoPageState state_;
  MultiLineField* prompt_;
  SegmentedChoice<std::string>* aspect_;
  Gtk::Label* secondsLabel_;
  Gtk::Scale* slider_;
  Gtk::Label* cost_;
  AccentButton* generate_;
  ConfirmDialog* confirmation_ = nullptr;
};

}  // namespace tandrel
