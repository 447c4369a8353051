/*
 * Builds a row of playback controls and keeps it in step with the player. Control runs one way: a
 * click asks the player to step or toggle and leaves the widgets alone. The icon and the time text
 * change when the player's playing flag, position or duration reports a change, whoever caused it.
 * The constructor creates the widgets before it subscribes, because the listeners write to them.
 */
#include "preview/ui/preview_transport_bar.h"

#include <gtkmm.h>

#include "controls/ui/left_to_right.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "controls/ui/wrap_row.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "preview/preview_player.h"

namespace tandrel {

// lead_ is made in the initialiser list because iconButton packs into it, so the order of the
// iconButton calls below is the order on screen.
PreviewTransportBar::PreviewTransportBar(std::shared_ptr<PreviewPlayer> player,
                                         const std::vector<Gtk::Widget*>& trailing)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4),
      player_(std::move(player)),
      lead_(Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4))) {
  get_style_context()->add_class("transport-bar");
  const auto& texts = currentTexts();
  back_ = iconButton("skip_previous", texts.playerBackOneFrame(), nullptr);
  back_->signal_clicked().connect([this] { runGuarded([&] { detach(player_->stepFrames(-1)); }); });
  // This is the one icon that changes later, so its view is kept in playIcon_ for showPlaying; the
  // other two buttons pass null.
  play_ = iconButton("play_arrow", texts.playerPlayPause(), &playIcon_);
  play_->get_style_context()->add_class("filled");
  play_->signal_clicked().connect(
      [this] { runGuarded([&] { detach(player_->togglePlayStop()); }); });
  forward_ = iconButton("skip_next", texts.playerForwardOneFrame(), nullptr);
  forward_->signal_clicked().connect(
      [this] { runGuarded([&] { detach(player_->stepFrames(1)); }); });

  time_ = Gtk::manage(new Gtk::Label());
  time_->get_style_context()->add_class("transport-position");
  // Digits of equal width keep the label from shifting as the position runs.
  styleLabel(*time_, {.size = 12, .tabularDigits = true});
  time_->set_margin_start(8);
  lead_->pack_start(*time_, Gtk::PACK_SHRINK);
  // The trailing views share the row while it is wide enough, and take a
  // line of their own under the controls when it is not.
  auto* trail = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  for (auto* view : trailing) trail->pack_start(*view, Gtk::PACK_SHRINK);
  row_ = Gtk::manage(new WrapRow(*lead_, *trail, 8, 4));
  pack_start(*row_, Gtk::PACK_EXPAND_WIDGET);
  // The bar keeps its order in right-to-left languages, like the timeline,
  // and the time reads "position / duration".
  keepLeftToRight(*this);

  // The callbacks capture this, so the subscriptions are held as members of the bar.
  playing_ = player_->isPlaying().listen([this] { showPlaying(); });
  positionChanges_ = player_->positionMs().listen([this] { showTime(); });
  durationChanges_ = player_->durationMs().listen([this] { showTime(); });
  // Shows the state the player is already in: until now the label is empty and the icon says play
  // even if the player is playing.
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
  lead_->pack_start(*button, Gtk::PACK_SHRINK);
  // The button holds the icon view, so iconOut receives a borrowed pointer.
  if (iconOut) *iconOut = iconView;
  return button;
}

void PreviewTransportBar::showPlaying() {
  playIcon_->setName(player_->isPlaying().state() ? "pause" : "play_arrow");
}

// Both listeners rebuild the whole text, so a change of either value leaves no stale half.
void PreviewTransportBar::showTime() {
  time_->set_text(formatTimecode(player_->positionMs().state()) + " / " +
                  formatTimecode(player_->durationMs().state(), false));
}

}  // namespace tandrel
