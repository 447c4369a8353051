/*
 * Turns an asset, its jobs and the model's install state into one row with an icon, a text, an
 * optional button and a progress bar. Construction, setAsset() and job queue changes lead to
 * rebuild(), which gathers the input, lets transcriptionStatusOf() decide state and wording, and
 * replaces the widgets only when the result differs. The last result stays in model_, for that
 * comparison and for choosing icon, colour and action.
 */
#include "app/ui/asset_transcription_status.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "app/ui/transcription_ui_context.h"
#include "controls/brand_colors.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/material_icon.h"
#include "core/container.h"
#include "core/job_queue.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "media/transcription_triggers.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"

namespace tandrel {

namespace {

constexpr Rgba kGreen = rgbHex(0x34C759);
constexpr Rgba kOrange = rgbHex(0xFF9F0A);
// Passed to jobsOf() in the place of an asset id, to find the jobs of model downloads.
constexpr const char* kModelDownloadsOwner = "whisper-models";

}  // namespace

AssetTranscriptionStatus::AssetTranscriptionStatus(
    tandrel::Container& container, MediaAsset asset, bool hasTranscript,
    std::function<void(const MediaAsset&)> startCutting)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      container_(container),
      asset_(std::move(asset)),
      hasTranscript_(hasTranscript),
      startCutting_(std::move(startCutting)) {
  get_style_context()->add_class("asset-transcription-status");
  queueChanged_ = container_.listen(jobQueueProvider, [this] { rebuild(); });
  rebuild();
}

// Both fields are stored before rebuild(), which reads them from the object and takes no
// arguments.
void AssetTranscriptionStatus::setAsset(const MediaAsset& asset, bool hasTranscript) {
  if (asset == asset_ && hasTranscript == hasTranscript_) return;
  asset_ = asset;
  hasTranscript_ = hasTranscript;
  rebuild();
}

void AssetTranscriptionStatus::rebuild() {
  const auto texts = AppLocalizations::of(*this);
  const auto queue = container_.read(jobQueueProvider);
  const auto& settings = container_.read(settingsProvider);
  TranscriptionStatusInput input{.asset = asset_, .hasTranscript = hasTranscript_};
  input.assetJobs = queue->jobsOf(asset_.id);
  input.modelJobs = queue->jobsOf(kModelDownloadsOwner);
  input.preferredModel = settings.whisperModel;
  const auto models = container_.read(whisperModelStoreProvider);
  // The question is put for the model that pickInstalled() chooses for the preference, which need
  // not be the preferred one itself.
  input.modelInstalled =
      models->stateOf(models->pickInstalled(settings.whisperModel)) == ModelState::installed;
  auto model = transcriptionStatusOf(input, texts);
  // Queue changes that leave the line as it was keep the widgets, and with them the button's focus
  // and any press in progress. A fraction going from 0.40 to 0.41 does redraw. The test for
  // children lets the first call through even when the result equals a default model.
  if (model.state == model_.state && model.text == model_.text &&
      model.fraction == model_.fraction && model.buttonLabel == model_.buttonLabel &&
      !get_children().empty()) {
    return;
  }
  model_ = std::move(model);
  for (auto* child : get_children()) remove(*child), delete child;
  // It pointed into the row just deleted, so it is cleared before the hidden state returns with an
  // empty box.
  button_ = nullptr;
  using State = TranscriptionStatusModel::State;
  if (model_.state == State::hidden) return;

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  // These two serve the states the switch does not name.
  std::string icon = "subtitles_off";
  Rgba color = kOrange;
  switch (model_.state) {
    case State::progress:
      icon = "graphic_eq";
      color = kBrandAccent;
      break;
    case State::transcribed:
      icon = "check_circle";
      color = kGreen;
      break;
    case State::noAudio:
      icon = "volume_off";
      color = kSecondaryColor;
      break;
    case State::failed:
      icon = "error";
      color = kErrorColor;
      break;
    default:
      break;
  }
  row->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 16, color), Gtk::PACK_SHRINK);
  auto* label = Gtk::make_managed<Gtk::Label>(model_.text);
  label->set_xalign(0);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->get_style_context()->add_class("body-small");
  row->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
  if (!model_.buttonLabel.empty()) {
    button_ = Gtk::make_managed<Gtk::Button>();
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    content->pack_start(*Gtk::make_managed<MaterialIcon>(model_.buttonIcon, 14), Gtk::PACK_SHRINK);
    content->pack_start(*Gtk::make_managed<Gtk::Label>(model_.buttonLabel), Gtk::PACK_SHRINK);
    button_->add(*content);
    // With a transcript or without audio there is nothing to transcribe, so the button starts
    // cutting; in other states, such as failed, it starts the transcription.
    const bool cutting = model_.state == State::transcribed || model_.state == State::noAudio;
    button_->get_style_context()->add_class(cutting ? "suggested-action" : "flat");
    // asset_ is read at the click, so the action gets the latest asset even when setAsset() left
    // the row standing.
    button_->signal_clicked().connect([this, cutting] {
      if (cutting) {
        if (startCutting_) startCutting_(asset_);
      } else {
        autoTranscribeAsset(transcriptionUiContextOf(*this), container_, asset_);
      }
    });
    row->pack_start(*button_, Gtk::PACK_SHRINK);
  }
  pack_start(*row, Gtk::PACK_SHRINK);
  // The bar is packed into the outer box and not the row, so it lies below the text and spans the
  // full width.
  if (model_.state == State::progress) {
    pack_start(*Gtk::make_managed<LinearProgress>(kBrandAccent, model_.fraction, 4),
               Gtk::PACK_SHRINK);
  }
  show_all();
}

}  // namespace tandrel
