#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>

#include "timeline/audio_mix_settings.h"

namespace tandrel {

class Container;
class LabeledSlider;
class ToggleRow;

// The clearer-voice control of the reel's mix: a switch for the speech
// chain (on sends the speech level 0.7, off exactly 0), the strength while
// it is on (0.05..1 in steps of 0.05, as a percentage), a line saying
// whether the RNNoise model is installed, and a button that installs one.
// It holds no mix of its own beyond the last one given: each change hands
// that mix with the speech level changed to onChanged, and setMix shows a
// new mix in place and looks for the model file again. Main thread only.
class DenoisePanel : public Gtk::Box {
 public:
  using OnChanged = std::function<void(const AudioMixSettings&)>;

  DenoisePanel(tandrel::Container& container, AudioMixSettings mix, OnChanged onChanged);

  void setMix(const AudioMixSettings& mix);

  ToggleRow& toggle() { return *toggle_; }
  LabeledSlider& strength() { return *strength_; }
  Gtk::Label& modelLine() { return modelLine_; }
  Gtk::Button& modelButton() { return modelButton_; }

 private:
  void send(double level);
  void refresh();

  tandrel::Container& container_;
  AudioMixSettings mix_;
  OnChanged onChanged_;
  ToggleRow* toggle_;
  LabeledSlider* strength_;
  Gtk::Label modelLine_;
  Gtk::Button modelButton_;
  Gtk::Box modelButtonRow_;
  Gtk::Label modelButtonLabel_;
};

}  // namespace tandrel
