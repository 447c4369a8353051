/*
 * Shows a tinted row for a source without a transcript and acts on its one button. The constructor
 * creates the widgets once, and update refills them from the error, the subtitle file, the
 * settings and the model store, again after each change the latter two report. press looks up the
 * subtitle file and the model afresh instead of relying on what update last saw. The error is
 * fixed at construction and selects the accent colour in both update and on_draw.
 */
#include "transcribe/ui/transcription_notice.h"

#include <gtkmm.h>

#include <filesystem>

#include "controls/brand_colors.h"
#include "controls/guarded_action.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "core/container.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "transcribe/transcript.h"
#include "transcribe/transcription_actions.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/transcription_service.h"
#include "transcribe/whisper_model_facts.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {

namespace {

constexpr Rgba kNoticeAmber = rgbHex(0xFF9F0A);

}  // namespace

TranscriptionNotice::TranscriptionNotice(tandrel::Container& container, MediaAsset asset,
                                         std::optional<std::string> error)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      container_(container),
      asset_(std::move(asset)),
      error_(std::move(error)) {
  set_name("transcription-notice");
  set_app_paintable(true);
  set_margin_start(0);
  // The icon has a box of its own so that update can swap it without disturbing the order of the
  // row.
  iconSlot_ = Gtk::make_managed<Gtk::Box>();
  iconSlot_->set_margin_start(12);
  iconSlot_->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*iconSlot_, Gtk::PACK_SHRINK);
  text_ = Gtk::make_managed<Gtk::Label>();
  text_->set_xalign(0);
  text_->set_line_wrap(true);
  text_->set_margin_top(8);
  text_->set_margin_bottom(8);
  pack_start(*text_, Gtk::PACK_EXPAND_WIDGET);
  button_ = Gtk::make_managed<Gtk::Button>();
  button_->set_name("transcription-notice-button");
  button_->set_valign(Gtk::ALIGN_CENTER);
  button_->set_margin_top(8);
  button_->set_margin_bottom(8);
  button_->set_margin_end(8);
  button_->signal_clicked().connect([this] { press(); });
  pack_start(*button_, Gtk::PACK_SHRINK);
  // The subscriptions come after the widgets, because update dereferences the label, the button
  // and the icon box.
  settingsChanged_ = container_.listen(settingsProvider, [this] { update(); });
  storeChanged_ = container_.listen(whisperModelStoreProvider, [this] { update(); });
  update();
}

// Asks the disk at each call, and a file system error counts as no subtitle instead of throwing.
bool TranscriptionNotice::hasSubtitle() const {
  std::error_code error;
  return asset_.subtitlePath && !asset_.subtitlePath->empty() &&
         std::filesystem::exists(*asset_.subtitlePath, error);
}

void TranscriptionNotice::update() {
  const auto texts = AppLocalizations::of(*this);
  const bool subtitle = hasSubtitle();
  // The model may differ from the preferred one and need not be installed, so its state is checked
  // separately and the texts name the model actually picked.
  const WhisperModel model = container_.read(whisperModelStoreProvider)
                                 ->pickInstalled(container_.read(settingsProvider).whisperModel);
  const bool installed =
      container_.read(whisperModelStoreProvider)->stateOf(model) == ModelState::installed;
  const std::string label(whisperModelFacts(model).label);
  // The error hides the other messages. After it the order matches press: own subtitles come
  // first, then the installed model.
  if (error_) {
    text_->set_text(texts.sourceTranscriptionFailed(*error_));
  } else if (subtitle) {
    text_->set_text(texts.sourceSubtitlesUsable());
  } else if (installed) {
    text_->set_text(texts.sourceTranscribeOffline(label));
  } else {
    text_->set_text(texts.sourceModelNotInstalled(label));
  }
  const Rgba accent = error_ ? kErrorColor : kNoticeAmber;
  // The previous icon is removed first, or each update would add one more.
  for (Gtk::Widget* child : iconSlot_->get_children()) iconSlot_->remove(*child);
  auto* icon =
      Gtk::make_managed<MaterialIcon>(error_ ? "error_outline" : "info_outline", 18, accent);
  iconSlot_->pack_start(*icon, Gtk::PACK_SHRINK);
  iconSlot_->show_all();
  button_->set_label(error_ ? texts.retryTranscription() : texts.sourceTranscribeNow());
  // A subtitle file is enough to enable the button even without a model, since press then imports
  // it and transcribes nothing.
  button_->set_sensitive(subtitle || installed);
  queue_draw();
}

// Own subtitles are preferred even when the row shows an error and the button offers a retry.
// Otherwise transcription starts with the language from the settings and the model the store
// picks.
void TranscriptionNotice::press() {
  auto service = container_.read(transcriptionServiceProvider);
  if (hasSubtitle()) {
    runWithErrorSnackBar(*this, importOwnSubtitlesAction(std::move(service), asset_));
    return;
  }
  const auto& settings = container_.read(settingsProvider);
  const WhisperModel model =
      container_.read(whisperModelStoreProvider)->pickInstalled(settings.whisperModel);
  runWithErrorSnackBar(
      *this, startTranscriptionAction(std::move(service), asset_, settings.whisperLanguage, model));
}

bool TranscriptionNotice::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const Rgba accent = error_ ? kErrorColor : kNoticeAmber;
  roundedRectPath(cr, 0, 0, get_allocated_width(), get_allocated_height(), 8);
  cr->set_source_rgba(accent.r, accent.g, accent.b, 0.12);
  cr->fill();
  // The children are drawn after the tint; the reverse order would lay the colour over the text
  // and the button.
  return Gtk::Box::on_draw(cr);
}

}  // namespace tandrel
