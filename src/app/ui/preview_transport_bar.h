#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <vector>

#include "app/listener_list.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace tandrel {

class MaterialIcon;
class PreviewPlayer;

// The row under a player's video: one frame back, play or pause (following
// the player's playing flag), one frame forward, the position text
// (following the player's position), a flexible gap, then the extra views
// (managed; the bar owns them).
class PreviewTransportBar : public Gtk::Box {
 public:
  PreviewTransportBar(std::shared_ptr<PreviewPlayer> player,
                      const std::vector<Gtk::Widget*>& extras = {});

  Gtk::Button& playButton() { return *play_; }
  const Gtk::Label& positionLabel() const { return *position_; }

 private:
  Gtk::Button* iconButton(const char* icon, const std::string& tooltip, MaterialIcon** iconOut);
  void showPlaying();
  void showPosition();

  std::shared_ptr<PreviewPlayer> player_;
  Gtk::Button* play_ = nullptr;
  MaterialIcon* playIcon_ = nullptr;
  Gtk::Label* position_ = nullptr;
  Subscription playing_;
  Subscription positionChanges_;
};

}  // namespace tandrel
