/*
 * Shows the picture of a player's current output in a zoomable area above a transport bar, and
 * turns the area's zoom and pan into mpv properties. Changes of slot, video size, transform and
 * allocation all end in one method that works out the properties and sends them to the slots. The
 * scene looks up the current output when it is built, so a slot switch needs only a redraw and a
 * new listener for the size.
 */
#include "app/ui/player_video_view.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include "app/ui/preview_transport_bar.h"
#include "app/ui/zoomable_preview.h"
#include "preview/media_player.h"
#include "preview/preview_scene.h"
#include "preview/ui/preview_canvas_area.h"
#include "preview/video_output.h"

namespace tandrel {

// Members are initialised in the order the class declares them, not in the order of this list. The
// player must therefore stay declared before the transport bar, which is built from it after the
// parameter has been moved away.
PlayerVideoView::PlayerVideoView(std::shared_ptr<PreviewPlayer> player, Gtk::Widget* overlay,
                                 const std::vector<Gtk::Widget*>& actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      player_(std::move(player)),
      video_(Gtk::manage(new PreviewCanvasArea())),
      zoomable_(Gtk::manage(new ZoomablePreview(overlay, std::nullopt, video_))),
      transport_(Gtk::manage(new PreviewTransportBar(player_, actions))) {
  zoomable_->get_style_context()->add_class("player-video-area");
  pack_start(*zoomable_, Gtk::PACK_EXPAND_WIDGET);
  // The current output's picture fitted inside the area, on black.
  video_->setScene([player = player_.get()](CanvasSize size) {
    return sceneNode(VideoNode{.output = &player->currentVideoOutput(),
                               .box = {0, 0, size.width, size.height},
                               .fit = VideoFit::contain,
                               .fillBlack = true});
  });
  video_->inhibitIdleWhile(player_->isPlaying());
  pack_start(*transport_, Gtk::PACK_SHRINK);
  zoomable_->signalTransformChanged().connect([this] { zoomVideo(); });
  zoomable_->signal_size_allocate().connect([this](Gtk::Allocation&) { zoomVideo(); });
  slotChanges_ = player_->playerSwitches().listen([this] {
    followCurrentSlot();
    video_->redraw();
  });
  followCurrentSlot();
}

void PlayerVideoView::followCurrentSlot() {
  auto& rect = player_->currentVideoOutput().videoRect();
  // The listener holds a reference to this output's rect, so the rect must live as long as the
  // subscription. Assigning here replaces the subscription made for the slot shown before.
  rectChanges_ = rect.listen([this, &rect] {
    contentSize_ = rect.state();
    showContentSize();
  });
  // Reading the state directly as well shows a size that is already known without waiting for a
  // change.
  contentSize_ = rect.state();
  showContentSize();
}

void PlayerVideoView::showContentSize() {
  zoomable_->setSourceSize(contentSize_
                               ? std::optional<ZoomSize>(ZoomSize{double(contentSize_->width),
                                                                  double(contentSize_->height)})
                               : std::nullopt);
  zoomVideo();
}

void PlayerVideoView::zoomVideo() {
  const ZoomSize video = contentSize_
                             ? ZoomSize{double(contentSize_->width), double(contentSize_->height)}
                             : ZoomSize{};
  const auto zoom = mpvZoomProperties(zoomable_->transform(), zoomable_->zoom().viewSize(), video);
  // Each slot remembers the values last sent to it; an empty entry means none were sent yet. Slots
  // that are not showing are updated too, so a switch keeps the zoom.
  sentZoom_.resize(player_->slotCount());
  for (std::size_t slot = 0; slot < player_->slotCount(); ++slot) {
    auto& sent = sentZoom_[slot];
    // Layout can call this often, and equal values would only repeat three property calls per
    // slot.
    if (sent && sent->zoom == zoom.zoom && sent->panX == zoom.panX && sent->panY == zoom.panY) {
      continue;
    }
    sent = zoom;
    auto& media = player_->player(slot);
    // fmt writes a decimal point in any locale, so 0.5 is sent as "0.5".
    detach(media.setProperty("video-zoom", fmt::format("{}", zoom.zoom)));
    detach(media.setProperty("video-pan-x", fmt::format("{}", zoom.panX)));
    detach(media.setProperty("video-pan-y", fmt::format("{}", zoom.panY)));
  }
}

}  // namespace tandrel
