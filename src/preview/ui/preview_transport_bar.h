#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <vector>

#include "core/listener_list.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class MaterialIcon;
class PreviewPlayer;
class WrapRow;

// The row under a player's video: one frame back, play or stop (following
// the player's playing flag), one frame forward, an 8 px gap, the position
// with milliseconds and the duration without (following the player), then
// the trailing views at the end (managed; the bar owns them), on a line of
// their own under the controls when the bar is too narrow for one row.
class PreviewTransportBar : public Gtk::Box {
 public:
  PreviewTransportBar(std::shared_ptr<PreviewPlayer> player,
                      const std::vector<Gtk::Widget*>& trailing = {});

  Gtk::Button& backButton() { return *back_; }
  Gtk::Button& playButton() { return *play_; }
  Gtk::Button& forwardButton() { return *forward_; }
  const MaterialIcon& playIcon() const { return *playIcon_; }
  const Gtk::Label& timeLabel() const { return *time_; }
  const WrapRow& row() const { return *row_; }

 private:
  Gtk::Button* iconButton(const char* icon, const std::string& tooltip, MaterialIcon** iconOut);
  void showPlaying();
  void showTime();

  std::shared_ptr<PreviewPlayer> player_;
  Gtk::Box* lead_;
  WrapRow* row_ = nullptr;
  Gtk::Button* back_ = nullptr;
  Gtk::Button* play_ = nullptr;
  Gtk::Button* forward_ = nullptr;
  MaterialIcon* playIcon_ = nullptr;
  Gtk::Label* time_ = nullptr;
  Subscription playing_;
  Subscription positionChanges_;
  Subscription durationChanges_;
};

}  // namespace tandrel
