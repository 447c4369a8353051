#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

#include "core/db/row_records.h"
#include "core/listener_list.h"
#include "core/setting_enums.h"

namespace Gtk {
class Button;
}

namespace tandrel {

class Container;

// Shown while an asset has no transcript: use the source's own subtitles,
// import a subtitle file, or transcribe offline with a model and language
// chosen here (for this start only; the settings stay). Rebuilds when the
// model store or the job queue changes. Main thread only.
class TranscribePrompt : public Gtk::Box {
 public:
  TranscribePrompt(tandrel::Container& container, MediaAsset asset);
  void setAsset(MediaAsset asset);

  WhisperModel chosenModel() const;
  std::string chosenLanguage() const;
  void chooseModel(WhisperModel model);
  void chooseLanguage(std::string language);
  // The offline start button as it is now.
  Gtk::Button& startButton() { return *start_; }

 private:
  void scheduleRebuild();
  void rebuild();
  void start();
  void importOwnSubtitles();
  void importPickedFile();

  tandrel::Container& container_;
  MediaAsset asset_;
  std::optional<WhisperModel> model_;
  std::optional<std::string> language_;
  Gtk::Button* start_ = nullptr;
  bool rebuildPending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  Subscription storeChanged_;
  Subscription queueChanged_;
};

}  // namespace tandrel
