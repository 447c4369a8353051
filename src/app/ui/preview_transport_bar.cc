/*
 * Builds a row with frame-step and play buttons, the current timecode and the caller's extra
 * widgets, and keeps it in step with the player. Clicks only send commands; the play icon and the
 * timecode change when the player's own state reports it, so they also follow changes made
 * elsewhere. The buttons must exist before the first refresh, which writes to the icon and the
 * label.
 */
#include "app/ui/preview_transport_bar.h"

#include <gtkmm.h>

#include "app/ui/material_icon.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "preview/preview_player.h"

namespace tandrel {

PreviewTransportBar::PreviewTransportBar(std::shared_ptr<PreviewPlayer> player,
                                         const std::vector<Gtk::Widget*>& extras)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), player_(std::move(player)) {
  get_style_context()->add_class("transport-bar");
  // The bar keeps its order in right-to-left languages, like the timeline.
  set_direction(Gtk::TEXT_DIR_LTR);
  // The helper packs each button as it creates it, so the order of these calls is the order on
  // screen.
  const auto& texts = currentTexts();
  auto* back = iconButton("skip_previous", texts.playerBackOneFrame(), nullptr);
  back->signal_clicked().connect([this] { runGuarded([&] { detach(player_->stepFrames(-1)); }); });
  play_ = iconButton("play_arrow", texts.playerPlayPause(), &playIcon_);
  play_->signal_clicked().connect([this] {
    // The state is read at the moment of the click, so the button does the opposite of what the
    // player is doing then.
    runGuarded([&] { detach(player_->isPlaying().state() ? player_->pause() : player_->play()); });
  });
  auto* forward = iconButton("skip_next", texts.playerForwardOneFrame(), nullptr);
  forward->signal_clicked().connect(
      [this] { runGuarded([&] { detach(player_->stepFrames(1)); }); });

  position_ = Gtk::manage(new Gtk::Label());
  position_->get_style_context()->add_class("transport-position");
  position_->set_margin_start(8);
  pack_start(*position_, Gtk::PACK_SHRINK);
  // The empty box takes all the spare width and pushes the extras to the right end.
  auto* gap = Gtk::manage(new Gtk::Box());
  pack_start(*gap, Gtk::PACK_EXPAND_WIDGET);
  for (auto* extra : extras) pack_start(*extra, Gtk::PACK_SHRINK);

  playing_ = player_->isPlaying().listen([this] { showPlaying(); });
  positionChanges_ = player_->positionMs().listen([this] { showPosition(); });
  // Both are shown once by hand, so the bar is right before the first change arrives.
  showPlaying();
  showPosition();
}

Gtk::Button* PreviewTransportBar::iconButton(const char* icon, const std::string& tooltip,
                                             MaterialIcon** iconOut) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->get_style_context()->add_class("flat");
  auto* iconView = Gtk::manage(new MaterialIcon(icon, 22));
  button->add(*iconView);
  nameIconButton(*button, tooltip);
  pack_start(*button, Gtk::PACK_SHRINK);
  // Only the play button passes a place for its icon, because that icon is swapped later; the
  // others pass null.
  if (iconOut) *iconOut = iconView;
  return button;
}

void PreviewTransportBar::showPlaying() {
  playIcon_->setName(player_->isPlaying().state() ? "pause" : "play_arrow");
}

void PreviewTransportBar::showPosition() {
  position_->set_text(formatTimecode(player_->positionMs().state(), false));
}

}  // namespace tandrel
