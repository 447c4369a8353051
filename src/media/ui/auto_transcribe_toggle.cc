/*
 * Shows and changes the auto_transcribe setting with a switch, next to a status that tells whether
 * a speech model is installed. The stored setting leads: a toggle by the user goes through flip(),
 * which puts the switch back and writes the opposite value, and the notifier's listener then calls
 * refresh() to move the switch. value_ holds the last reported setting, and updating_ marks
 * changes the code itself makes to the switch, so that they are not taken for the user's.
 */
#include "media/ui/auto_transcribe_toggle.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/app_settings.h"
#include "core/main_loop.h"
#include "core/settings_notifier.h"
#include "transcribe/whisper_model_facts.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {
namespace {

constexpr Rgba kNotInstalledColor = rgbHex(0xFFA726);

}  // namespace

AutoTranscribeStatus autoTranscribeStatus(const AppLocalizations& texts,
                                          const WhisperModelStore& models,
                                          const AppSettings& settings) {
  const WhisperModel model = models.pickInstalled(settings.whisperModel);
  if (models.stateOf(model) == ModelState::installed) {
    // The pick can differ from the preferred model, so the label is that of the model in use.
    return {true, texts.autoTranscribeWithModel(std::string(whisperModelFacts(model).label))};
  }
  return {false, texts.noTranscriptionModelInstalled()};
}

AutoTranscribeToggle::AutoTranscribeToggle(bool compact, AppLocalizations texts,
                                           const std::shared_ptr<SettingsNotifier>& settings,
                                           std::shared_ptr<const WhisperModelStore> models)
    : compact_(compact), texts_(std::move(texts)), settings_(settings), models_(std::move(models)) {
  get_style_context()->add_class(compact ? "auto-transcribe-pill" : "auto-transcribe-card");
  set_halign(compact ? Gtk::ALIGN_START : Gtk::ALIGN_FILL);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, compact ? 6 : 12));
  switch_ = Gtk::manage(new Gtk::Switch());
  switch_->set_valign(Gtk::ALIGN_CENTER);
  auto* title = Gtk::manage(new Gtk::Label(texts_.autoTranscribe()));
  title->set_xalign(0);
  if (compact) {
    styleLabel(*title, {.size = 12, .weight = 600});
    row->pack_start(*switch_, Gtk::PACK_SHRINK);
    row->pack_start(*title, Gtk::PACK_SHRINK);
  } else {
    icon_ = Gtk::manage(new MaterialIcon("subtitles", 22));
    icon_->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*icon_, Gtk::PACK_SHRINK);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    column->set_valign(Gtk::ALIGN_CENTER);
    styleLabel(*title, {.size = 13, .weight = 700});
    column->pack_start(*title, Gtk::PACK_SHRINK);
    statusLabel_ = Gtk::manage(new Gtk::Label());
    statusLabel_->set_xalign(0);
    statusLabel_->set_line_wrap(true);
    // With wrapping on, the tiny natural width lets the text fill the column instead of widening
    // the card.
    statusLabel_->set_max_width_chars(1);
    column->pack_start(*statusLabel_, Gtk::PACK_SHRINK);
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(*switch_, Gtk::PACK_SHRINK);
  }
  add(*row);

  // The switch shows the stored value: a user toggle writes the setting and
  // is undone until the notifier reports the new value.
  switch_->property_active().signal_changed().connect([this] {
    // refresh() and flip() set the switch too, which raises this signal; those changes must not
    // start another flip.
    if (updating_ || switch_->get_active() == value_) return;
    runGuarded([this] { flip(); });
  });
  if (compact) {
    signal_button_release_event().connect([this](GdkEventButton* event) {
      if (event->button != 1) return false;
      runGuarded([this] { flip(); });
      return true;
    });
  }
  listener_ = settings->addListener([this](const AppSettings& state) { refresh(state); });
  // The first fill needs the switch, and in the card the icon and status label, to exist already.
  refresh(settings->state());
}

AutoTranscribeToggle::~AutoTranscribeToggle() {
  // The listener captures this and must not outlive the widget; when the notifier is gone there is
  // nothing to remove.
  if (auto settings = settings_.lock()) settings->removeListener(listener_);
}

void AutoTranscribeToggle::refresh(const AppSettings& settings) {
  value_ = settings.autoTranscribe;
  updating_ = true;
  switch_->set_active(value_);
  updating_ = false;
  status_ = models_ ? autoTranscribeStatus(texts_, *models_, settings)
                    : AutoTranscribeStatus{false, texts_.noTranscriptionModelInstalled()};
  // The pill has no icon or status label: both pointers are null here.
  if (compact_) {
    set_tooltip_text(status_.text);
    return;
  }
  statusLabel_->set_text(status_.text);
  styleLabel(*statusLabel_,
             {.size = 12, .color = status_.installed ? kBrandAccent : kNotInstalledColor});
  icon_->setColor(value_ ? kBrandAccent : kSecondaryColor);
}

void AutoTranscribeToggle::flip() {
  // With false stored, a user's switch-on gives next = true, puts the switch back to off and
  // writes "true"; refresh() then turns it on. If the notifier is gone, the switch stays at the
  // last known value.
  const bool next = !value_;
  updating_ = true;
  switch_->set_active(value_);
  updating_ = false;
  if (auto settings = settings_.lock()) {
    settings->setValue("auto_transcribe", next ? "true" : "false");
  }
}

}  // namespace tandrel
