#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/ui/shared_dialog.h"
#include "controls/ui/weak_widget.h"
#include "core/reel_summary.h"
#include "core/subscription.h"
#include "render/export_service.h"
#include "timeline/reel.h"

namespace Gtk {
class CheckButton;
class ComboBoxText;
class Entry;
class Label;
class Widget;
}  // namespace Gtk

namespace tandrel {

class AppLocalizations;

class Container;

// The choice of a new export preset's resolution, frame rate, quality and
// codec. Save answers a new preset with a fresh "custom_" id; cancel and
// dismissal answer nothing.
class PresetEditorDialog : public SharedDialog {
 public:
  PresetEditorDialog(Gtk::Widget& context, std::string name,
                     std::function<void(std::optional<ExportPreset>)> onResult);
  ~PresetEditorDialog() override;

  // Selects an entry as the user would.
  void chooseResolution(OutputResolution resolution);
  void chooseFps(int fps);
  void chooseQuality(RenderQuality quality);
  void chooseCodec(VideoCodec codec);
  // The preset save would answer now (with a fresh id).
  ExportPreset preset() const;

 protected:
  void answered(bool confirmed) override;

 private:
  std::string name_;
  std::function<void(std::optional<ExportPreset>)> onResult_;
  Gtk::ComboBoxText* resolution_;
  Gtk::ComboBoxText* fps_;
  Gtk::ComboBoxText* quality_;
  Gtk::ComboBoxText* codec_;
};

// Where the reels go: preset, file name pattern, folder and Drive, side
// files. Export stores the pattern, builds the request and queues one export
// per reel without waiting for them.
class ExportDialog : public SharedDialog {
 public:
  ExportDialog(Gtk::Widget& context, tandrel::Container& container, std::vector<Reel> reels);
  ~ExportDialog() override;

  // The controls as the user sets them.
  void setSaveLocally(bool on);
  void setUploadToDrive(bool on);
  void setDeleteAfterUpload(bool on);
  void setPattern(const std::string& pattern);
  void selectPreset(const std::string& id);
  // Starts the preset editor flow: name prompt, then the editor.
  void addPreset();

  // What the dialog shows and would send.
  bool exportEnabled() const;
  bool driveRowEnabled() const;
  std::string driveSubtitle() const;
  bool deleteRowVisible() const;
  bool folderBoxVisible() const;
  std::vector<std::string> presetEntries() const;
  std::string selectedPresetId() const;
  ExportRequest request() const;

 protected:
  void answered(bool confirmed) override;

 private:
  void fillPresets();
  void refresh();
  void showDriveRow(const AppLocalizations& texts);
  void chooseFolder();
  void resetFolder();
  void appendPreset(const ExportPreset& preset);

  tandrel::Container& container_;
  // Where the queued message shows once the dialog has closed.
  WeakWidget context_;
  std::vector<Reel> reels_;
  std::vector<ExportPreset> presets_;
  ExportPreset selected_;
  std::optional<std::string> folder_;
  Subscription driveWatch_;
  Gtk::ComboBoxText* preset_;
  Gtk::Entry* pattern_;
  Gtk::CheckButton* saveLocally_;
  Gtk::Widget* folderBox_;
  Gtk::Label* folderPath_;
  Gtk::Widget* folderActions_;
  Gtk::CheckButton* upload_;
  Gtk::Label* uploadSubtitle_;
  Gtk::CheckButton* deleteAfter_;
  Gtk::CheckButton* cover_;
  Gtk::CheckButton* subtitles_;
  Gtk::CheckButton* postText_;
};

// Opens the export dialog for the reels over the context's window. Main
// thread.
void showExportDialog(Gtk::Widget& context, tandrel::Container& container, std::vector<Reel> reels);

// Loads the listed reels (skipping those that are gone), keeps those with at
// least one segment and, while the context is still shown, opens the export
// dialog with them.
void exportProjectReels(Gtk::Widget& context, Container& container,
                        const std::vector<ReelSummary>& reels);

}  // namespace tandrel
