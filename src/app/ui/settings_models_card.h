#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/ui/settings_card.h"
#include "controls/ui/labeled_dropdown.h"
#include "core/setting_enums.h"

namespace tandrel {

// "Offline transcripts (whisper.cpp)": a row per speech model (download or
// delete), the running downloads, the default model and language. The
// disk is looked at only when the model store or the settings change; a job
// report only sets the download buttons and the job strip.
class TranscriptionModelsCard : public SettingsCard {
 public:
  static constexpr std::array<WhisperModel, 3> kModels{WhisperModel::base, WhisperModel::small,
                                                       WhisperModel::medium};

  explicit TranscriptionModelsCard(tandrel::Container& container);

  SettingsTile& row(WhisperModel model) { return *rows_[index(model)].tile; }
  Gtk::Button& downloadButton(WhisperModel model) { return *rows_[index(model)].download; }
  Gtk::Button& deleteButton(WhisperModel model) { return *rows_[index(model)].remove; }
  LabeledDropdown<WhisperModel>& defaultModel() { return *model_; }
  LabeledDropdown<std::string>& defaultLanguage() { return *language_; }

 private:
  struct Row {
    SettingsTile* tile = nullptr;
    Gtk::Button* download = nullptr;
    Gtk::Button* remove = nullptr;
    bool installed = false;
  };
  static int index(WhisperModel model) { return static_cast<int>(model); }
  void showStore();
  void showJobs();
  void deleteModel(WhisperModel model);

  tandrel::Container& container_;
  std::array<Row, 3> rows_;
  std::array<std::string, 3> jobTitles_;
  LabeledDropdown<WhisperModel>* model_;
  LabeledDropdown<std::string>* language_;
  std::vector<Subscription> watching_;
};

}  // namespace tandrel
