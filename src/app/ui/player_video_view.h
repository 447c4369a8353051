#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/listener_list.h"
#include "preview/preview_player.h"
#include "preview/video_output.h"

namespace tandrel {

class PreviewCanvasArea;
class PreviewTransportBar;

// A player's video over black, filling the free height and clipped to it,
// with the optional overlay drawn over the video, and the transport bar with
// the extra actions below. The overlay and the actions are managed; the view
// owns them.
class PlayerVideoView : public Gtk::Box {
 public:
  PlayerVideoView(std::shared_ptr<PreviewPlayer> player, Gtk::Widget* overlay = nullptr,
                  const std::vector<Gtk::Widget*>& actions = {});

  // The size of the current output's video, absent until known: the content
  // size of the picture shown.
  std::optional<VideoRect> contentSize() const { return contentSize_; }
  PreviewCanvasArea& videoArea() { return *video_; }
  PreviewTransportBar& transportBar() { return *transport_; }

 private:
  void followCurrentSlot();

  std::shared_ptr<PreviewPlayer> player_;
  PreviewCanvasArea* video_;
  PreviewTransportBar* transport_;
  std::optional<VideoRect> contentSize_;
  Subscription slotChanges_;
  Subscription rectChanges_;
};

}  // namespace tandrel
