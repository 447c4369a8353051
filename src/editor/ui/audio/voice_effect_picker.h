#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "audio/voice_effect.h"

namespace Gtk {
class Label;
}

namespace tandrel {

class FrameTween;
class LabeledSlider;

// One preset of the voice picker: its icon over its name (centred, at most
// two lines); the chosen one is tinted in the accent colour, easing over
// 200 ms.
class VoicePresetTile : public Gtk::Button {
 public:
  VoicePresetTile(VoicePreset preset, const std::string& name);
  ~VoicePresetTile() override;

  VoicePreset preset() const { return preset_; }
  void setChosen(bool chosen);
  bool chosen() const { return chosen_; }
  // The highlight's share now (0..1), following chosen over 200 ms.
  double highlight() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  VoicePreset preset_;
  bool chosen_ = false;
  std::unique_ptr<FrameTween> tween_;
};

// The voice changer of a segment, overlay video or audio clip: the eight
// presets as tiles, four to a row, then the intensity slider (only for
// presets that use it) and a note that the preview applies the effect (for
// every preset but the normal voice). A tile reports its preset with the
// current intensity under "preset", the slider the intensity under
// "intensity". Panels hand new values to setValue, which updates the
// controls in place. Arrow keys move between tiles; Enter or Space picks.
class VoiceEffectPicker : public Gtk::Box {
 public:
  using OnChanged = std::function<void(const VoiceEffect& effect, const std::string& key)>;

  VoiceEffectPicker(VoiceEffect value, OnChanged onChanged);
  ~VoiceEffectPicker() override;

  void setValue(const VoiceEffect& value);
  const VoiceEffect& value() const { return value_; }

  VoicePresetTile& tile(VoicePreset preset) { return *tiles_.at(static_cast<size_t>(preset)); }
  LabeledSlider& intensitySlider() { return *intensity_; }
  Gtk::Label& note() { return *note_; }

 private:
  void show();
  void pick(VoicePreset preset);
  bool onTileKey(size_t index, GdkEventKey* event);

  VoiceEffect value_;
  OnChanged onChanged_;
  std::array<VoicePresetTile*, 8> tiles_{};
  LabeledSlider* intensity_ = nullptr;
  Gtk::Label* note_ = nullptr;
};

}  // namespace tandrel
