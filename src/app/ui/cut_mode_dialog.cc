/*
 * Offers three ways to cut a source as tiles and hands the chosen one to a callback. The
 * constructor builds the tiles and subscribes to the transcript and to the AI access; a change in
 * either runs refresh, which enables or disables the tiles. A tile leads to choose, which stores
 * the mode and accepts, while the close button dismisses. The result leaves through answered,
 * which calls onResult_ at most once.
 */
#include "app/ui/cut_mode_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <tuple>
#include <utility>

#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/option_tile.h"
#include "core/container.h"
#include "l10n/app_localizations.h"
#include "media/project_providers.h"
#include "transcribe/transcript.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {

namespace {

// The enum value is the index into options_: ai is 0, manual 1 and whole 2. A new mode needs a
// larger array and an entry in the constructor's list.
int indexOf(CutMode mode) { return static_cast<int>(mode); }

}  // namespace

CutModeDialog::CutModeDialog(Gtk::Widget& context, tandrel::Container& container,
                             const MediaAsset& asset,
                             std::function<void(std::optional<CutMode>)> onResult)
    : SharedDialog(context, AppLocalizations::of(context).makeClips(), std::string(), false),
      container_(container),
      asset_(asset),
      onResult_(std::move(onResult)) {
  set_name("cut-mode-dialog");
  set_size_request(560, -1);
  const auto texts = AppLocalizations::of(context);
  // There are no confirm buttons, as pressing a tile is the answer.
  if (auto* actions = get_action_area()) actions->hide();
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* tile = Gtk::make_managed<Gtk::Box>();
  tile->get_style_context()->add_class("brand-tile");
  tile->set_size_request(40, 40);
  auto* scissors = Gtk::make_managed<MaterialIcon>("content_cut", 22, kWhite);
  scissors->set_halign(Gtk::ALIGN_CENTER);
  scissors->set_valign(Gtk::ALIGN_CENTER);
  tile->set_center_widget(*scissors);
  header->pack_start(*tile, Gtk::PACK_SHRINK);
  auto* subtitle = Gtk::make_managed<Gtk::Label>(texts.fromSourceName(asset.title));
  subtitle->set_xalign(0);
  subtitle->set_lines(2);
  subtitle->set_line_wrap(true);
  subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
  header->pack_start(*subtitle, Gtk::PACK_EXPAND_WIDGET);
  auto* close = Gtk::make_managed<Gtk::Button>();
  close->add(*Gtk::make_managed<MaterialIcon>("close", 20));
  close->set_relief(Gtk::RELIEF_NONE);
  close->set_name("cut-mode-close");
  nameIconButton(*close, texts.close());
  close->signal_clicked().connect([this] { dismiss(); });
  header->pack_start(*close, Gtk::PACK_SHRINK);
  body().pack_start(*header, Gtk::PACK_SHRINK);

  const std::tuple<CutMode, const char*, std::string, std::string> options[] = {
      {CutMode::ai, "auto_awesome", texts.aiPicksBestMoments(), texts.aiPicksMomentsDescription()},
      {CutMode::manual, "edit_note", texts.pickFromTranscript(),
       texts.clipFromTranscriptDescription()},
      {CutMode::whole, "movie_edit", texts.editWholeVideo(), texts.editWholeVideoDescription()}};
  for (const auto& [mode, icon, title, subtitle] : options) {
    auto* tile =
        Gtk::make_managed<OptionTile>(icon, title, subtitle, [this, mode = mode] { choose(mode); });
    if (mode == CutMode::ai) tile->get_style_context()->add_class("highlighted");
    options_[indexOf(mode)] = tile;
    body().pack_start(*tile, Gtk::PACK_SHRINK);
  }
  body().show_all();

  transcript_ = container_.read(transcriptProvider(asset_.id))
                    ->listen([this](const Result<std::optional<Transcript>>& transcript) {
                      // A failed read counts the same as a source without a transcript. The flag
                      // starts as false, so the AI and manual tiles stay disabled until a
                      // transcript is reported.
                      hasTranscript_ = transcript.ok() && transcript.value().has_value();
                      refresh();
                    });
  aiAccess_ = container_.listen(aiAccessProvider, [this] { refresh(); });
  // Sets the tiles right away, whether or not a subscription has reported yet. This needs options_
  // to be filled.
  refresh();
}

// Called here and not left to the base destructor: by then a virtual call no longer reaches this
// class's answered, and onResult_ is already destroyed.
CutModeDialog::~CutModeDialog() { answerIfOpen(); }

Gtk::Button& CutModeDialog::optionButton(CutMode mode) { return *options_[indexOf(mode)]; }

void CutModeDialog::choose(CutMode mode) {
  // A call from code does not pass through GTK's own check for disabled buttons, so it is repeated
  // here.
  if (!optionButton(mode).get_sensitive()) return;
  // Has to be set before accept, since answered reads it.
  chosen_ = mode;
  accept();
}

// Only the AI and manual tiles are updated; the whole video has no condition here. Access counts
// as refused only once a value is there and says no, so access that is still loading does not
// disable the AI tile.
void CutModeDialog::refresh() {
  const auto texts = AppLocalizations::of(*this);
  const auto access = container_.read(aiAccessProvider);
  const bool refused = access.hasValue() && !access.value().ok;
  const bool aiPage = static_cast<bool>(container_.read(aiClippingOpenerProvider));
  auto* ai = options_[indexOf(CutMode::ai)];
  auto* manual = options_[indexOf(CutMode::manual)];
  ai->set_sensitive(aiPage && hasTranscript_ && !refused);
  // The first reason that applies wins: with an AI page but neither a transcript nor access, the
  // tooltip names the transcript.
  ai->set_tooltip_text(!aiPage           ? texts.featureNotAvailableYet()
                       : !hasTranscript_ ? texts.videoHasNoTranscript()
                       : refused         ? access.value().message
                                         : std::string());
  manual->set_sensitive(hasTranscript_);
  manual->set_tooltip_text(hasTranscript_ ? std::string() : texts.videoHasNoTranscript());
}

void CutModeDialog::answered(bool confirmed) {
  // The subscriptions end before the callback runs, so no further refresh comes through them.
  transcript_ = {};
  aiAccess_ = {};
  // The exchange empties onResult_ before the call, so a second answer, for example from the
  // destructor, does nothing. Without confirmation the result is none, even if a mode was stored.
  if (auto done = std::exchange(onResult_, nullptr)) done(confirmed ? chosen_ : std::nullopt);
}

CutModeDialog* showStartChoiceDialog(Gtk::Widget& context, Container& container,
                                     const MediaAsset& asset,
                                     std::function<void(std::optional<CutMode>)> onResult) {
  auto* dialog = new CutModeDialog(context, container, asset, std::move(onResult));
  dialog->show();
  return dialog;
}

}  // namespace tandrel
