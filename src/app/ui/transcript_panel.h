#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>

#include "app/ui/transcript_editor.h"
#include "core/db/row_records.h"
#include "core/listener_list.h"

namespace tandrel {

class Container;
class PreviewPlayer;
class TranscribePrompt;

// An asset's transcription jobs above its stored transcript: the editor
// while a transcript is stored, the transcription prompt otherwise. Follows
// the stored transcript. Main thread only.
class TranscriptPanel : public Gtk::Box {
 public:
  TranscriptPanel(tandrel::Container& container, MediaAsset asset,
                  std::shared_ptr<PreviewPlayer> player, AddTranscriptRange onAddRange = {});

  // The asset's record changed (its subtitle path, its title).
  void setAsset(MediaAsset asset);
  // Moves the keyboard focus to the editor's search field, when it is shown.
  void focusSearch();

  TranscriptEditor* editor() { return editor_; }
  TranscribePrompt* prompt() { return prompt_; }

 private:
  void show(const std::optional<Transcript>& transcript);

  tandrel::Container& container_;
  MediaAsset asset_;
  std::shared_ptr<PreviewPlayer> player_;
  AddTranscriptRange onAddRange_;
  Gtk::Box* content_ = nullptr;
  TranscriptEditor* editor_ = nullptr;
  TranscribePrompt* prompt_ = nullptr;
  Subscription transcript_;
};

}  // namespace tandrel
