/*
 * Shows the crop keyframes of a reframe as a summary line, a keyframe button row, a position
 * slider and two action buttons. setInputs() stores the inputs, derives state_ from them and
 * pushes both into the widgets. Edits travel the other way: a handler passes a new reframe, or
 * nullopt for removal, to onChanged together with a string key naming the action. The handlers
 * read inputs_ and state_ when they fire, so they work with the latest update.
 */
#include "editor/ui/inspector/keyframe_strip.h"

#include <cmath>

#include <fmt/format.h>

#include "controls/ui/inspector_hint.h"
#include "controls/ui/labeled_slider.h"
#include "editor/ui/inspector/keyframe_navigator.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

std::string modeLabel(ReframeMode mode) {
  const auto& texts = currentTexts();
  switch (mode) {
    case ReframeMode::autoFace:
      return texts.reframeModeAutoFace();
    case ReframeMode::autoFaceMulti:
      return texts.reframeModeAutoFaceMulti();
    default:
      return texts.reframeModeManual();
  }
}

// The value stays a fraction from 0 to 1 and only its text is a percentage, rounded to a whole
// number: 0.256 shows as 26%.
NumberFieldConfig percentConfig() {
  NumberFieldConfig config;
  config.min = 0;
  config.max = 1;
  config.format = [](double v) { return fmt::format("{}%", std::lround(v * 100)); };
  return config;
}

}  // namespace

KeyframeStrip::KeyframeStrip(Inputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      buttons_(Gtk::make_managed<KeyframeButtonRow>()),
      slider_(Gtk::make_managed<LabeledSlider>(currentTexts().cropPositionX(), percentConfig())) {
  const auto& texts = currentTexts();
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  summary_.set_xalign(0);
  summary_.set_ellipsize(Pango::ELLIPSIZE_END);
  top->pack_start(summary_, Gtk::PACK_EXPAND_WIDGET);
  top->pack_start(*buttons_, Gtk::PACK_SHRINK);
  pack_start(*top, Gtk::PACK_SHRINK);
  pack_start(*slider_, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<InspectorHint>(texts.cropDragHint()), Gtk::PACK_SHRINK);
  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  cropEditor_.set_label(texts.cropAnalyseAgain());
  remove_.set_label(texts.cropRemove());
  for (Gtk::Button* b : {&cropEditor_, &remove_}) {
    b->get_style_context()->add_class("small-button");
    actions->pack_start(*b, Gtk::PACK_SHRINK);
  }
  pack_start(*actions, Gtk::PACK_SHRINK);
  cropEditor_.signal_clicked().connect([this] {
    if (inputs_.onCropEditor) inputs_.onCropEditor();
  });
  remove_.signal_clicked().connect([this] {
    if (inputs_.onChanged) inputs_.onChanged(std::nullopt, "acr-remove");
  });
  // Also makes the arrows visible, as the button row keeps them hidden until its first update().
  setInputs(std::move(inputs));
}

void KeyframeStrip::setInputs(Inputs inputs) {
  inputs_ = std::move(inputs);
  // Has to follow the assignment above, because the state is computed from the stored inputs.
  state_ = KeyframeStripState::of(inputs_.reframe, inputs_.model, inputs_.playheadMs);
  summary_.set_text(modeLabel(inputs_.reframe.mode) + " · " +
                    currentTexts().cropKeyframeCount(int(state_.count)));
  // The arrows are always shown here, unlike in KeyframeNavigator; with no key on one side, that
  // arrow is merely disabled.
  buttons_->update(KeyframeButtonRow::Inputs{
      .previous = state_.previous,
      .next = state_.next,
      .atKey = state_.atKey,
      .toggleEnabled = state_.inRange,
      .showArrows = true,
      .onToggle =
          [this] {
            if (inputs_.onChanged) {
              inputs_.onChanged(toggleCropKeyframe(inputs_.reframe, state_), "acr-key");
            }
          },
      .onSeek = inputs_.onSeek});
  slider_->setValue(state_.x);
  if (state_.inRange) {
    slider_->setOnChanged([this](double x) {
      if (inputs_.onChanged) {
        // Writes the position at the source time held in state_, the one worked out from the
        // playhead in the last update.
        inputs_.onChanged(inputs_.reframe.setKeyframe(state_.sourceMs, x), "acr-x");
      }
    });
  } else {
    // Drops the callback of an earlier update, so that moving the slider while the playhead is out
    // of range reports no edit.
    slider_->setOnChanged(nullptr);
  }
}

}  // namespace tandrel
