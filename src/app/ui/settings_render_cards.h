#pragma once

#include <gtkmm/flowbox.h>
#include <gtkmm/spinner.h>

#include <string>
#include <vector>

#include "app/ui/settings_card.h"
#include "controls/ui/labeled_dropdown.h"
#include "core/setting_enums.h"

// The cards of the settings section "Render & storage": what FFmpeg can do
// with the encoder and quality, the system load, and the folders. Each keeps
// no state of its own and follows the settings in place.

namespace tandrel {

class ToggleRow;
template <class T>
class SegmentedChoice;

// "FFmpeg & render": the probe's answer (progress, error or version, chips
// and the two fields) with a button that runs the probe again.
class FfmpegCard : public SettingsCard {
 public:
  explicit FfmpegCard(tandrel::Container& container);

  Gtk::Button& detectAgainButton() { return *detectAgain_; }
  bool probing() const { return spinner_.get_visible(); }
  // The error shown, or empty.
  std::string errorText() const;
  bool fieldsShown() const { return fields_.get_visible(); }
  std::string versionText() const { return version_.get_text(); }
  std::vector<std::string> chipTexts() const;
  // The entries: "" (automatic) or an encoder's key.
  LabeledDropdown<std::string>& encoderField() { return *encoder_; }
  LabeledDropdown<RenderQuality>& qualityField() { return *quality_; }

 private:
  FfmpegCard(tandrel::Container& container, Gtk::Button* detectAgain);
  void showProbe();
  void showEncoder();

  tandrel::Container& container_;
  Gtk::Button* detectAgain_;
  Gtk::Spinner spinner_;
  Gtk::Label error_;
  Gtk::Box fields_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label version_;
  Gtk::FlowBox chips_;
  LabeledDropdown<std::string>* encoder_;
  LabeledDropdown<std::string>::Options shownEncoders_;
  LabeledDropdown<RenderQuality>* quality_;
  Subscription probeWatch_;
};

// "System load": render priority, eco mode, pausing on battery.
class SystemLoadCard : public SettingsCard {
 public:
  explicit SystemLoadCard(tandrel::Container& container);

  SegmentedChoice<ProcessPriority>& priority() { return *priority_; }
  ToggleRow& eco() { return *eco_; }
  ToggleRow& battery() { return *battery_; }

 private:
  SegmentedChoice<ProcessPriority>* priority_;
  ToggleRow* eco_;
  ToggleRow* battery_;
};

// "Work folder": the work folder and the export folder, each with its
// change action.
class FoldersCard : public SettingsCard {
 public:
  explicit FoldersCard(tandrel::Container& container);

  SettingsTile& workTile() { return *work_; }
  SettingsTile& exportTile() { return *export_; }
  Gtk::Button& openWork() { return *openWork_; }
  Gtk::Button& changeWork() { return *changeWork_; }
  Gtk::Button& useProjectFolder() { return *useProject_; }
  Gtk::Button& changeExport() { return *changeExport_; }

 private:
  SettingsTile* work_;
  SettingsTile* export_;
  Gtk::Button* openWork_;
  Gtk::Button* changeWork_;
  Gtk::Button* useProject_;
  Gtk::Button* changeExport_;
};

}  // namespace tandrel
