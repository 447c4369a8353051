/*
 * Keeps one content area in step with the stored transcript: each delivery from the provider goes
 * to show(), which updates the present view or swaps editor and prompt. Once show() has run,
 * exactly one of editor_ and prompt_ is set, and the other methods rely on that to reach the live
 * view.
 */
#include "app/ui/transcript_panel.h"

#include <gtkmm.h>

#include <set>

#include "app/ui/job_views.h"
#include "core/container.h"
#include "core/job.h"
#include "transcribe/transcript.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/ui/transcribe_prompt.h"

namespace tandrel {

TranscriptPanel::TranscriptPanel(tandrel::Container& container, MediaAsset asset,
                                 std::shared_ptr<PreviewPlayer> player,
                                 AddTranscriptRange onAddRange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      container_(container),
      asset_(std::move(asset)),
      player_(std::move(player)),
      onAddRange_(std::move(onAddRange)) {
  set_name("transcript-panel");
  pack_start(*Gtk::make_managed<JobStrip>(container_, asset_.id, std::set{JobKind::transcribe}),
             Gtk::PACK_SHRINK);
  content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
  // Listening starts after content_ is packed, because show() fills it. The subscription is the
  // last member declared, so it is destroyed before the fields the callback uses.
  transcript_ = container_.read(transcriptProvider(asset_.id))
                    ->listen([this](const Result<std::optional<Transcript>>& stored) {
                      // An unreadable transcript shows as none: a new one can be made.
                      show(stored.ok() ? stored.value() : std::nullopt);
                    });
}

void TranscriptPanel::setAsset(MediaAsset asset) {
  // Kept as well as passed on, since show() builds later views from asset_.
  asset_ = std::move(asset);
  if (prompt_) prompt_->setAsset(asset_);
  if (editor_) editor_->setAsset(asset_);
}

void TranscriptPanel::focusSearch() {
  if (editor_) editor_->focusSearch();
}

void TranscriptPanel::show(const std::optional<Transcript>& transcript) {
  if (transcript && editor_) {
    editor_->setTranscript(*transcript);
    return;
  }
  // A repeated empty result leaves the prompt, and whatever state it holds, in place.
  if (!transcript && prompt_) return;
  // The children are managed, so removing them from the box destroys them. Both pointers are
  // cleared straight after, before either can be used again.
  for (Gtk::Widget* child : content_->get_children()) content_->remove(*child);
  editor_ = nullptr;
  prompt_ = nullptr;
  if (transcript) {
    editor_ =
        Gtk::make_managed<TranscriptEditor>(container_, asset_, *transcript, player_, onAddRange_);
    content_->pack_start(*editor_, Gtk::PACK_EXPAND_WIDGET);
  } else {
    prompt_ = Gtk::make_managed<TranscribePrompt>(container_, asset_);
    content_->pack_start(*prompt_, Gtk::PACK_EXPAND_WIDGET);
  }
  content_->show_all();
}

}  // namespace tandrel
