#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <vector>

#include "controls/preview_zoom.h"
#include "core/listener_list.h"
#include "preview/preview_player.h"
#include "preview/video_output.h"

namespace tandrel {

class PreviewCanvasArea;
class PreviewTransportBar;
class ZoomablePreview;

// A player's video over black, filling the free height and clipped to it,
// in a zoomable preview measured against the video's own size (the scene
// scales the picture, the overlay is drawn through the same transform), with
// the optional overlay drawn over the video, and the transport bar with the
// extra actions below. The overlay and the actions are managed; the view
// owns them.
class PlayerVideoView : public Gtk::Box {
 public:
  PlayerVideoView(std::shared_ptr<PreviewPlayer> player, Gtk::Widget* overlay = nullptr,
                  const std::vector<Gtk::Widget*>& actions = {});

  // The size of the current output's video, absent until known: the content
  // size of the picture shown.
  std::optional<VideoRect> contentSize() const { return contentSize_; }
  PreviewCanvasArea& videoArea() { return *video_; }
  ZoomablePreview& zoomablePreview() { return *zoomable_; }
  PreviewTransportBar& transportBar() { return *transport_; }

 private:
  void followCurrentSlot();
  void showContentSize();
  // Draws the video again through the preview's transform.
  void zoomVideo();

  std::shared_ptr<PreviewPlayer> player_;
  PreviewCanvasArea* video_;
  ZoomablePreview* zoomable_;
  PreviewTransportBar* transport_;
  std::optional<VideoRect> contentSize_;
  Subscription slotChanges_;
  Subscription rectChanges_;
};

}  // namespace tandrel
