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

// The row under a player's video: one frame back, play or stop (following
// the player's playing flag), one frame forward, an 8 px gap, the position
// with milliseconds and the duration without (following the player), a
// flexible gap, then the trailing views (managed; the bar owns them).
class PreviewTransportBar : public Gtk::Box {
 public:
  PreviewTransportBar(std::shared_ptr<PreviewPlayer> player,
                      const std::vector<Gtk::Widget*>& trailing = {});

  Gtk::Button& backButton() { return *back_; }
  Gtk::Button& playButton() { return *play_; }
  Gtk::Button& forwardButton() { return *forward_; }
  const MaterialIcon& playIcon() const { return *playIcon_; }
  const Gtk::Label& timeLabel() const { return *time_; }

 private:
  Gtk::Button* iconButton(const char* icon, const std::string& tooltip, MaterialIcon** iconOut);
  void showPlaying();
  void showTime();

  std::shared_ptr<PreviewPlayer> player_;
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
