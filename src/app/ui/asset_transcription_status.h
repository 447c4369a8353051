#pragma once

#include <gtkmm/box.h>

#include <functional>

#include "core/db/row_records.h"
#include "core/subscription.h"
#include "transcribe/transcription_status_model.h"

namespace Gtk {
class Button;
}

namespace tandrel {

class Container;

// One line about a source's transcript with the action that fits: progress
// of its transcription (or of the model download), "Transcribed" or "No
// audio" with the start-cutting button, or the transcribe / retry button.
// Rebuilds on every change of the job queue.
class AssetTranscriptionStatus : public Gtk::Box {
 public:
  AssetTranscriptionStatus(tandrel::Container& container, MediaAsset asset, bool hasTranscript,
                           std::function<void(const MediaAsset&)> startCutting);
  void setAsset(const MediaAsset& asset, bool hasTranscript);

  const TranscriptionStatusModel& model() const { return model_; }
  // The line's button; null when it has none.
  Gtk::Button* button() { return button_; }

 private:
  void rebuild();

  tandrel::Container& container_;
  MediaAsset asset_;
  bool hasTranscript_;
  std::function<void(const MediaAsset&)> startCutting_;
  TranscriptionStatusModel model_;
  Gtk::Button* button_ = nullptr;
  Subscription queueChanged_;
};

}  // namespace tandrel
