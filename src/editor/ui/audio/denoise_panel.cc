/*
 * Shows the speech level of a mix as a switch and a slider, and the state of the model file as a
 * line and a button. A user's change goes through send to the owner as a modified copy of the mix;
 * the controls catch up when the owner answers with setMix. refresh redraws everything from mix_
 * and the file system, and also runs after a model was installed.
 */
#include "editor/ui/audio/denoise_panel.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "audio/mix_filters.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/shown_in_place.h"
#include "controls/ui/toggle_row.h"
#include "core/app_paths.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/main_loop.h"
#include "editor/clip_inspector_model.h"
#include "editor/ui/audio/denoise_model_import.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

constexpr double kSpeechLevelOn = 0.7;
// Stays above zero because a level of 0 means off: the slider at its lowest position must not
// switch the chain off.
constexpr double kSpeechLevelMin = 0.05;

}  // namespace

DenoisePanel::DenoisePanel(tandrel::Container& container, AudioMixSettings mix, OnChanged onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      container_(container),
      mix_(mix),
      onChanged_(std::move(onChanged)),
      modelButtonRow_(Gtk::ORIENTATION_HORIZONTAL, 6) {
  set_name("denoise-panel");
  const auto& texts = currentTexts();
  toggle_ = Gtk::make_managed<ToggleRow>(
      texts.cleanVoice(), texts.cleanVoiceHint(), mix_.speechEnhance > 0,
      [this](bool on) { runGuarded([&] { send(on ? kSpeechLevelOn : 0.0); }); },
      "record_voice_over");
  toggle_->set_name("denoise-switch");
  pack_start(*toggle_, Gtk::PACK_SHRINK);

  NumberFieldConfig strength;
  // A mix that is off has level 0, below the slider's range, so it is raised to 0.05.
  strength.value = std::max(mix_.speechEnhance, kSpeechLevelMin);
  strength.min = kSpeechLevelMin;
  strength.max = 1.0;
  // The range of 0.95 split into 19 parts gives steps of 0.05.
  strength.divisions = 19;
  strength.format = formatPercentValue;
  strength.onChanged = [this](double v) {
    runGuarded([&] { send(std::clamp(v, kSpeechLevelMin, 1.0)); });
  };
  strength_ = Gtk::make_managed<LabeledSlider>(texts.strength(), std::move(strength));
  strength_->set_name("denoise-strength");
  pack_start(*keptForState(strength_), Gtk::PACK_SHRINK);

  modelLine_.set_name("denoise-model-line");
  modelLine_.set_line_wrap(true);
  modelLine_.set_xalign(0);
  modelLine_.get_style_context()->add_class("dim-label");
  pack_start(modelLine_, Gtk::PACK_SHRINK);

  modelButton_.set_name("denoise-model-button");
  modelButton_.set_relief(Gtk::RELIEF_NONE);
  modelButton_.set_halign(Gtk::ALIGN_START);
  modelButtonRow_.pack_start(*Gtk::make_managed<MaterialIcon>("download", 16), Gtk::PACK_SHRINK);
  modelButtonRow_.pack_start(modelButtonLabel_, Gtk::PACK_SHRINK);
  modelButton_.add(modelButtonRow_);
  modelButton_.signal_clicked().connect([this] {
    // The inner callback holds a bare this; that works because importDenoiseModel calls it only
    // while this widget is still mounted.
    runGuarded([&] { importDenoiseModel(*this, container_, [this] { refresh(); }); });
  });
  pack_start(modelButton_, Gtk::PACK_SHRINK);
  refresh();
}

void DenoisePanel::setMix(const AudioMixSettings& mix) {
  mix_ = mix;
  refresh();
}

// Leaves mix_ as it was. The new level counts here once setMix brings it back.
void DenoisePanel::send(double level) {
  AudioMixSettings next = mix_;
  next.speechEnhance = level;
  if (onChanged_) onChanged_(next);
}

void DenoisePanel::refresh() {
  const auto& texts = currentTexts();
  const bool on = mix_.speechEnhance > 0;
  toggle_->setValue(on);
  // While off, the hidden slider keeps its last position instead of being handed a 0 outside its
  // range.
  if (on) strength_->setValue(mix_.speechEnhance);
  showInPlace(strength_, on);
  // With the error code overload, a missing or unreadable file gives false instead of an
  // exception, and the panel then offers to add a model.
  std::error_code error;
  const bool model =
      std::filesystem::is_regular_file(denoiseModelFile(container_.read(appPathsProvider)), error);
  const std::string& line = model ? texts.denoiseUsesModelHint() : texts.denoiseWithoutModelHint();
  if (modelLine_.get_text() != line) modelLine_.set_text(line);
  const std::string& label = model ? texts.denoiseChangeModel() : texts.denoiseAddModel();
  if (modelButtonLabel_.get_text() != label) modelButtonLabel_.set_text(label);
}

}  // namespace tandrel
