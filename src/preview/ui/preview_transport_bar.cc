#include "preview/ui/preview_transport_bar.h"

#include <gtkmm.h>

#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "preview/preview_player.h"

namespace tandrel {

PreviewTransportBar::PreviewTransportBar(std::shared_ptr<PreviewPlayer> player,
                                         const std::vector<Gtk::Widget*>& trailing)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), player_(std::move(player)) {
  get_style_context()->add_class("transport-bar");
  // The bar keeps its order in right-to-left languages, like the timeline.
  set_direction(Gtk::TEXT_DIR_LTR);
  const auto& texts = currentTexts();
  back_ = iconButton("skip_previous", texts.playerBackOneFrame(), nullptr);
  back_->signal_clicked().connect([this] { runGuarded([&] { detach(player_->stepFrames(-1)); }); });
  play_ = iconButton("play_arrow", texts.playerPlayPause(), &playIcon_);
  play_->get_style_context()->add_class("filled");
  play_->signal_clicked().connect(
      [this] { runGuarded([&] { detach(player_->togglePlayStop()); }); });
  forward_ = iconButton("skip_next", texts.playerForwardOneFrame(), nullptr);
  forward_->signal_clicked().connect(
      [this] { runGuarded([&] { detach(player_->stepFrames(1)); }); });

  time_ = Gtk::manage(new Gtk::Label());
  time_->get_style_context()->add_class("transport-position");
  styleLabel(*time_, {.size = 12, .tabularDigits = true});
  time_->set_margin_start(8);
  pack_start(*time_, Gtk::PACK_SHRINK);
  auto* gap = Gtk::manage(new Gtk::Box());
  pack_start(*gap, Gtk::PACK_EXPAND_WIDGET);
  for (auto* view : trailing) pack_start(*view, Gtk::PACK_SHRINK);

  playing_ = player_->isPlaying().listen([this] { showPlaying(); });
  positionChanges_ = player_->positionMs().listen([this] { showTime(); });
  durationChanges_ = player_->durationMs().listen([this] { showTime(); });
  showPlaying();
  showTime();
}

Gtk::Button* PreviewTransportBar::iconButton(const char* icon, const std::string& tooltip,
                                             MaterialIcon** iconOut) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->get_style_context()->add_class("flat");
  auto* iconView = Gtk::manage(new MaterialIcon(icon, 22));
  button->add(*iconView);
  nameIconButton(*button, tooltip);
  pack_start(*button, Gtk::PACK_SHRINK);
  if (iconOut) *iconOut = iconView;
  return button;
}

void PreviewTransportBar::showPlaying() {
  playIcon_->setName(player_->isPlaying().state() ? "pause" : "play_arrow");
}

void PreviewTransportBar::showTime() {
  time_->set_text(formatTimecode(player_->positionMs().state()) + " / " +
                  formatTimecode(player_->durationMs().state(), false));
}

}  // namespace tandrel
