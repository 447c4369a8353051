#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/setting_enums.h"
#include "core/subscription.h"
#include "media/ui/setup_rows.h"

namespace tandrel {

class AccentButton;
class Container;
class Messenger;
class StorageCard;

// The set-up stage of the start-up gate: the speech models, the external
// programs and the folders, the downloads the program can fetch itself, and
// Continue once everything is ready. Follows the readiness, the settings, the
// model store and the job queue in place: a progress report only updates
// its progress row. Main thread.
class ToolSetupScreen : public Gtk::EventBox {
 public:
  ToolSetupScreen(tandrel::Container& container, Messenger& messenger, std::function<void()> onDone,
                  FolderRow::FreeSpace freeSpace = {});
  ~ToolSetupScreen() override;

  WhisperModel chosenModel() const { return chosen_; }
  ModelChoiceRow& modelRow(WhisperModel model) { return *models_[static_cast<int>(model)]; }
  ToolStatusRow& ffmpegRow() { return *ffmpeg_; }
  ToolStatusRow& whisperRow() { return *whisper_; }
  ToolStatusRow& ytDlpRow() { return *ytDlp_; }
  EncoderStatusRow& encoderRow() { return *encoder_; }
  StorageCard& storageCard() { return *storage_; }
  Gtk::Button& continueButton();
  bool downloadAllShown() const;
  bool notReadyHintShown() const { return notReady_.get_visible(); }
  void downloadAll();
  void continueSetup();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  enum class YtDlpAction { none, upToDate, update, download };
  enum class LocateAction { none, locate };

  void update();
  void choose(WhisperModel model);
  void startAutomaticDownloads();
  bool chosenMustBeFetched();
  bool ytDlpMustBeFetched();
  void setLocate(ToolStatusRow& row, LocateAction& current, bool missing, int tool);

  tandrel::Container& container_;
  Messenger& messenger_;
  std::function<void()> onDone_;
  WhisperModel chosen_;
  bool firstFrameSeen_ = false;
  std::array<ModelChoiceRow*, 3> models_{};
  ToolStatusRow* ffmpeg_;
  EncoderStatusRow* encoder_;
  ToolStatusRow* whisper_;
  ToolStatusRow* ytDlp_;
  StorageCard* storage_;
  Gtk::Label notReady_;
  AccentButton* downloadAll_;
  AccentButton* continue_;
  YtDlpAction ytDlpAction_ = YtDlpAction::none;
  LocateAction ffmpegAction_ = LocateAction::none;
  LocateAction whisperAction_ = LocateAction::none;
  // The download jobs active at the last update: one that ends changes the
  // free space of the folders.
  std::set<std::string> activeDownloads_;
  std::vector<Subscription> watching_;
  int jobListener_ = 0;
};

}  // namespace tandrel
